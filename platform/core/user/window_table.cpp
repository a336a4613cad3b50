#include "platform/core/user/windows.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <vector>

#include "platform/core/handle_counter.h"
#include "platform/core/kernel/own_process.h"
#include "platform/core/reset.h"
#include "platform/core/user/shell_window_handles.h"
#include "platform/core/user/shellapi.h"
#include "platform/core/user/window_records.h"

namespace lumbra {

namespace {

// Window handles sit in a range of their own.
constexpr HWND kFirstWindowHandle = 0x10010;

// Records stay at the same address while other windows come and go, since an unordered_map does
// not move its elements; erasing a window ends its pointer. Each handle in windows also stands
// once in zorder.
struct WindowTable {
  std::unordered_map<HWND, WindowRecord> windows;
  std::vector<HWND> zorder;  // topmost first
  std::unordered_map<WNDPROC, WindowProcFn> procs;
  // Numbers start well above 0, so the 0 in a new record matches no procedure and CallWindowProcA
  // falls back to the default one.
  WNDPROC nextProc = 0x1000;
  HandleCounter handles{kFirstWindowHandle};
  HWND foreground = 0;
};

WindowTable& windowTable() {
  static WindowTable t;
  return t;
}

// Puts h at the top of its band. It is taken out first, so it never stands in the list twice. With
// A top-most and the order A, B, C, placing C as a normal window gives A, C, B; if only top-most
// windows remain, it goes to the end.
void placeInZOrder(HWND h, bool topMost) {
  auto& z = windowTable().zorder;
  z.erase(std::remove(z.begin(), z.end(), h), z.end());
  if (topMost) {
    z.insert(z.begin(), h);
    return;
  }
  auto firstNormal = std::find_if(z.begin(), z.end(), [](HWND o) {
    auto* w = FindWindowRecord(o);
    return w && !w->topMost;
  });
  z.insert(firstNormal, h);
}

// The stand-in shows on screen what happens to its carrier: a taskbar entry
// while the carrier is visible, minimized while it is. Hidden and not
// minimized, it leaves the screen. A carrier minimized with its button put
// away is reached through the notification area; on a desktop without one
// the entry stays, or nothing would bring the program back.
void syncStandIn(const WindowRecord& carrier) {
  auto* s = FindWindowRecord(carrier.standIn);
  auto* d = Display();
  if (!s || !d) return;
  // A minimized carrier normally still counts as visible. Only one that was hidden as well gets
  // here with visible false, and then the notification area decides.
  d->setTaskbarEntry(s->handle, carrier.visible || (carrier.minimized && !NotificationAreaPresent()));
  bool iconic = carrier.minimized || s->minimized;
  d->setMinimized(s->handle, iconic);
  if (!iconic && !s->visible) d->setVisible(s->handle, false);
}

// The window on screen for an owner: the application's window never is,
// its stand-in is.
HWND ownerOnScreen(HWND owner) {
  auto* o = FindWindowRecord(owner);
  return o && o->standIn ? o->standIn : owner;
}

bool carrierMinimized(const WindowRecord& w) {
  auto* c = FindWindowRecord(w.carrier);
  return c && c->minimized;
}

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// are needed because tolower is undefined for negative char values.
bool iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The pointer is good until the window is destroyed or the table is reset. Null means the handle
// is not in this table, though it may still be a shell window.
WindowRecord* FindWindowRecord(HWND h) {
  auto it = windowTable().windows.find(h);
  return it == windowTable().windows.end() ? nullptr : &it->second;
}

// A freed number is not handed out again before the table is reset, so a stale one leads to
// default handling and not to some other procedure.
WNDPROC MakeWindowProc(WindowProcFn fn) {
  WNDPROC id = windowTable().nextProc++;
  windowTable().procs.emplace(id, std::move(fn));
  return id;
}

// Windows that still carry the number are not touched; their messages go to DefWindowProcA from
// then on.
void FreeWindowProc(WNDPROC proc) { windowTable().procs.erase(proc); }

LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto it = windowTable().procs.find(proc);
  if (it == windowTable().procs.end()) return DefWindowProcA(h, msg, w, l);
  // Copy: the procedure may replace or free itself while it runs.
  WindowProcFn fn = it->second;
  return fn(h, msg, w, l);
}

LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM w, LPARAM /*l*/) {
  switch (msg) {
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_SYSCOMMAND:
      // Windows keeps the low four bits of the command for itself, so they are masked off: 0xF063
      // compares as 0xF060. Closing goes through WM_CLOSE, which lets the window's own procedure
      // refuse it.
      if ((w & 0xFFF0) == SC_CLOSE) SendMessageA(h, WM_CLOSE, 0, 0);
      if ((w & 0xFFF0) == SC_MINIMIZE) ShowWindow(h, SW_MINIMIZE);
      if ((w & 0xFFF0) == SC_RESTORE) ShowWindow(h, SW_RESTORE);
      return 0;
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
  }
}

