/*
 * Keeps an in-process model of the Win32 window manager: window records, stacking order, a queue
 * of posted messages and timers, all in one State reached through S(). API calls change the record
 * and pass the change on to the platform's display host if there is one, so the records also work
 * without a platform. Changes that start on the host's side come in through the Host functions,
 * which update the record and notify the window procedure. PumpMessages delivers posted messages
 * and due timers. Nothing here takes a lock, and a handler may destroy any window, so handles are
 * looked up again after a message is sent.
 */
#include "platform/core/windows.h"

#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <unordered_map>

#include "platform/core/platform.h"
#include "platform/core/reset.h"

namespace lumbra {

namespace {

// The outer rectangle and the client size describe the same window and must change together,
// through clientFromOuter or outerFromClient. Visibility and topmost state live in their flags
// alone: those style bits are stripped before storing, and GetWindowLongA adds them back.
struct Window {
  HWND handle = 0;
  std::string className;
  std::string caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  WNDPROC proc = 0;
  LONG userData = 0;
  LONG id = 0;
  std::map<int, LONG> extra;  // positive indexes (DWL_USER ...)
  RECT outer;                 // screen coordinates
  int clientWidth = 0;
  int clientHeight = 0;
  bool visible = false;
  bool minimized = false;
  bool topMost = false;
  HostWindowKind kind = HostWindowKind::Normal;
  PaintFn painter;
};

struct Posted {
  HWND h;
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// The due field is an absolute time on the NowMs() clock, not a remaining delay.
struct Timer {
  UINT interval;
  std::uint64_t due;
};

// The windows map owns the records; the z-order, timers and queue refer to them by handle only, so
// DestroyWindow has to clear a handle out of each. Window procedures are numbers looked up in
// procs. Numbering starts at 0x1000, which leaves 0 to mean that no procedure is set.
struct State {
  std::unordered_map<HWND, Window> windows;
  std::vector<HWND> zorder;  // topmost first
  std::unordered_map<std::string, WNDPROC> classes;
  std::unordered_map<WNDPROC, WindowProcFn> procs;
  WNDPROC nextProc = 0x1000;
  HWND nextHandle = 0x10010;
  std::deque<Posted> queue;
  std::map<std::pair<HWND, UINT>, Timer> timers;
  std::unordered_map<std::string, UINT> registered;
  UINT nextRegistered = 0xC000;
  HWND foreground = 0;
  ExceptionHandler onException;
  bool quitPosted = false;
  // The wake-up last given to the host, or empty if none is armed; rescheduleTimers compares
  // against it.
  std::optional<std::uint64_t> scheduled;
};

// Built on first use, so calls made during static initialisation find it ready.
State& S() {
  static State s;
  return s;
}


// The pointer survives other windows being added or removed, but not the destruction of this one.
// Look the handle up again after running any handler.
Window* find(HWND h) {
  auto it = S().windows.find(h);
  return it == S().windows.end() ? nullptr : &it->second;
}

DisplayHost* display() { return HasPlatform() ? CurrentPlatform().display : nullptr; }

// Only normal windows have a frame; for other kinds the client area equals the outer rectangle. A
// normal window without a display host also gets the default extents.
FrameExtents extentsFor(const Window& w) {
  if (w.kind != HostWindowKind::Normal) return FrameExtents{0, 0, 0, 0, 0};
  FrameExtents e;
  if (auto* d = display()) e = d->frameExtents(w.handle, w.style);
  if (!(w.style & WS_CAPTION)) e.caption = 0;
  return e;
}

void syncGeometry(const Window& w) {
  if (auto* d = display()) d->setGeometry(w.handle, w.outer.left, w.outer.top, w.clientWidth, w.clientHeight);
}

// Derives the client size from the outer rectangle and the frame.
void clientFromOuter(Window& w) {
  // With 4-pixel borders and an 18-pixel caption, an outer size of 200 by 100 leaves 192 by 74. A
  // rectangle smaller than its frame gives 0, not a negative size.
  FrameExtents e = extentsFor(w);
  w.clientWidth = std::max(0, static_cast<int>(w.outer.width()) - e.left - e.right);
  w.clientHeight = std::max(0, static_cast<int>(w.outer.height()) - e.top - e.bottom - e.caption);
}

// The inverse of clientFromOuter: the top left corner stays put and the right and bottom edges
// move.
void outerFromClient(Window& w) {
  FrameExtents e = extentsFor(w);
  w.outer.right = w.outer.left + w.clientWidth + e.left + e.right;
  w.outer.bottom = w.outer.top + w.clientHeight + e.top + e.bottom + e.caption;
}

// Keeps topmost windows ahead of normal ones. The handle is removed first, so it appears once
// however often it is placed, and a normal window goes to the front of the normal group.
void placeInZOrder(HWND h, bool topMost) {
  auto& z = S().zorder;
  z.erase(std::remove(z.begin(), z.end(), h), z.end());
  if (topMost) {
    z.insert(z.begin(), h);
    return;
  }
  auto firstNormal = std::find_if(z.begin(), z.end(), [](HWND o) {
    auto* w = find(o);
    return w && !w->topMost;
  });
  // With two topmost windows and one normal window listed, the new one becomes third. If no normal
  // window is found, this inserts at the end.
  z.insert(firstNormal, h);
}

bool iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for negative char values, which bytes above
           // 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Call this after any change to the timers. The host is told only when the wake-up time differs
// from the one it already has; an empty value is passed on too, once the last timer is gone.
void rescheduleTimers() {
  auto next = NextTimerWake();
  if (next == S().scheduled) return;
  S().scheduled = next;
  if (HasPlatform() && CurrentPlatform().events) CurrentPlatform().events->scheduleTimer(next);
}

// Like SendMessageA, but an exception from the procedure goes to the exception handler instead of
// the caller, and the result is then 0. Used where the caller is the pump or the host, not a
// window's own code.
LRESULT dispatch(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* win = find(h);
  if (!win) return 0;
  try {
    return CallWindowProcA(win->proc, h, msg, w, l);
  } catch (...) {
    HandleDispatchException(std::current_exception());
  }
  return 0;
}

}  // namespace

namespace {
DWORD g_lastError = 0;
}
DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD code) { g_lastError = code; }

WNDPROC MakeWindowProc(WindowProcFn fn) {
  WNDPROC id = S().nextProc++;
  S().procs.emplace(id, std::move(fn));
  return id;
}

void FreeWindowProc(WNDPROC proc) { S().procs.erase(proc); }

LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto it = S().procs.find(proc);
  // Covers windows whose class was never registered, whose procedure is 0, as well as procedures
  // already freed.
  if (it == S().procs.end()) return DefWindowProcA(h, msg, w, l);
  // Copy: the procedure may replace or free itself while it runs.
  WindowProcFn fn = it->second;
  return fn(h, msg, w, l);
}

LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM w, LPARAM /*l*/) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are reserved by the system, so they are masked off:
      // 0xF063 still counts as SC_CLOSE. Closing is sent as WM_CLOSE, which gives the window's own
      // procedure the chance to handle it before the default destroys the window.
      if ((w & 0xFFF0) == SC_CLOSE) SendMessageA(h, WM_CLOSE, 0, 0);
      if ((w & 0xFFF0) == SC_MINIMIZE) ShowWindow(h, SW_MINIMIZE);
      if ((w & 0xFFF0) == SC_RESTORE) ShowWindow(h, SW_RESTORE);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      return 0;
  }
}

BOOL RegisterClassA(const WNDCLASSA& wc) {
  if (wc.lpszClassName.empty()) return FALSE;
  // Registering a name again replaces the procedure for windows created later; existing windows
  // keep the one they copied.
  S().classes[wc.lpszClassName] = wc.lpfnWndProc;
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, const std::string& className, const std::string& caption, DWORD style, int x,
                     int y, int width, int height, HostWindowKind kind) {
  Window w;
  w.handle = S().nextHandle;
  S().nextHandle += 4;
  w.className = className;
  w.caption = caption;
  // The visible and topmost bits are left out here and applied at the end through ShowWindow and
  // SetWindowPos, which would otherwise see no change and skip telling the host.
  w.style = style & ~WS_VISIBLE;
  w.exStyle = exStyle & ~WS_EX_TOPMOST;
  auto cls = S().classes.find(className);
  w.proc = cls == S().classes.end() ? 0 : cls->second;
  w.outer = RECT{x, y, x + width, y + height};
  w.kind = kind;
  HWND h = w.handle;
  S().windows.emplace(h, std::move(w));
  Window& ref = S().windows.at(h);
  // The client size has to be known before the host is given the geometry below.
  clientFromOuter(ref);
  placeInZOrder(h, false);
  if (auto* d = display()) {
    d->createWindow(h, kind);
    d->setStyle(h, ref.style, ref.exStyle);
    d->setCaption(h, caption);
    syncGeometry(ref);
  }
  // The record, its place in the z-order and the host's window all exist by now, so the procedure
  // can use the handle while handling WM_CREATE.
  SendMessageA(h, WM_CREATE, 0, 0);
  if (exStyle & WS_EX_TOPMOST) SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

// WM_DESTROY is sent while the record still exists, so the handler can query the window.
// Everything that refers to the handle is removed afterwards, which also catches timers and
// messages the handler added.
BOOL DestroyWindow(HWND h) {
  if (!find(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SendMessageA(h, WM_DESTROY, 0, 0);
  auto& s = S();
  for (auto it = s.timers.begin(); it != s.timers.end();) {
    if (it->first.first == h)
      it = s.timers.erase(it);
    else
      ++it;
  }
  // Messages still waiting for the window are dropped, not delivered.
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [h](const Posted& p) { return p.h == h; }),
                s.queue.end());
  s.zorder.erase(std::remove(s.zorder.begin(), s.zorder.end(), h), s.zorder.end());
  s.windows.erase(h);
  if (s.foreground == h) s.foreground = 0;
  if (auto* d = display()) d->destroyWindow(h);
  // The wake-up may have been armed for one of the timers just removed.
  rescheduleTimers();
  return TRUE;
}

BOOL IsWindow(HWND h) { return find(h) ? TRUE : FALSE; }

LONG GetWindowLongA(HWND h, int index) {
  auto* w = find(h);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_WNDPROC:
      return w->proc;
    case GWL_STYLE:
      // Live state is merged in, so a caller that reads the style, changes a bit and writes it
      // back sees the real visibility, and SetWindowLongA strips it again.
      return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0));
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle | (w->topMost ? WS_EX_TOPMOST : 0));
    case GWL_USERDATA:
      return w->userData;
    case GWL_ID:
      return w->id;
    case GWL_HINSTANCE:
      return 0x400000;
    default: {
      auto it = w->extra.find(index);
      return it == w->extra.end() ? 0 : it->second;
    }
  }
}

