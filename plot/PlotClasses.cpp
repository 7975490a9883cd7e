#include "plot/PlotClasses.h"

#include "platform/Form.h"
#include "plot/TDruxImage.h"

namespace zarn {

namespace {

template <class T>
TControl* Create(TComponent* owner) {
  return new T(owner);
}

// Every layer is a complete control: a description may place any of them.
constexpr struct {
  const char* name;
  TControl* (*create)(TComponent*);
} kPlotClasses[] = {
    {"TImageO", Create<TImageO>},     {"TImageI", Create<TImageI>},       {"TImageII", Create<TImageII>},
    {"TImageIII", Create<TImageIII>}, {"TDruxImage", Create<TDruxImage>},
};

}  // namespace

void RegisterPlotClasses() {
  for (const auto& c : kPlotClasses) RegisterControlClass(c.name, c.create);
}

}  // namespace zarn