HWND CreateWindowExA(DWORD exStyle, const std::string& className, const std::string& caption, DWORD style, int x, int y,
                     int width, int height, HostWindowKind kind) {
  WindowRecord w;
  w.handle = windowTable().handles.Take();
  w.className = className;
  w.caption = caption;
  // Visible and top-most live in the record's flags, not in the style bits. Both requests are
  // taken out here and carried out at the end through ShowWindow and SetWindowPos, so the host
  // hears of them too.
  w.style = style & ~WS_VISIBLE;
  w.exStyle = exStyle & ~WS_EX_TOPMOST;
  w.outer = RECT{x, y, x + width, y + height};
  w.kind = kind;
  HWND h = w.handle;
  windowTable().windows.emplace(h, std::move(w));
  WindowRecord& ref = windowTable().windows.at(h);
  ClientFromOuter(ref);
  placeInZOrder(h, false);
  // The host must know the handle before it can be given a style, caption or geometry for it.
  if (auto* d = Display()) {
    d->createWindow(h, kind);
    d->setStyle(h, ref.style, ref.exStyle);
    d->setCaption(h, caption);
    SyncGeometry(ref);
  }
  // The record's proc is still 0, so messages sent during creation get default handling. A caller
  // installs its procedure afterwards with SetWindowLongA.
  SendMessageA(h, WM_CREATE, 0, 0);
  if (exStyle & WS_EX_TOPMOST) SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

BOOL DestroyWindow(HWND h) {
  if (!FindWindowRecord(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Sent while the record still exists, so the procedure can query its window one last time. The
  // procedure number is not freed here; whoever made it does that after this call.
  SendMessageA(h, WM_DESTROY, 0, 0);
  ForgetWindowMessages(h);
  // Looked up again because the WM_DESTROY handler may have destroyed the window already. Both
  // links are cut so that no partner keeps a dead handle.
  if (auto* w = FindWindowRecord(h)) {
    if (auto* c = FindWindowRecord(w->carrier)) c->standIn = 0;
    if (auto* st = FindWindowRecord(w->standIn)) st->carrier = 0;
  }
  auto& s = windowTable();
  s.zorder.erase(std::remove(s.zorder.begin(), s.zorder.end(), h), s.zorder.end());
  s.windows.erase(h);
  if (s.foreground == h) s.foreground = 0;
  if (auto* d = Display()) d->destroyWindow(h);
  return TRUE;
}

BOOL IsWindow(HWND h) { return FindWindowRecord(h) || IsShellWindow(h) ? TRUE : FALSE; }

// A 0 can be a stored value as well as a failure. Success does not clear the last error, so a
// caller who must tell them apart has to clear it beforehand.
LONG GetWindowLongA(HWND h, int index) {
  auto* w = FindWindowRecord(h);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_WNDPROC: return w->proc;
    case GWL_STYLE:
      // The state bits are added from the flags on each read, so a caller can read the style,
      // change one bit and write it back; SetWindowLongA strips them again.
      return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0));
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle | (w->topMost ? WS_EX_TOPMOST : 0));
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
    case GWL_HWNDPARENT: return static_cast<LONG>(w->owner);
    case GWL_HINSTANCE: return 0x400000;
    default: {
      auto it = w->extra.find(index);
      return it == w->extra.end() ? 0 : it->second;
    }
  }
}

LONG SetWindowLongA(HWND h, int index, LONG value) {
  auto* w = FindWindowRecord(h);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Read before the change, because the old value is the result. For GWL_WNDPROC it is the number
  // a replacement passes to CallWindowProcA to chain to its predecessor.
  LONG old = GetWindowLongA(h, index);
  switch (index) {
    case GWL_WNDPROC: w->proc = value; break;
    case GWL_STYLE: {
      // Visibility and minimized state are not changed through the style.
      w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE);
      if (auto* d = Display()) d->setStyle(h, w->style, w->exStyle);
      // The outer rectangle stays; the client area follows the new frame.
      ClientFromOuter(*w);
      SyncGeometry(*w);
      break;
    }
    case GWL_EXSTYLE:
      // The top-most band changes only through SetWindowPos, which also moves the window in the Z
      // order.
      w->exStyle = static_cast<DWORD>(value) & ~WS_EX_TOPMOST;
      if (auto* d = Display()) d->setStyle(h, w->style, w->exStyle);
      break;
    case GWL_USERDATA: w->userData = value; break;
    case GWL_ID: w->id = value; break;
    case GWL_HWNDPARENT:
      w->owner = static_cast<HWND>(value);
      if (auto* d = Display()) d->setOwner(h, ownerOnScreen(w->owner));
      break;
    default:
      // Negative indexes name fixed fields, so an unknown one is an error. Zero and above are free
      // slots, made on first write and read as 0 until then.
      if (index < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->extra[index] = value;
  }
  return old;
}

