// The plotting component as the main window places it: the three-dimensional view, nothing added.
#pragma once

#include "plot/TImageIII.h"

namespace zarn {

class TDruxImage : public TImageIII {
 public:
  explicit TDruxImage(TComponent* owner);
  ~TDruxImage() override;
  void Paint(TPaintSession& session) override;
};

}  // namespace zarn
