/*
 * Keeps the core's window records and the host's windows in step. SyncGeometry sends a record's
 * place and client size out; the host's move and resize reports come back in, update the record
 * first and then send the message, so that a handler reads the new values. A report that matches
 * the record stops there. The session's end and painting also pass from the host to the windows
 * here.
 */
#include "platform/core/user/display_bridge.h"

#include <QImage>
#include <algorithm>

#include "platform/core/platform.h"
#include "platform/core/user/messages.h"
#include "platform/core/user/window_records.h"
#include "platform/core/user/windows.h"

namespace lumbra {

namespace {

FrameExtents extentsFor(const WindowRecord& w) {
  // Hidden and popup windows have no frame, so their outer and client sizes are equal.
  if (w.kind != HostWindowKind::Normal) return FrameExtents{0, 0, 0, 0, 0};
  FrameExtents e;
  if (auto* d = Display()) e = d->frameExtents(w.handle, w.style);
  // A caption is both of its bits: a thin border alone has none.
  if ((w.style & WS_CAPTION) != WS_CAPTION) e.caption = 0;
  return e;
}

}  // namespace

DisplayHost* Display() { return HasPlatform() ? CurrentPlatform().display : nullptr; }

void SyncGeometry(const WindowRecord& w) {
  if (auto* d = Display()) d->setGeometry(w.handle, w.outer.left, w.outer.top, w.clientWidth, w.clientHeight);
}

// Derives the client size from the outer rectangle and the frame.
void ClientFromOuter(WindowRecord& w) {
  FrameExtents e = extentsFor(w);
  // A frame larger than the outer rectangle gives a client size of 0, never a negative one.
  w.clientWidth = std::max(0, static_cast<int>(w.outer.width()) - e.left - e.right);
  w.clientHeight = std::max(0, static_cast<int>(w.outer.height()) - e.top - e.bottom - e.caption);
}

void OuterFromClient(WindowRecord& w) {
  FrameExtents e = extentsFor(w);
  // The top-left corner stays fixed. With the default frame, a 200 by 100 client becomes 206 by
  // 124 outside: 3 + 3 across, 3 + 3 + 18 down.
  w.outer.right = w.outer.left + w.clientWidth + e.left + e.right;
  w.outer.bottom = w.outer.top + w.clientHeight + e.top + e.bottom + e.caption;
}

void HostWindowMoved(HWND h, int left, int top) {
  auto* w = FindWindowRecord(h);
  if (!w || (w->outer.left == left && w->outer.top == top)) return;
  LONG wd = w->outer.width(), ht = w->outer.height();
  w->outer = RECT{left, top, left + wd, top + ht};
  HostSendMessage(h, WM_MOVE, 0, MAKELPARAM(left, top));
}

void HostClientResized(HWND h, int clientWidth, int clientHeight) {
  auto* w = FindWindowRecord(h);
  if (!w || (w->clientWidth == clientWidth && w->clientHeight == clientHeight)) return;
  w->clientWidth = clientWidth;
  w->clientHeight = clientHeight;
  OuterFromClient(*w);
  HostSendMessage(h, WM_SIZE, 0, MAKELPARAM(clientWidth, clientHeight));
}

void HostFrameChanged(HWND h) {
  auto* w = FindWindowRecord(h);
  if (!w) return;
  RECT before = w->outer;
  OuterFromClient(*w);
  if (w->outer != before) HostSendMessage(h, WM_WINDOWPOSCHANGED, 0, 0);
}

void HostMinimizedChanged(HWND h, bool minimized) {
  auto* w = FindWindowRecord(h);
  if (!w) return;
  if (auto* carrier = FindWindowRecord(w->carrier)) {
    // What the user did to the stand-in is done to what it stands for, as
    // the system commands of its frame or of the carrier's taskbar button.
    bool iconic = carrier->minimized || w->minimized;
    if (iconic == minimized) return;  // our own request, carried out
    if (minimized) {
      HostSendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return;
    }
    // A minimized carrier is restored by its own command. If only the window itself was minimized,
    // the code below updates its record.
    if (carrier->minimized) {
      HostSendMessage(carrier->handle, WM_SYSCOMMAND, SC_RESTORE, 0);
      return;
    }
  }
  if (w->minimized == minimized) return;
  w->minimized = minimized;
  HostSendMessage(h, WM_SIZE, minimized ? 1 : 0, MAKELPARAM(w->clientWidth, w->clientHeight));
}

LRESULT HostSendMessage(HWND h, UINT msg, WPARAM w, LPARAM l) { return DispatchToWindow(h, msg, w, l); }

namespace {

bool& sessionEnding() {
  static bool ending = false;
  return ending;
}

// Each window that is still there when its turn comes (an answer may take
// others down).
void sendToEveryWindow(UINT msg, WPARAM w, LPARAM l) {
  for (HWND h : EnumWindowsInZOrder())
    if (IsWindow(h)) HostSendMessage(h, msg, w, l);
}

}  // namespace

// The answers are not looked at, so a window that refuses doesn't hold up HostEndSession.
void HostQueryEndSession() { sendToEveryWindow(WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP); }

void HostEndSession() {
  if (sessionEnding()) return;
  // Set before anything is sent, so that handlers see SessionEnding() as true and a nested call
  // returns at once.
  sessionEnding() = true;
  HostQueryEndSession();
  sendToEveryWindow(WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
}

bool SessionEnding() { return sessionEnding(); }

void ResetSessionState() { sessionEnding() = false; }

void SetWindowPainter(HWND h, PaintFn fn) {
  if (auto* w = FindWindowRecord(h)) w->painter = std::move(fn);
}

bool PaintWindow(HWND h, QImage& target, const RECT& clip) {
  auto* w = FindWindowRecord(h);
  if (!w || !w->painter) return false;
  // Runs a copy, since painting may replace the painter or destroy the window's record.
  PaintFn fn = w->painter;
  try {
    fn(target, clip);
  } catch (...) {
    HandleDispatchException(std::current_exception());
  }
  return true;
}

}  // namespace lumbra
