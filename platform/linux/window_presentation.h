// How a frame window of ours stands with the window manager, as named
// states: the window manager answers a map or a change of decorations late
// (its frame extents come after the window has moved inside the new frame,
// or never), and a hide waits for the end of the event loop's turn. Until
// the frame for the present wish is there, the place the window model has
// for the frame's top-left is held, whatever the window manager moves
// meanwhile; a timeout ends only the hold it was started for.
#pragma once

#include <cstdint>
#include <optional>

namespace lumbra::linuxp {

enum class PresentationState {
  Unmapped,
  // Shown, the window manager's frame not known yet.
  Mapping,
  // Shown, framed as wished: the window manager's moves are the user's.
  Mapped,
  // Shown, asked for other decorations, the new frame not there yet.
  Reframing,
  // Shown, to be hidden at the end of this turn unless shown again.
  HidePending,
};

struct FramePlace {
  int x = 0, y = 0;
  bool operator==(const FramePlace&) const = default;
};

class WindowPresentation {
 public:
  using HoldId = std::uint64_t;

  PresentationState state() const { return state_; }
  // The frame's top-left held while the window manager makes a frame.
  std::optional<FramePlace> heldPlace() const { return holding() ? std::optional<FramePlace>(held_) : std::nullopt; }

  // Each returns the hold to time out (the caller starts a timer and calls
  // holdExpired with it), or nullopt when no new hold began.
  std::optional<HoldId> show(FramePlace wanted);
  std::optional<HoldId> decorationsChanged(FramePlace wanted);
  // The window model moved the window while a frame is being made: that is
  // the place to keep.
  void placeWanted(FramePlace wanted);

  // The window is off screen, whatever it was (hidden by another way).
  void unmapped() { state_ = PresentationState::Unmapped; }
  // True when the caller must queue the end of the turn (endOfTurn).
  bool hide();
  // True when the window is to be hidden now.
  bool endOfTurn();

  // The window manager reported a frame; `asWished` when it is the frame
  // for the present decorations. Returns where the frame's top-left must
  // be put once that frame is there: always the held place, since the
  // toolkit's idea of where the window is may still be a move behind (openbox
  // moves the client twice around a new frame, and its report may come
  // between the two).
  std::optional<FramePlace> frameReported(bool asWished);
  // A window manager that never answered: the hold ends, the window's
  // place is its own again.
  void holdExpired(HoldId hold);

  // Whether a move seen now is the window manager's or the user's: only a
  // window framed as wished reports its moves to the window model.
  bool reportsMoves() const { return state_ == PresentationState::Mapped; }

 private:
  bool holding() const {
    return state_ == PresentationState::Mapping || state_ == PresentationState::Reframing ||
           (state_ == PresentationState::HidePending && beforeHide_ != PresentationState::Mapped);
  }
  HoldId beginHold(PresentationState state, FramePlace wanted);

  PresentationState state_ = PresentationState::Unmapped;
  // What a show during HidePending goes back to.
  PresentationState beforeHide_ = PresentationState::Mapped;
  FramePlace held_;
  HoldId hold_ = 0;
};

}  // namespace lumbra::linuxp
