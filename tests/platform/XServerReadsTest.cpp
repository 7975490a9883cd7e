/*
 * Checks the bookkeeping that tells when the X server has finished reading the shared memory a
 * frame gave it. Frame() takes the frame's requests in order and settles on one answer to wait
 * for: none, a completion event, a reply or the fence pixel. Asked() then records the number of
 * the request to wait for, and Seen(), Replied() or FenceShows() bring in what arrives until the
 * frame counts as read. That state lives in the object from call to call, so the order of calls
 * matters. No server runs here; the request numbers and pixels are made up.
 */
#include "platform/x11/XServerReads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zarn {
namespace {

using TRequest = TXServerReads::TRequest;
using TAnswer = TXServerReads::TAnswer;
// Only SharedPut and Composition make a frame wait; frames of fills and plain puts alone get the
// answer None, fence or not.
constexpr TRequest kFill = TRequest::Fill, kShared = TRequest::SharedPut, kCompose = TRequest::Composition,
                   kPlain = TRequest::PlainPut;

// The fence pixel's bits at the depths a fence is made at.
constexpr std::uint32_t kDepthMasks[] = {0xFF, 0x7FFF, 0xFFFF, 0xFFFFFF, 0x3FFFFFFF, 0xFFFFFFFF};

TEST(XServerReadsTest, EachFrameAsksForTheAnswerItsRequestsAllow) {
  struct TCase {
    std::vector<TRequest> frame;
    bool fenced;
    TAnswer answer;
    std::size_t last;  // where the answer names a request
  };
  const TCase cases[] = {
      {{kFill}, false, TAnswer::None, 0},
      {{kFill}, true, TAnswer::None, 0},
      {{kPlain}, false, TAnswer::None, 0},
      {{kPlain}, true, TAnswer::None, 0},
      {{kFill, kPlain, kFill}, true, TAnswer::None, 0},
      {{kShared}, false, TAnswer::Completion, 0},
      {{kShared}, true, TAnswer::Fence, 0},
      {{kCompose}, false, TAnswer::Reply, 0},
      {{kCompose}, true, TAnswer::Fence, 0},
      // The last request that reads shared memory answers for those before it.
      {{kShared, kFill, kShared, kPlain, kFill}, false, TAnswer::Completion, 2},
      {{kCompose, kShared, kFill}, false, TAnswer::Completion, 1},
      {{kShared, kCompose, kPlain}, false, TAnswer::Reply, 1},
      {{kFill, kCompose, kShared}, true, TAnswer::Fence, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame of " << c.frame.size() << " ending " << int(c.frame.back())
                                    << (c.fenced ? ", fenced" : ""));
    // A mask of 0 means no fence. With a mask, a shared put and a composition both get the fence
    // answer.
    TXServerReads reads(c.fenced ? 0xFFFFFF : 0);
    EXPECT_EQ(reads.Frame(c.frame), c.answer);
    EXPECT_EQ(reads.Read(), c.answer == TAnswer::None);
    // Last() is an index into the frame, counted from 0: shared, fill, shared, plain, fill gives
    // 2. It is compared only where some request is waited for.
    if (c.answer != TAnswer::None) {
      EXPECT_EQ(reads.Last(), c.last);
    }
    EXPECT_EQ(reads.ReplyDue(), c.answer == TAnswer::Reply);
  }
}

TEST(XServerReadsTest, OnlyTheAnswerAskedForTellsThatTheFrameIsRead) {
  const std::vector<TRequest> put{kShared}, composition{kCompose};
  {
    SCOPED_TRACE("completion event");
    TXServerReads reads;
    reads.Frame(put);
    reads.Asked(100);
    // Event 99 belongs to an earlier request than the one asked about, so it must not release the
    // frame.
    reads.Seen(99);
    EXPECT_FALSE(reads.Read());
    // With no fence, a pixel of 0 must not pass as a match, although any value masked with 0 is 0.
    EXPECT_FALSE(reads.FenceShows(0));
    reads.Seen(100);
    EXPECT_TRUE(reads.Read());
  }
  {
    SCOPED_TRACE("reply");
    TXServerReads reads;
    reads.Frame(composition);
    reads.Asked(100);
    reads.Seen(5000);  // events tell nothing of a composition
    EXPECT_FALSE(reads.Read());
    EXPECT_TRUE(reads.ReplyDue());
    EXPECT_EQ(reads.Asked(), 100u);
    reads.Replied();
    EXPECT_TRUE(reads.Read());
    EXPECT_FALSE(reads.ReplyDue());
  }
  {
    SCOPED_TRACE("fence");
    // The pixel is taken to hold 7 already, so this frame's number is 8 and a pixel still at 7
    // means unread.
    TXServerReads reads(0xFFFF, 7);
    reads.Frame(put);
    reads.Seen(~std::uint32_t{0});
    EXPECT_FALSE(reads.FenceShows(7));
    EXPECT_FALSE(reads.Read());
    EXPECT_TRUE(reads.FenceShows(8));
  }
}

TEST(XServerReadsTest, AFrameThatReadsNoSharedMemoryLeavesTheLastOneDue) {
  TXServerReads reads;
  reads.Frame(std::vector<TRequest>{kShared, kFill});
  reads.Asked(40);
  // None speaks for the second frame only. The put numbered 40 is still outstanding, so its memory
  // stays in use until event 40.
  EXPECT_EQ(reads.Frame(std::vector<TRequest>{kFill, kPlain}), TAnswer::None);
  EXPECT_FALSE(reads.Read());
  reads.Seen(40);
  EXPECT_TRUE(reads.Read());
}

TEST(XServerReadsTest, CompletionAcrossTheWrapOfRequestNumbers) {
  // Events come in the order of the requests; their numbers go round at 2^32.
  struct TCase {
    std::uint32_t asked, seen;
    bool read;
  };
  // The rows agree with reading seen minus asked, modulo 2^32, as a signed number: 3 - 0xFFFFFFFF
  // is 4, so read; 0xFFFFFFF0 - 2 is -18, so not yet.
  const TCase cases[] = {{0xFFFFFFFF, 0xFFFFFFFE, false},
                         {0xFFFFFFFF, 0xFFFFFFFF, true},
                         {0xFFFFFFFF, 3, true},
                         {2, 0xFFFFFFF0, false},
                         {2, 1, false},
                         {0x80000000, 0x7FFFFFFF, false},
                         {0, 0, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "asked " << c.asked << ", seen " << c.seen);
    TXServerReads reads;
    reads.Frame(std::vector<TRequest>{kShared});
    reads.Asked(c.asked);
    reads.Seen(c.seen);
    EXPECT_EQ(reads.Read(), c.read);
  }
}

TEST(XServerReadsTest, TheFenceNumberGoesRoundAtEachDepthsMask) {
  const std::vector<TRequest> frame{kShared};
  for (const std::uint32_t mask : kDepthMasks) {
    SCOPED_TRACE(testing::Message() << "mask " << std::hex << mask);
    // The pixel holds one below the mask: the frames number mask, then 0 (never the pixel's
    // previous value), then 1. Bits beyond the mask (a 24-bit pixel's top byte) do not count.
    TXServerReads reads(mask, mask - 1);
    std::uint32_t pixel = mask - 1;
    for (const std::uint32_t expected : {mask, 0u, 1u}) {
      ASSERT_EQ(reads.Frame(frame), TAnswer::Fence);
      EXPECT_EQ(reads.FenceNumber(), expected);
      // The bits above the mask are set on purpose: for mask 0xFF the first pixel passed is
      // 0xFFFFFFFE, which must still compare as 0xFE.
      EXPECT_FALSE(reads.FenceShows(pixel | ~mask)) << "the last frame's number";
      // The number just shown becomes the old value that the next frame's number has to differ
      // from.
      pixel = expected;
      EXPECT_TRUE(reads.FenceShows(pixel | ~mask));
    }
  }
}

}  // namespace
}  // namespace zarn
