// The plotting classes, once registered, can be named by form descriptions.
#include "plot/PlotClasses.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "platform/Form.h"
#include "plot/TDruxImage.h"

namespace zarn {
namespace {

TEST(PlotClasses, EveryLayerCanBeNamedByADescription) {
  // Load turns the class names in a description into controls, so registration has to come before
  // the first Load.
  RegisterPlotClasses();
  const struct {
    const char* name;
    const std::type_info& type;
  } classes[] = {{"TImageO", typeid(TImageO)},
                 {"TImageI", typeid(TImageI)},
                 {"TImageII", typeid(TImageII)},
                 {"TImageIII", typeid(TImageIII)},
                 {"TDruxImage", typeid(TDruxImage)}};
  for (const auto& c : classes) {
    TFormDescription d;
    d.Controls = {{"Image1", c.name, 0, 0, 30, 20, TAlign::alNone, ""}};
    TForm form(nullptr);
    form.Load(d, TPublished{});
    ASSERT_EQ(form.Controls().size(), 1u) << c.name;
    const TControl& control = *form.Controls()[0];
    // typeid on a reference to a polymorphic object gives its run-time type, so a name that built
    // a base or derived class instead fails here.
    EXPECT_EQ(typeid(control), c.type) << c.name;
    EXPECT_EQ(control.Width(), 30) << c.name;
  }
}

}  // namespace
}  // namespace zarn