// Returns the previous value, which lets a caller that replaces GWL_WNDPROC pass messages on to
// the old procedure with CallWindowProcA. A result of 0 can be a failure or a previous value of 0.
LONG SetWindowLongA(HWND h, int index, LONG value) {
  auto* w = find(h);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  LONG old = GetWindowLongA(h, index);
  switch (index) {
    case GWL_WNDPROC:
      w->proc = value;
      break;
    case GWL_STYLE: {
      // Visibility and minimized state are not changed through the style.
      w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE);
      if (auto* d = display()) d->setStyle(h, w->style, w->exStyle);
      // The outer rectangle stays; the client area follows the new frame.
      clientFromOuter(*w);
      syncGeometry(*w);
      break;
    }
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value) & ~WS_EX_TOPMOST;
      if (auto* d = display()) d->setStyle(h, w->style, w->exStyle);
      break;
    case GWL_USERDATA:
      w->userData = value;
      break;
    case GWL_ID:
      w->id = value;
      break;
    default:
      if (index < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // Indexes from 0 up need no reservation: an entry is made on the first write, and reads
      // before that give 0.
      w->extra[index] = value;
  }
  return old;
}

// Searches from the topmost window down and returns the first match. A null argument matches
// anything; the class name must match exactly, the caption without regard to case.
HWND FindWindowA(const char* className, const char* caption) {
  for (HWND h : S().zorder) {
    auto* w = find(h);
    if (!w) continue;
    if (className && w->className != className) continue;
    if (caption && !iequals(w->caption, caption)) continue;
    return h;
  }
  return 0;
}

