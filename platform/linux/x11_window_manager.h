// What the X11 window manager does to a top-level window, asked and read
// without unmapping it: its decorations (Motif WM hints), its place above
// other windows (the EWMH _NET_WM_STATE_ABOVE state) and the frame it
// reports around the window (_NET_FRAME_EXTENTS).
//
// Some window managers (openbox) read the Motif hints only when they map a
// window; where the window manager offers a state for taking the
// decorations off a mapped window, that state goes with the hints. Others
// (mutter, KWin, xfwm4) keep the title bar for any decorations but none at
// all: a border alone is asked of them as no decorations.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

struct xcb_connection_t;

namespace lumbra::linuxp {

enum class Decorations { None, BorderOnly, Full };

// The frame around a window's client area, as the window manager reports
// it; the top includes the title bar.
struct ReportedFrame {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const ReportedFrame&) const = default;
};

// The decorations field of the Motif WM hints for a wish, on a window
// manager that has (or lacks) a state of its own for dropping the title.
std::uint32_t MotifDecorations(Decorations decorations, bool titleDroppedByState);

class X11WindowManager : public QAbstractNativeEventFilter {
 public:
  using WindowId = std::uint32_t;

  // Null when the application doesn't run on an X11 display.
  static std::unique_ptr<X11WindowManager> Connect();
  ~X11WindowManager() override;

  // A mapped window asks the window manager for a state; an unmapped one
  // carries it in its property, which the window manager reads when it maps
  // the window.
  void setDecorations(WindowId window, Decorations decorations, bool mapped);
  void setAbove(WindowId window, bool above, bool mapped);
  // Leaves the window out of the taskbar and the pager, or puts it back.
  void setSkipTaskbar(WindowId window, bool skip, bool mapped);
  // Makes the window a dependent of `owner` (WM_TRANSIENT_FOR; 0: none):
  // window managers keep it out of their window lists and with its owner.
  // The toolkit writes the property only for dialogs and the like.
  void setTransientFor(WindowId window, WindowId owner);
  std::optional<ReportedFrame> frameExtents(WindowId window);
  // The frame drawn around a mapped window now: none at all when it sits
  // right in the root window, whatever _NET_FRAME_EXTENTS still says
  // (mutter leaves the last frame's there when it takes the frame away).
  std::optional<ReportedFrame> drawnFrame(WindowId window);
  // The frame the window manager would give a new titled window, asked
  // before any window of ours is mapped (_NET_REQUEST_FRAME_EXTENTS), so
  // that sizes saved and restored across runs mean the same from the start.
  // Nullopt when the window manager doesn't answer such requests.
  std::optional<ReportedFrame> estimateFrame();
  // The running window manager's name (_NET_WM_NAME of its check window);
  // empty when none says.
  std::string name();
  // Puts the frame's top-left at x, y; false when the window manager
  // takes no such request.
  bool moveFrame(WindowId window, int x, int y);
  // Where the window's top-left is on the screen now, in device pixels (the
  // toolkit's own idea of it is rounded to its scale, and may be a move
  // behind).
  std::optional<std::pair<int, int>> rootPosition(WindowId window);

  // Called when the window manager reports a new frame for a window, or
  // puts the window into a frame or takes it out of one.
  std::function<void(WindowId)> onFrameChanged;
  // Called when a window is destroyed, by whichever client.
  std::function<void(WindowId)> onDestroyed;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  X11WindowManager(xcb_connection_t* connection, std::uint32_t root);
  std::uint32_t atom(const char* name);
  bool supported(std::uint32_t atom);
  void setState(WindowId window, std::uint32_t state, bool on, bool mapped);
  // An EWMH client message about `window`, sent to the root window where
  // the window manager listens (at most five values).
  void askWindowManager(WindowId window, std::uint32_t type, std::initializer_list<std::uint32_t> data);

  xcb_connection_t* connection_;
  std::uint32_t root_;
  std::uint32_t motifHints_, frameExtents_, wmState_, wmStateAbove_, wmStateSkipTaskbar_, wmStateSkipPager_;
  // None when the window manager has no such state.
  std::uint32_t wmStateUndecorated_;
  std::uint32_t moveResize_;
  std::uint32_t requestFrameExtents_;
};

}  // namespace lumbra::linuxp
