// The desktop's panel and desktop window on X11: the top-level windows of
// other programs whose _NET_WM_WINDOW_TYPE is _NET_WM_WINDOW_TYPE_DOCK (a
// panel, a taskbar) or _NET_WM_WINDOW_TYPE_DESKTOP (the desktop with its
// icons). They are found in the root's _NET_CLIENT_LIST and among the
// root's children and their children (the window manager's frames), so a
// dock the window manager doesn't list is found too. Windows made on our
// own connection (its resource-id base) are never counted.
//
// Taking one off is an ICCCM withdrawal: the window is unmapped and a
// synthetic UnmapNotify goes to the root, so the window manager stops
// managing it (and gives its strut back to the work area). Mapping it again
// has the window manager manage it anew, as a dock where it was.
//
// What is taken off is noted in the runtime directory before it goes (see
// hidden_windows_record.h); a provider made later, after this process was
// killed, puts those windows back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/shell_windows.h"
#include "platform/linux/hidden_windows_record.h"

struct xcb_connection_t;

namespace lumbra::linuxp {

class X11ShellWindows : public ShellWindows {
 public:
  using WindowId = std::uint32_t;

  // On the application's own X11 connection, with the note in the runtime
  // directory. Without an X11 display (Wayland, the offscreen platform)
  // nothing is present and nothing happens.
  static std::unique_ptr<X11ShellWindows> ForApplication();

  // `connection` null: no display. `display`: the name the connection was
  // opened with. `notePath` empty: nowhere to note what is taken off, so
  // nothing is. Puts back what a killed process took off on this display.
  X11ShellWindows(xcb_connection_t* connection, const std::string& display, std::string notePath);
  // Puts back whatever is still off.
  ~X11ShellWindows() override;
  X11ShellWindows(const X11ShellWindows&) = delete;
  X11ShellWindows& operator=(const X11ShellWindows&) = delete;

  bool present(ShellRole role) override;
  bool shown(ShellRole role) override;
  bool setShown(ShellRole role, bool shown) override;

 private:
  struct Found {
    WindowId id;
    bool mapped;    // unmapped or not
    bool viewable;  // mapped with all its ancestors
  };

  std::uint32_t atom(const char* name);
  std::uint32_t typeAtom(ShellRole role) const;
  std::vector<WindowId> candidates();
  // The windows of other clients whose type list holds `type`.
  std::vector<Found> find(std::uint32_t type);
  bool ours(WindowId window) const;
  void withdraw(WindowId window);
  // Maps those of `windows` that still exist, are unmapped and still of
  // `type`; how many it mapped.
  int putBack(const std::vector<WindowId>& windows, std::uint32_t type);
  bool hide(ShellRole role);
  bool show(ShellRole role);
  void putBackOrphans();
  std::vector<WindowId>& taken(ShellRole role) { return role == ShellRole::Panel ? taken_.panel : taken_.desktop; }

  xcb_connection_t* connection_;
  std::uint32_t root_ = 0;
  std::uint32_t idBase_ = 0, idMask_ = 0;
  std::uint32_t clientList_ = 0, windowType_ = 0, typeDock_ = 0, typeDesktop_ = 0;
  std::string notePath_;
  // What this process took off, as it is noted.
  HiddenWindowsRecord taken_;
};

}  // namespace lumbra::linuxp