HWND GetWindow(HWND h, UINT cmd) {
  auto& z = S().zorder;
  auto it = std::find(z.begin(), z.end(), h);
  switch (cmd) {
    case GW_HWNDFIRST:
      return z.empty() ? 0 : z.front();
    case GW_HWNDLAST:
      return z.empty() ? 0 : z.back();
    case GW_HWNDNEXT:
      if (it == z.end() || it + 1 == z.end()) return 0;
      return *(it + 1);
    case GW_HWNDPREV:
      if (it == z.end() || it == z.begin()) return 0;
      return *(it - 1);
    default:
      return 0;
  }
}

int GetClassNameA(HWND h, char* buffer, int maxCount) {
  auto* w = find(h);
  if (!w || maxCount <= 0) return 0;
  // One place is kept for the terminator: "TPUtilWindow" with a maxCount of 8 is cut to "TPUtilW"
  // and 7 is returned.
  int n = std::min(static_cast<int>(w->className.size()), maxCount - 1);
  std::copy_n(w->className.data(), n, buffer);
  buffer[n] = '\0';
  return n;
}

std::string GetWindowCaption(HWND h) {
  auto* w = find(h);
  return w ? w->caption : std::string();
}

BOOL SetWindowTextA(HWND h, const std::string& text) {
  auto* w = find(h);
  if (!w) return FALSE;
  // An unchanged caption is not sent to the host again.
  if (w->caption == text) return TRUE;
  w->caption = text;
  if (auto* d = display()) d->setCaption(h, text);
  return TRUE;
}

DWORD CurrentProcessId() { return static_cast<DWORD>(::getpid()); }

DWORD GetWindowThreadProcessId(HWND h, DWORD* processId) {
  if (!find(h)) return 0;
  if (processId) *processId = CurrentProcessId();
  // All windows report the same thread number, 1.
  return 1;
}

