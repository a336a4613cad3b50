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

// Paint callbacks: a window with a painter draws itself when the host asks.
// The painter draws the part `clip` of the client area into `target`, which
// keeps what was drawn before (it is sized to the client area first).
using PaintFn = std::function<void(QImage& target, const RECT& clip)>;
void SetWindowPainter(HWND h, PaintFn fn);
// Renders the client area of the window (the host's paint, or a test).
bool PaintWindow(HWND h, QImage& target, const RECT& clip);

}  // namespace lumbra
