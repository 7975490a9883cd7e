/*
 * Keeps owner and child lists in step as components come and go.
 */
#include "platform/Component.h"

#include <algorithm>

namespace zarn {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  while (!components_.empty()) {
    TComponent* child = components_.back();
    // Unlinked before deletion, so the child's destructor finds no owner and leaves this list
    // alone.
    components_.pop_back();
    child->owner_ = nullptr;
    delete child;
  }
  if (owner_) {
    auto& siblings = owner_->components_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

}  // namespace zarn
