/*
 * Tracks the window's state without calling the window system: the return values tell the caller
 * what to do. A pending hide lies over the state kept in beforeHide_, so a hold can begin or end
 * beneath it and a later show finds the right state.
 */
#include "platform/linux/window_presentation.h"

namespace lumbra::linuxp {

WindowPresentation::HoldId WindowPresentation::beginHold(PresentationState state, FramePlace wanted) {
  if (state_ == PresentationState::HidePending)
    beforeHide_ = state;
  else
    state_ = state;
  held_ = wanted;
  // Numbers start at 1, and a new hold makes the timeout of an earlier one stale.
  return ++hold_;
}

std::optional<WindowPresentation::HoldId> WindowPresentation::show(FramePlace wanted) {
  switch (state_) {
    case PresentationState::Unmapped: return beginHold(PresentationState::Mapping, wanted);
    case PresentationState::HidePending:
      // Shown again before the hide was carried out: it never happens.
      state_ = beforeHide_;
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<WindowPresentation::HoldId> WindowPresentation::decorationsChanged(FramePlace wanted) {
  // An unmapped window carries its wish to the window manager's first map.
  if (state_ == PresentationState::Unmapped) return std::nullopt;
  return beginHold(PresentationState::Reframing, wanted);
}

void WindowPresentation::placeWanted(FramePlace wanted) {
  // The hold keeps its number, so its running timeout still applies.
  if (holding()) held_ = wanted;
}

bool WindowPresentation::hide() {
  // A second hide must not overwrite beforeHide_ with HidePending, or a show could never leave
  // that state.
  if (state_ == PresentationState::Unmapped || state_ == PresentationState::HidePending) return false;
  beforeHide_ = state_;
  state_ = PresentationState::HidePending;
  return true;
}

bool WindowPresentation::endOfTurn() {
  // A show since the hide has already changed the state, so the queued call does nothing.
  if (state_ != PresentationState::HidePending) return false;
  state_ = PresentationState::Unmapped;
  return true;
}

std::optional<FramePlace> WindowPresentation::frameReported(bool asWished) {
  if (!holding() || !asWished) return std::nullopt;
  if (state_ == PresentationState::HidePending)
    beforeHide_ = PresentationState::Mapped;
  else
    state_ = PresentationState::Mapped;
  return held_;
}

void WindowPresentation::holdExpired(HoldId hold) {
  // Both checks are needed: hold_ keeps its number after a hold ends, so a late timeout for an
  // already unmapped window could still match and mark it Mapped.
  if (hold != hold_ || !holding()) return;
  if (state_ == PresentationState::HidePending)
    beforeHide_ = PresentationState::Mapped;
  else
    state_ = PresentationState::Mapped;
}

}  // namespace lumbra::linuxp