// The search runs from the top down, so the uppermost of several matches wins. Shell windows are
// tried only when none of these match.
HWND FindWindowA(const char* className, const char* caption) {
  for (HWND h : windowTable().zorder) {
    auto* w = FindWindowRecord(h);
    if (!w) continue;
    if (className && w->className != className) continue;
    if (caption && !iequals(w->caption, caption)) continue;
    return h;
  }
  return FindShellWindow(className, caption);
}

// First and last ignore h and refer to the whole list. In the order A, B, C, the next after A is
// B, and the next after C is 0.
HWND GetWindow(HWND h, UINT cmd) {
  auto& z = windowTable().zorder;
  auto it = std::find(z.begin(), z.end(), h);
  switch (cmd) {
    case GW_HWNDFIRST: return z.empty() ? 0 : z.front();
    case GW_HWNDLAST: return z.empty() ? 0 : z.back();
    case GW_HWNDNEXT:
      if (it == z.end() || it + 1 == z.end()) return 0;
      return *(it + 1);
    case GW_HWNDPREV:
      if (it == z.end() || it == z.begin()) return 0;
      return *(it - 1);
    default: return 0;
  }
}

int GetClassNameA(HWND h, char* buffer, int maxCount) {
  auto* w = FindWindowRecord(h);
  if (!w || maxCount <= 0) return 0;
  // One place is kept for the terminator: "TApplication" with maxCount 5 is copied as "TApp" and
  // returns 4.
  int n = std::min(static_cast<int>(w->className.size()), maxCount - 1);
  std::copy_n(w->className.data(), n, buffer);
  buffer[n] = '\0';
  return n;
}

std::string GetWindowCaption(HWND h) {
  auto* w = FindWindowRecord(h);
  return w ? w->caption : std::string();
}

BOOL SetWindowTextA(HWND h, const std::string& text) {
  auto* w = FindWindowRecord(h);
  if (!w) return FALSE;
  if (w->caption == text) return TRUE;
  w->caption = text;
  if (auto* d = Display()) d->setCaption(h, text);
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND h, DWORD* processId) {
  if (!FindWindowRecord(h)) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return 1;
}

// Visible and minimized are separate states: SW_HIDE leaves a window minimized, and SW_SHOW shows
// it still minimized. The result is the visibility before the call, not success.
BOOL ShowWindow(HWND h, int cmd) {
  auto* w = FindWindowRecord(h);
  if (!w) return ShowShellWindow(h, cmd);
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  bool visible = w->visible;
  bool minimized = w->minimized;
  switch (cmd) {
    case SW_HIDE: visible = false; break;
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
    default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
      visible = true;
      break;
  }
  if (visible != w->visible) {
    w->visible = visible;
    // A stand-in hidden while its carrier is minimized stays on screen
    // minimized, where the carrier's taskbar entry can bring it back.
    bool keptIconic = !visible && carrierMinimized(*w);
    if (auto* d = Display(); d && !keptIconic) d->setVisible(h, visible);
    SendMessageA(h, WM_SHOWWINDOW, visible ? 1 : 0, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window, so the old pointer cannot be used.
    w = FindWindowRecord(h);
    if (!w) return wasVisible;
  }
  if (minimized != w->minimized) {
    w->minimized = minimized;
    if (auto* d = Display()) d->setMinimized(h, minimized);
  }
  if (w->standIn) syncStandIn(*w);
  return wasVisible;
}

void SetTaskbarStandIn(HWND carrier, HWND standIn) {
  auto* c = FindWindowRecord(carrier);
  auto* s = FindWindowRecord(standIn);
  if (!c || !s || carrier == standIn) return;
  if (auto* old = FindWindowRecord(c->standIn)) old->carrier = 0;
  c->standIn = standIn;
  s->carrier = carrier;
  syncStandIn(*c);
  // The carrier's windows now belong on screen to the stand-in.
  if (auto* d = Display())
    for (auto& [h, w] : windowTable().windows)
      if (w.owner == carrier && h != standIn) d->setOwner(h, standIn);
}

BOOL IsWindowVisible(HWND h) {
  auto* w = FindWindowRecord(h);
  if (!w) return ShellWindowVisible(h);
  return w->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND h) {
  auto* w = FindWindowRecord(h);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto* w = FindWindowRecord(h);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool geometryChanged = false;
  // A move keeps the size: 10,20 to 110,70 moved to 0,0 becomes 0,0 to 100,50. Resizing follows
  // and works from the new corner.
  if (!(flags & SWP_NOMOVE) && (w->outer.left != x || w->outer.top != y)) {
    LONG wd = w->outer.width(), ht = w->outer.height();
    w->outer = RECT{x, y, x + wd, y + ht};
    geometryChanged = true;
  }
  if (!(flags & SWP_NOSIZE) && (w->outer.width() != cx || w->outer.height() != cy)) {
    w->outer.right = w->outer.left + cx;
    w->outer.bottom = w->outer.top + cy;
    ClientFromOuter(*w);
    geometryChanged = true;
  }
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
      // Every request reaches the host, even one for the band the window is
      // in already: on Windows it is a move to the band's top.
      bool topMost = insertAfter == HWND_TOPMOST;
      w->topMost = topMost;
      placeInZOrder(h, topMost);
      if (auto* d = Display()) d->setTopMost(h, topMost);
    } else if (insertAfter == HWND_TOP) {
      placeInZOrder(h, w->topMost);
    }
  }
  if (geometryChanged) {
    SyncGeometry(*w);
    // The procedure may destroy the window here, so w is not used below; ShowWindow looks the
    // handle up itself.
    SendMessageA(h, WM_WINDOWPOSCHANGED, 0, 0);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  return TRUE;
}