// Works out the target state first, then applies visibility and minimized state separately, each
// only if it changes. The result says whether the window was visible before the call, not whether
// the call worked.
BOOL ShowWindow(HWND h, int cmd) {
  auto* w = find(h);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  bool visible = w->visible;
  bool minimized = w->minimized;
  switch (cmd) {
    case SW_HIDE:
      visible = false;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      visible = true;
      minimized = true;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWMAXIMIZED:
      visible = true;
      minimized = false;
      break;
    // Leaves the minimized flag alone, so showing a minimized window this way does not restore it.
    default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
      visible = true;
      break;
  }
  if (visible != w->visible) {
    w->visible = visible;
    if (auto* d = display()) d->setVisible(h, visible);
    SendMessageA(h, WM_SHOWWINDOW, visible ? 1 : 0, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window, which would leave the old pointer
    // dangling.
    w = find(h);
    if (!w) return wasVisible;
  }
  if (minimized != w->minimized) {
    w->minimized = minimized;
    if (auto* d = display()) d->setMinimized(h, minimized);
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND h) {
  auto* w = find(h);
  return w && w->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND h) {
  auto* w = find(h);
  return w && w->minimized ? TRUE : FALSE;
}

// Applies position, size and stacking in turn, each unless its flag says to skip it. The host and
// the procedure hear of geometry only if it really changed, and once even when both position and
// size did.
BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto* w = find(h);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool geometryChanged = false;
  if (!(flags & SWP_NOMOVE) && (w->outer.left != x || w->outer.top != y)) {
    // Size is read before the rectangle is replaced, so a move keeps it. The client size depends
    // on the size alone and needs no update here.
    LONG wd = w->outer.width(), ht = w->outer.height();
    w->outer = RECT{x, y, x + wd, y + ht};
    geometryChanged = true;
  }
  if (!(flags & SWP_NOSIZE) && (w->outer.width() != cx || w->outer.height() != cy)) {
    w->outer.right = w->outer.left + cx;
    w->outer.bottom = w->outer.top + cy;
    clientFromOuter(*w);
    geometryChanged = true;
  }
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) {
      bool was = w->topMost;
      // The host is told only when the flag changes, but the window is raised to the front either
      // way.
      w->topMost = true;
      placeInZOrder(h, true);
      if (!was)
        if (auto* d = display()) d->setTopMost(h, true);
    } else if (insertAfter == HWND_NOTOPMOST) {
      bool was = w->topMost;
      w->topMost = false;
      placeInZOrder(h, false);
      if (was)
        if (auto* d = display()) d->setTopMost(h, false);
    } else if (insertAfter == HWND_TOP) {
      placeInZOrder(h, w->topMost);
    }
  }
  if (geometryChanged) {
    syncGeometry(*w);
    SendMessageA(h, WM_WINDOWPOSCHANGED, 0, 0);
  }
  // The record pointer is not used past the message above; ShowWindow looks the handle up afresh.
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL /*repaint*/) {
  // The insertAfter value of 0 has no effect, because SWP_NOZORDER skips the stacking step.
  return SetWindowPos(h, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND h, RECT* r) {
  auto* w = find(h);
  if (!w || !r) return FALSE;
  *r = w->outer;
  return TRUE;
}

BOOL GetClientRect(HWND h, RECT* r) {
  auto* w = find(h);
  if (!w || !r) return FALSE;
  *r = RECT{0, 0, w->clientWidth, w->clientHeight};
  return TRUE;
}

// The caller gives the inside size and the outer rectangle grows or shrinks to fit: with 4-pixel
// borders and an 18-pixel caption, a 300 by 200 client needs 308 by 226.
void SetClientSize(HWND h, int width, int height) {
  auto* w = find(h);
  if (!w) return;
  if (w->clientWidth == width && w->clientHeight == height) return;
  w->clientWidth = width;
  w->clientHeight = height;
  outerFromClient(*w);
  syncGeometry(*w);
  SendMessageA(h, WM_WINDOWPOSCHANGED, 0, 0);
}

bool IsTopMost(HWND h) {
  auto* w = find(h);
  return w && w->topMost;
}

BOOL SetForegroundWindow(HWND h) {
  if (!find(h)) return FALSE;
  // Only the foreground record changes; the z-order stays as it was.
  S().foreground = h;
  if (auto* d = display()) d->setForeground(h);
  return TRUE;
}

HWND GetForegroundWindow() { return S().foreground; }

BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  auto* d = display();
  *p = d ? d->cursorPos() : POINT{};
  return TRUE;
}

int GetSystemMetrics(int index) {
  // Screen size and caption height come from the display host, with fixed values when there is
  // none. Border and frame widths are constants either way.
  auto* d = display();
  switch (index) {
    case SM_CXSCREEN:
      return d ? d->screenSize().x : 640;
    case SM_CYSCREEN:
      return d ? d->screenSize().y : 480;
    case SM_CYCAPTION:
      return d ? d->frameExtents(0, WS_CAPTION).caption : 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    default:
      return 0;
  }
}

BOOL InvalidateWindow(HWND h, const RECT* r) {
  if (!find(h)) return FALSE;
  if (auto* d = display()) d->invalidate(h, r);
  return TRUE;
}

void SetWindowIcon(HWND h, HICON icon) {
  if (!find(h)) return;
  if (auto* d = display()) d->setIcon(h, icon);
}

void SetWindowCursor(HWND h, HCURSOR cursor) {
  if (!find(h)) return;
  if (auto* d = display()) d->setCursor(h, cursor);
}

UINT RegisterWindowMessageA(const std::string& name) {
  if (name.empty()) return 0;
  // Message names compare without case, as the system's atoms do.
  std::string key;
  for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The emplace leaves an existing entry alone, so a name registered twice gets the same number
  // both times. The first new name gets 0xC000, the next 0xC001.
  auto [it, inserted] = S().registered.emplace(key, S().nextRegistered);
  if (inserted) ++S().nextRegistered;
  return it->second;
}

// Runs the procedure at once, ahead of anything queued, and lets its exceptions reach the caller.
// An unknown handle gives 0.
LRESULT SendMessageA(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* win = find(h);
  if (!win) return 0;
  return CallWindowProcA(win->proc, h, msg, w, l);
}

