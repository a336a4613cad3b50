// The narrow interfaces through which the platform core reaches the outside
// world. Each has a `linux` implementation (the real thing) and a `sim` one
// (a deterministic simulated machine for tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

class QImage;

namespace lumbra {

class RegistryStore;     // registry_store.h
class SystemFacts;       // system_facts.h
class NotificationArea;  // notification_area.h
class PortIo;            // ports.h
class DialupSource;      // dialup.h
class NetworkLinks;      // network_links.h
class KernelTables;      // kernel_tables.h
class ProcessHost;       // process_host.h
class AccessibleObject;  // user/accessible.h
class Launcher;          // launcher.h
class InstanceBus;       // instance_bus.h
class PowerHost;         // power.h
class ShellWindows;      // shell_windows.h
class HelpViewer;        // shell_windows.h

// Time and the outer event loop. The core keeps its own queue of posted
// messages and its timers (messages.h); the host tells it when to run them.
class EventHost {
 public:
  virtual ~EventHost() = default;
  // Monotonic milliseconds.
  virtual std::uint64_t nowMs() = 0;
  // Posted messages are waiting: call PumpMessages() soon.
  virtual void wake() = 0;
  // The earliest core timer is due at this time (nullopt: none).
  virtual void scheduleTimer(std::optional<std::uint64_t> dueMs) = 0;
  // Serve whatever the window system has waiting (input, paints), then return.
  virtual void processEvents() = 0;
  // Waits without spinning until the window system has something for us,
  // a posted message or core timer is due, or the clock reaches untilMs;
  // returns at once if something is already waiting.
  virtual void waitEvents(std::uint64_t untilMs) = 0;
  // Run the loop until stop() is called.
  virtual void run() = 0;
  virtual void stop() = 0;
};

// What a top-level window is to the window system.
enum class HostWindowKind {
  Normal,  // a frame window (forms)
  Hidden,  // never shown (utility windows, the application window)
  Popup,   // no frame, above others, never takes focus (hint windows)
};

struct FrameExtents {
  int left = 3, top = 3, right = 3, bottom = 3;  // border, without the caption
  int caption = 18;                              // SM_CYCAPTION
};

// One monitor as the window system reports it, in screen coordinates: its
// whole area, and the work area left to windows (without panels and docks).
struct HostMonitor {
  RECT area;
  RECT work;
};

// One item of a menu shown by the host; `command` is returned when chosen.
struct HostMenuItem {
  std::string caption;  // with '&' markers; "-" is a separator
  UINT command = 0;
  bool checked = false;
  bool enabled = true;
  bool isDefault = false;
  std::vector<HostMenuItem> children;
};

class DisplayHost {
 public:
  virtual ~DisplayHost() = default;
  virtual void createWindow(HWND h, HostWindowKind kind) = 0;
  virtual void destroyWindow(HWND h) = 0;
  virtual void setCaption(HWND h, const std::string& text) = 0;
  // Outer place (frame's top-left, screen) and client size.
  virtual void setGeometry(HWND h, int left, int top, int clientWidth, int clientHeight) = 0;
  virtual void setVisible(HWND h, bool visible) = 0;
  virtual void setMinimized(HWND h, bool minimized) = 0;
  virtual void setStyle(HWND h, DWORD style, DWORD exStyle) = 0;
  // Each request for the top-most band or out of it, a repeated one too.
  virtual void setTopMost(HWND h, bool topMost) = 0;
  // An owned window (owner not 0) keeps no taskbar or window-list entry of
  // its own and stays with its owner on screen. `owner` is the window that
  // is on screen for the owner (the application's window has a stand-in).
  virtual void setOwner(HWND h, HWND owner) = 0;
  // Whether an unowned window shows in the taskbar (it does until told).
  virtual void setTaskbarEntry(HWND h, bool shown) = 0;
  virtual void setIcon(HWND h, HICON icon) = 0;
  virtual void setCursor(HWND h, HCURSOR cursor) = 0;
  // The part of the client area to draw again (null: all of it).
  virtual void invalidate(HWND h, const RECT* r) = 0;
  virtual void setForeground(HWND h) = 0;
  // The frame a window of this style has (h may be 0: any window), with the
  // height of a title bar; the window model counts the caption only for a
  // style that has one.
  virtual FrameExtents frameExtents(HWND h, DWORD style) = 0;
  virtual POINT cursorPos() = 0;
  virtual POINT screenSize() = 0;
  // The monitors, the primary one first. A host that knows only the
  // screen's size has one monitor of that size, all of it work area.
  virtual std::vector<HostMonitor> monitors() {
    const POINT size = screenSize();
    const RECT all{0, 0, size.x, size.y};
    return {HostMonitor{all, all}};
  }
  // Modal: both keep the event loop (and so the core's timers) running.
  virtual int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
  // An error that can no longer be shown (the program is ending).
  virtual void logError(const std::string& text) = 0;
  // Returns the chosen item's command, 0 when the menu was dismissed.
  virtual UINT popupMenu(HWND owner, const std::vector<HostMenuItem>& items, int x, int y) = 0;
  // An accessible object of the window changed or went (EVENT_OBJECT_*);
  // sent only while the host has said that an assistive technology listens.
  virtual void accessibleEvent(DWORD /*event*/, HWND /*h*/, AccessibleObject* /*object*/) {}
};

}  // namespace lumbra
