// The error box's message as lines: broken at spaces to fit, words longer than a line cut, the
// message's own line breaks kept.
#include "platform/x11/XErrorBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn {
namespace {

TEST(XErrorBox, MessageLines) {
  struct Case {
    std::string message;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"short.", {"short."}},
      {"exactly ten", {"exactly", "ten"}},
      {"exactlyten", {"exactlyten"}},
      {"one two three four", {"one two", "three four"}},
      {"abcdefghijklmnop", {"abcdefghij", "klmnop"}},
      {"first\nsecond line here", {"first", "second", "line here"}},
      {"ends with a break\n", {"ends with", "a break", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(TXErrorBox::Lines(c.message, 10), c.lines) << c.message;
}

}  // namespace
}  // namespace zarn