// Only queues the message; it is delivered when PumpMessages runs, and the wake call lets a
// waiting host get there. Handle 0 is accepted and stands for the thread, not a window.
BOOL PostMessageA(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (h != 0 && !find(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  S().queue.push_back(Posted{h, msg, w, l});
  if (HasPlatform() && CurrentPlatform().events) CurrentPlatform().events->wake();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  PostMessageA(0, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// Setting a timer with the same window and id replaces the old one and starts its interval again
// from now. A request for 3 ms becomes 10.
UINT SetTimer(HWND h, UINT id, UINT elapseMs) {
  if (!find(h)) return 0;
  UINT interval = std::max<UINT>(elapseMs, 10);  // the system's minimum
  S().timers[{h, id}] = Timer{interval, NowMs() + interval};
  rescheduleTimers();
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND h, UINT id) {
  BOOL ok = S().timers.erase({h, id}) ? TRUE : FALSE;
  // Also runs when nothing was erased; rescheduleTimers then finds the wake-up unchanged and does
  // nothing.
  rescheduleTimers();
  return ok;
}

std::uint64_t NowMs() {
  if (HasPlatform() && CurrentPlatform().events) return CurrentPlatform().events->nowMs();
  return 0;
}

bool HasPostedMessages() { return !S().queue.empty(); }

// The handles are not waited on; only host events or the timeout end the wait. Waking before the
// deadline is reported as WAIT_OBJECT_0 + count, the value Win32 uses for input in the queue.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* /*handles*/, BOOL /*waitAll*/, DWORD milliseconds,
                                DWORD /*wakeMask*/) {
  if (!HasPlatform() || !CurrentPlatform().events) return WAIT_TIMEOUT;
  const std::uint64_t start = NowMs();
  const std::uint64_t until = milliseconds == INFINITE ? UINT64_MAX : start + milliseconds;
  CurrentPlatform().events->waitEvents(until);
  return NowMs() < until ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
}

// The exact earliest due time, without the allowance that NextTimerWake adds.
std::optional<std::uint64_t> NextTimerDue() {
  std::optional<std::uint64_t> next;
  for (auto& [key, t] : S().timers)
    if (!next || t.due < *next) next = t.due;
  return next;
}

std::optional<std::uint64_t> NextTimerWake() {
  // Each timer may be served up to a tenth of its interval late (a timer
  // message is never early, and the system's own timer tick was coarser
  // than that); the wake-up goes to the latest due time that keeps every
  // timer within its allowance, so timers of different phases share one
  // wake-up: the one-second meter then rides on a sampling tick. Due times
  // stay on their fixed-rate grid, so no timer loses ticks over time.
  std::optional<std::uint64_t> latestAllowed;
  for (auto& [key, t] : S().timers) {
    const std::uint64_t allowed = t.due + t.interval / 10;
    if (!latestAllowed || allowed < *latestAllowed) latestAllowed = allowed;
  }
  // Say one timer is due at 1000 with interval 1000 (allowed until 1100) and another at 1050 with
  // interval 100 (until 1060). The limit is 1060, so the wake-up is 1050 and serves both. With no
  // timers both loops are skipped and the result is empty.
  std::optional<std::uint64_t> wake;
  for (auto& [key, t] : S().timers)
    if (t.due <= *latestAllowed && (!wake || t.due > *wake)) wake = t.due;
  return wake;
}

// Runs one round and returns without waiting. Messages and ticks go through dispatch, so an
// exception in one handler doesn't stop the rest.
void PumpMessages() {
  // The host's wake-up may be what called us; whatever happens below, the
  // next one is armed again at the end.
  S().scheduled.reset();
  // Posted messages first, in order, including those posted meanwhile.
  auto drain = [] {
    while (!S().queue.empty()) {
      // Copied and removed before the call, because the handler may post more messages, destroy
      // the window or pump again.
      Posted p = S().queue.front();
      S().queue.pop_front();
      if (p.h == 0) continue;  // thread messages (WM_QUIT) are read by the loop owner
      dispatch(p.h, p.msg, p.w, p.l);
    }
  };
  drain();
  // Then each timer that is due now fires once; a slow handler never builds
  // a backlog, as WM_TIMER is synthesised only when the queue is empty.
  std::uint64_t now = NowMs();
  // The due timers are copied out first, since handlers can add or kill timers and would upset a
  // loop over the map itself. They then fire in order of due time.
  std::vector<std::pair<std::pair<HWND, UINT>, std::uint64_t>> due;
  for (auto& [key, t] : S().timers)
    if (t.due <= now) due.emplace_back(key, t.due);
  std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.second < b.second; });
  for (auto& [key, when] : due) {
    auto it = S().timers.find(key);
    if (it == S().timers.end() || it->second.due > now) continue;  // killed or reset meanwhile
    // The next tick counts from the due time, not from now, so lateness doesn't add up: due at
    // 1000 with interval 100, served at 1030, it is next due at 1100. Served at 1250, the missed
    // ticks are skipped and it is next due at 1350.
    std::uint64_t next = it->second.due + it->second.interval;
    if (next <= now) next = now + it->second.interval;
    // Stored before the handler runs, so a handler that pumps messages doesn't get the same tick
    // again, and one that calls SetTimer or KillTimer has the last word.
    it->second.due = next;
    dispatch(key.first, WM_TIMER, key.second, 0);
    // Messages posted by this tick are handled before the next timer fires.
    drain();
  }
  rescheduleTimers();
}

void SetExceptionHandler(ExceptionHandler handler) { S().onException = std::move(handler); }

void HandleDispatchException(std::exception_ptr e) {
  if (S().onException) {
    // A copy, so the handler can install another one while it runs. With no handler set, the
    // exception is dropped.
    auto handler = S().onException;
    handler(e);
  }
}

// Records a move the host has already made, so the host is not called back. A report that matches
// the record, such as the echo of a SetWindowPos call, ends here without a message.
void HostWindowMoved(HWND h, int left, int top) {
  auto* w = find(h);
  if (!w || (w->outer.left == left && w->outer.top == top)) return;
  LONG wd = w->outer.width(), ht = w->outer.height();
  w->outer = RECT{left, top, left + wd, top + ht};
  HostSendMessage(h, WM_MOVE, 0, MAKELPARAM(left, top));
}

void HostClientResized(HWND h, int clientWidth, int clientHeight) {
  auto* w = find(h);
  if (!w || (w->clientWidth == clientWidth && w->clientHeight == clientHeight)) return;
  w->clientWidth = clientWidth;
  w->clientHeight = clientHeight;
  // The host reports the client size, so the outer rectangle is derived from it.
  outerFromClient(*w);
  HostSendMessage(h, WM_SIZE, 0, MAKELPARAM(clientWidth, clientHeight));
}

void HostMinimizedChanged(HWND h, bool minimized) {
  auto* w = find(h);
  if (!w || w->minimized == minimized) return;
  w->minimized = minimized;
  // A wParam of 1 is SIZE_MINIMIZED and 0 is SIZE_RESTORED. The client size is the recorded one,
  // which minimizing leaves unchanged.
  HostSendMessage(h, WM_SIZE, minimized ? 1 : 0, MAKELPARAM(w->clientWidth, w->clientHeight));
}

LRESULT HostSendMessage(HWND h, UINT msg, WPARAM w, LPARAM l) { return dispatch(h, msg, w, l); }

void SetWindowPainter(HWND h, PaintFn fn) {
  if (auto* w = find(h)) w->painter = std::move(fn);
}

// False means that there is no such window or that it has no painter. A painter that throws still
// counts as having painted, after the exception is reported.
bool PaintWindow(HWND h, QImage& target, const RECT& clip) {
  auto* w = find(h);
  if (!w || !w->painter) return false;
  // Copied, since painting could replace the painter or destroy the window that holds it.
  PaintFn fn = w->painter;
  try {
    fn(target, clip);
  } catch (...) {
    HandleDispatchException(std::current_exception());
  }
  return true;
}

std::vector<HWND> EnumWindowsInZOrder() { return S().zorder; }

// Drops all windows, timers, procedures and handlers at once, without sending WM_DESTROY. Handle
// numbering starts over as well, so a handle kept from before may later name a different window.
void ResetWindowState() {
  S() = State{};
  SetLastError(0);
}

}  // namespace lumbra
