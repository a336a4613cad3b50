// A frame window's standing with the window manager: a frame that comes
// late, a title taken off before the first frame's hold ran out, a hide
// cancelled by a show in the same turn.
#include <gtest/gtest.h>

#include <optional>

#include "platform/linux/window_presentation.h"

namespace lumbra {
namespace {

using linuxp::FramePlace;
using linuxp::PresentationState;
using linuxp::WindowPresentation;

constexpr FramePlace kWanted{0, 0};

TEST(WindowPresentation, AMapHoldsThePlaceUntilTheFrameComes) {
  WindowPresentation p;
  EXPECT_FALSE(p.reportsMoves());
  ASSERT_TRUE(p.show(kWanted));
  EXPECT_EQ(p.state(), PresentationState::Mapping);
  EXPECT_FALSE(p.reportsMoves()) << "the window manager's placing is not the user's move";
  // A frame for another wish (the title still there while it is to go) is
  // not the one waited for.
  EXPECT_EQ(p.frameReported(false), std::nullopt);
  EXPECT_EQ(p.state(), PresentationState::Mapping);
  EXPECT_EQ(p.frameReported(true), kWanted);
  EXPECT_EQ(p.state(), PresentationState::Mapped);
  EXPECT_TRUE(p.reportsMoves());
  // Once framed, a frame report moves nothing back: the place is the user's.
  EXPECT_EQ(p.frameReported(true), std::nullopt);
}

// The title switched off within the first hold: the map's timeout must not
// end the re-framing's hold (the client then ended a title lower).
TEST(WindowPresentation, ATimeoutEndsOnlyTheHoldItWasStartedFor) {
  WindowPresentation p;
  const auto mapHold = p.show(kWanted);
  const auto titleHold = p.decorationsChanged(kWanted);
  ASSERT_TRUE(mapHold && titleHold);
  EXPECT_NE(*mapHold, *titleHold);
  EXPECT_EQ(p.state(), PresentationState::Reframing);
  p.holdExpired(*mapHold);
  EXPECT_EQ(p.state(), PresentationState::Reframing);
  EXPECT_FALSE(p.reportsMoves());
  EXPECT_EQ(p.frameReported(true), kWanted);
  EXPECT_TRUE(p.reportsMoves());

  // A window manager that never answers: the hold ends by its timeout.
  const auto silent = p.decorationsChanged(FramePlace{10, 20});
  ASSERT_TRUE(silent);
  EXPECT_EQ(p.heldPlace(), (FramePlace{10, 20}));
  p.holdExpired(*silent);
  EXPECT_EQ(p.state(), PresentationState::Mapped);
  EXPECT_EQ(p.heldPlace(), std::nullopt);
}

TEST(WindowPresentation, TheWindowModelsMovesDuringAHoldAreThePlaceToKeep) {
  WindowPresentation p;
  p.show(kWanted);
  p.placeWanted(FramePlace{300, 40});
  EXPECT_EQ(p.frameReported(true), (FramePlace{300, 40}));
  // Framed: the window model's moves are carried out, not held.
  p.placeWanted(FramePlace{1, 1});
  EXPECT_EQ(p.heldPlace(), std::nullopt);
}

TEST(WindowPresentation, AHideWaitsForTheEndOfTheTurnAndAShowCancelsIt) {
  WindowPresentation p;
  EXPECT_FALSE(p.hide()) << "nothing to hide";
  p.show(kWanted);
  p.frameReported(true);
  ASSERT_TRUE(p.hide());
  EXPECT_FALSE(p.hide()) << "one end of the turn is queued";
  EXPECT_EQ(p.state(), PresentationState::HidePending);
  EXPECT_EQ(p.show(kWanted), std::nullopt) << "still mapped: no new hold";
  EXPECT_EQ(p.state(), PresentationState::Mapped);
  EXPECT_FALSE(p.endOfTurn());

  ASSERT_TRUE(p.hide());
  EXPECT_TRUE(p.endOfTurn());
  EXPECT_EQ(p.state(), PresentationState::Unmapped);
  // Decorations of an unmapped window go with its next map: no hold now.
  EXPECT_EQ(p.decorationsChanged(kWanted), std::nullopt);
  EXPECT_TRUE(p.show(kWanted));
  EXPECT_EQ(p.state(), PresentationState::Mapping);
}

// Hidden and shown again while the first frame is still awaited: the hold
// goes on, and a frame arriving while the hide is pending ends it.
TEST(WindowPresentation, AHoldOutlivesAHideThatNeverHappened) {
  WindowPresentation p;
  p.show(kWanted);
  ASSERT_TRUE(p.hide());
  EXPECT_EQ(p.heldPlace(), kWanted);
  EXPECT_EQ(p.frameReported(true), kWanted);
  p.show(kWanted);
  EXPECT_EQ(p.state(), PresentationState::Mapped);

  WindowPresentation q;
  const auto first = q.show(kWanted);
  ASSERT_TRUE(first);
  q.hide();
  q.show(kWanted);
  EXPECT_EQ(q.state(), PresentationState::Mapping);
  q.holdExpired(*first);
  EXPECT_EQ(q.state(), PresentationState::Mapped);
}

}  // namespace
}  // namespace lumbra
