// zarn-frames' command line: tables of command lines that run and of ones refused, with the
// reason the user reads; file name patterns that no user text can turn into a printf format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/frames/FrameCommandLine.h"
#include "tools/frames/FramePattern.h"
#include "tools/frames/UsageError.h"

namespace zarn {
namespace {

using Args = std::vector<std::string>;

// Only a TUsageError counts as a refusal; any other exception leaves this function and fails the
// test that called it.
std::string Refusal(const Args& args) {
  try {
    ParseFrameCommandLine(args);
  } catch (const TUsageError& e) {
    return e.what();
  }
  // This text contains none of the expected reasons, so a command line accepted by mistake fails
  // the search for its reason and shows up plainly in the message.
  return "(accepted)";
}

TEST(FramePattern, ExpandsTheOneNumberWithItsWidthAndLiteralPercents) {
  struct Case {
    const char* pattern;
    int number;
    const char* expected;
  };
  // The pattern is read from left to right and %% is used up as a pair, so in %%d-%d-%%s only the
  // middle %d is the number and the result is %d-3-%s. A width pads with zeros and never cuts:
  // 1000000 at width 9 gets two zeros, 12345 at width 3 gets none.
  const Case cases[] = {
      {"%d.png", 7, "7.png"},
      {"turn/%03d.png", 7, "turn/007.png"},
      {"turn/%03d.png", 360, "turn/360.png"},
      {"%03d", 12345, "12345"},  // wider than the width: all digits, as printf
      {"%09d", 1000000, "001000000"},
      {"%01d", 0, "0"},
      {"100%%-%02d", 5, "100%-05"},
      {"%%d-%d-%%s", 3, "%d-3-%s"},
      {"a b/é%d", 12, "a b/é12"},
  };
  for (const Case& c : cases) EXPECT_EQ(TFramePattern::Parse(c.pattern).Expand(c.number), c.expected) << c.pattern;
}

TEST(FramePattern, RefusesEveryOtherConversionWithTheReason) {
  struct Case {
    const char* pattern;
    const char* reason;
  };
  // After %0 exactly one digit from 1 to 9 may stand before the d, so %010d fails for its second
  // digit and %00d for its zero. In %d-%s the foreign conversion is reported although a valid
  // number came before it, and %%d has no number at all, being a literal percent and a letter.
  const Case cases[] = {
      {"x%s.png", "only %d, %0Nd"},
      {"x%n.png", "only %d, %0Nd"},
      {"x%p.png", "only %d, %0Nd"},
      {"%5s", "only %d, %0Nd"},
      {"%-3d", "only %d, %0Nd"},
      {"%5d", "only %d, %0Nd"},  // a space-padded width would put spaces in file names
      {"%+d", "only %d, %0Nd"},
      {"%ld", "only %d, %0Nd"},
      {"%x", "only %d, %0Nd"},
      {"%*d", "only %d, %0Nd"},
      {"%.3d", "only %d, %0Nd"},
      {"%1$d", "only %d, %0Nd"},
      {"frame%", "only %d, %0Nd"},
      {"%0d", "one digit from 1 to 9"},
      {"%00d", "one digit from 1 to 9"},
      {"%010d", "one digit from 1 to 9"},
      {"%099999999999d", "one digit from 1 to 9"},
      {"%d%d", "more than one %d"},
      {"%03d/%d.png", "more than one %d"},
      {"%d-%s", "only %d, %0Nd"},
      {"frames.png", "needs one %d"},
      {"", "needs one %d"},
      {"%%", "needs one %d"},
      {"%%d", "needs one %d"},
  };
  for (const Case& c : cases) {
    try {
      TFramePattern::Parse(c.pattern);
      // Parse returned, so nothing was refused. This failure does not end the test, and the
      // remaining patterns are still tried.
      ADD_FAILURE() << "accepted " << c.pattern;
    } catch (const TUsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.pattern << ": " << e.what();
      // The message must also quote the pattern as the user typed it; an empty one appears as two
      // quotes with nothing between.
      EXPECT_NE(std::string(e.what()).find(std::string("'") + c.pattern + "'"), std::string::npos) << e.what();
    }
  }
}

TEST(FrameCommandLine, ReadsStepsInOrderWithTheirOutputs) {
  // --gif and --save-each make no steps of their own: they wait for the next --ticks and become
  // part of it. These arguments therefore give four steps: ticks, click, ticks, save.
  const TFrameCommand c = ParseFrameCommandLine({"--gif", "turn.gif", "--save-each", "f/%03d.png", "--ticks", "360",
                                                 "--click", "--ticks", "0", "--save", "x.png"});
  // The checks below index the steps, so a wrong mode or count has to end the test here.
  ASSERT_EQ(c.mode, TFrameCommand::Mode::Run);
  ASSERT_EQ(c.steps.size(), 4u);
  EXPECT_EQ(c.steps[0].kind, TFrameStep::Kind::Ticks);
  EXPECT_EQ(c.steps[0].ticks, 360u);
  EXPECT_EQ(c.steps[0].gif, "turn.gif");
  // An ASSERT again, because the next check dereferences saveEach.
  ASSERT_TRUE(c.steps[0].saveEach);
  EXPECT_EQ(c.steps[0].saveEach->Expand(9), "f/009.png");
  EXPECT_EQ(c.steps[1].kind, TFrameStep::Kind::Click);
  // --save-each and --gif apply to the next --ticks only.
  EXPECT_EQ(c.steps[2].ticks, 0u);
  EXPECT_FALSE(c.steps[2].saveEach);
  EXPECT_EQ(c.steps[2].gif, "");
  EXPECT_EQ(c.steps[3].kind, TFrameStep::Kind::Save);
  EXPECT_EQ(c.steps[3].path, "x.png");

  // The limit itself is still accepted; 1000001 is refused in the table further down.
  EXPECT_EQ(ParseFrameCommandLine({"--ticks", "1000000"}).steps.at(0).ticks, kMaxTicks);
  EXPECT_EQ(ParseFrameCommandLine({"--ticks", "007"}).steps.at(0).ticks, 7u);
  // The limit is on the value, not on the number of digits: leading zeros are allowed even where
  // the text is longer than any 64-bit number.
  EXPECT_EQ(ParseFrameCommandLine({"--ticks", "0000000000000000000000001000000"}).steps.at(0).ticks, kMaxTicks);
  EXPECT_EQ(ParseFrameCommandLine({"--help"}).mode, TFrameCommand::Mode::Help);
  EXPECT_EQ(ParseFrameCommandLine({"-h"}).mode, TFrameCommand::Mode::Help);
  // --version decides the mode even after a valid step.
  EXPECT_EQ(ParseFrameCommandLine({"--ticks", "3", "--version"}).mode, TFrameCommand::Mode::Version);
}

TEST(FrameCommandLine, RefusesWhatCannotRunWithOneLineSayingWhy) {
  struct Case {
    Args args;
    const char* reason;
  };
  // The text stops at the opening quote, so one reason serves each bad number, whatever value the
  // message goes on to quote.
  const char* number = "--ticks needs a whole number from 0 to 1000000, not '";
  // The large numbers must be refused by their true value: 18446744073709551617 would wrap to 1,
  // which is in range. --click does not use up a waiting --save-each, so that pair is refused like
  // a --save-each at the end. --ticks 0 is valid alone, as the test above shows, but not with a
  // --gif waiting, since the GIF would have no frame.
  const Case cases[] = {
      {{}, "nothing to do"},
      {{"--ticks", "abc"}, number},
      {{"--ticks", "-5"}, number},
      {{"--ticks", "+5"}, number},
      {{"--ticks", " 5"}, number},
      {{"--ticks", "5 "}, number},
      {{"--ticks", "5x"}, number},
      {{"--ticks", "1e3"}, number},
      {{"--ticks", "0x10"}, number},
      {{"--ticks", "3.5"}, number},
      {{"--ticks", ""}, number},
      {{"--ticks", "1000001"}, number},
      {{"--ticks", "4294967296"}, number},  // would wrap to 0 in 32 bits
      {{"--ticks", "99999999999999999999999999"}, number},
      {{"--ticks", "18446744073709551616"}, number},  // 2^64: would wrap to 0 in 64 bits
      {{"--ticks", "18446744073709551617"}, number},  // and this to 1
      {{"--ticks"}, "--ticks needs a value"},
      {{"--ticks", "1", "--save"}, "--save needs a value"},
      {{"--save", ""}, "--save needs a file name"},
      {{"--gif", ""}, "--gif needs a file name"},
      {{"--frobnicate"}, "unknown argument '--frobnicate'"},
      {{"--ticks", "1", "extra"}, "unknown argument 'extra'"},
      {{"--TICKS", "1"}, "unknown argument '--TICKS'"},
      {{"--save-each", "x%s.png", "--ticks", "1"}, "only %d, %0Nd"},
      {{"--save-each", "x%n.png", "--ticks", "1"}, "only %d, %0Nd"},
      {{"--save-each", "%d%d", "--ticks", "1"}, "more than one %d"},
      {{"--save-each", "%d.png"}, "--save-each needs a --ticks after it"},
      {{"--save-each", "%d.png", "--click"}, "--save-each needs a --ticks after it"},
      {{"--save-each", "%d.png", "--save-each", "%d.png", "--ticks", "1"}, "--save-each is given twice"},
      {{"--gif", "a.gif"}, "--gif needs a --ticks after it"},
      {{"--gif", "a.gif", "--gif", "b.gif", "--ticks", "1"}, "--gif is given twice"},
      {{"--gif", "a.gif", "--ticks", "0"}, "a GIF needs at least one frame"},
  };
  for (const Case& c : cases) {
    const std::string refusal = Refusal(c.args);
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << testing::PrintToString(c.args) << ": " << refusal;
    // A refusal is a single line without even a newline at its end.
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
  }
}

}  // namespace
}  // namespace zarn