BOOL GetWindowRect(HWND h, RECT* r) {
  auto* w = FindWindowRecord(h);
  if (!w || !r) return FALSE;
  *r = w->outer;
  return TRUE;
}

BOOL GetClientRect(HWND h, RECT* r) {
  auto* w = FindWindowRecord(h);
  if (!w || !r) return FALSE;
  *r = RECT{0, 0, w->clientWidth, w->clientHeight};
  return TRUE;
}

void SetClientSize(HWND h, int width, int height) {
  auto* w = FindWindowRecord(h);
  if (!w) return;
  // Stops a WM_WINDOWPOSCHANGED handler that sets the same size again from calling itself without
  // end.
  if (w->clientWidth == width && w->clientHeight == height) return;
  w->clientWidth = width;
  w->clientHeight = height;
  OuterFromClient(*w);
  SyncGeometry(*w);
  SendMessageA(h, WM_WINDOWPOSCHANGED, 0, 0);
}

bool IsTopMost(HWND h) {
  auto* w = FindWindowRecord(h);
  return w && w->topMost;
}

// Only records and forwards the choice: the Z order stays as it is and no message is sent.
BOOL SetForegroundWindow(HWND h) {
  if (!FindWindowRecord(h)) return FALSE;
  windowTable().foreground = h;
  if (auto* d = Display()) d->setForeground(h);
  return TRUE;
}

HWND GetForegroundWindow() { return windowTable().foreground; }

BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  auto* d = Display();
  *p = d ? d->cursorPos() : POINT{};
  return TRUE;
}

int GetSystemMetrics(int index) {
  auto* d = Display();
  switch (index) {
    case SM_CXSCREEN: return d ? d->screenSize().x : 640;
    case SM_CYSCREEN: return d ? d->screenSize().y : 480;
    case SM_CYCAPTION: return d ? d->frameExtents(0, WS_CAPTION).caption : 18;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    default: return 0;
  }
}

BOOL InvalidateWindow(HWND h, const RECT* r) {
  if (!FindWindowRecord(h)) return FALSE;
  if (auto* d = Display()) d->invalidate(h, r);
  return TRUE;
}

void SetWindowIcon(HWND h, HICON icon) {
  if (!FindWindowRecord(h)) return;
  if (auto* d = Display()) d->setIcon(h, icon);
}

void SetWindowCursor(HWND h, HCURSOR cursor) {
  if (!FindWindowRecord(h)) return;
  if (auto* d = Display()) d->setCursor(h, cursor);
}

// An exception from the procedure passes through to the sender, unlike with DispatchToWindow.
LRESULT SendMessageA(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* win = FindWindowRecord(h);
  if (!win) return 0;
  return CallWindowProcA(win->proc, h, msg, w, l);
}

// Returns a copy, so a caller may create or destroy windows while walking it.
std::vector<HWND> EnumWindowsInZOrder() { return windowTable().zorder; }

// Drops everything at once: no WM_DESTROY is sent, the host is not told, and the numbering starts
// over.
void ResetWindowState() { windowTable() = WindowTable{}; }

std::size_t WindowCount() { return windowTable().windows.size(); }

std::size_t WindowProcCount() { return windowTable().procs.size(); }

}  // namespace lumbra
