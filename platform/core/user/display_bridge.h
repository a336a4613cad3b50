// Where the display host meets the window model: what the window system did
// to a window (moved, resized, minimized, input), and the painters that draw
// a window's client area when the host asks.
#pragma once

#include <functional>

#include "platform/core/wintypes.h"

class QImage;

namespace lumbra {

// Entry points for the display host: the window system moved or resized a
// window, or sent it input. Input goes through the window's procedure chain.
void HostWindowMoved(HWND h, int left, int top);
void HostClientResized(HWND h, int clientWidth, int clientHeight);
void HostMinimizedChanged(HWND h, bool minimized);
// The window system changed the frame around the window: the client area
// stays, the outer rectangle follows the new frame.
void HostFrameChanged(HWND h);
LRESULT HostSendMessage(HWND h, UINT msg, WPARAM w, LPARAM l);

// The session is ending, or the program was asked from outside to end (a
// signal): every top-level window is asked as at log-off, then told that
// the session ends. Nothing can refuse; an error raised meanwhile goes to
// the error log instead of a report nobody would answer.
void HostEndSession();
// Only the question: a session manager saving its state before a log-off
// that may still be cancelled.
void HostQueryEndSession();
// True from HostEndSession on.
bool SessionEnding();

// Paint callbacks: a window with a painter draws itself when the host asks.
// The painter draws the part `clip` of the client area into `target`, which
// keeps what was drawn before (it is sized to the client area first).
using PaintFn = std::function<void(QImage& target, const RECT& clip)>;
void SetWindowPainter(HWND h, PaintFn fn);
// Renders the client area of the window (the host's paint, or a test).
bool PaintWindow(HWND h, QImage& target, const RECT& clip);

}  // namespace lumbra
