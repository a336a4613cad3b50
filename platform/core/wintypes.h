// Win32-shaped scalar types, handles, messages and constants used by the
// components. Handles are 32-bit numbers handed out by the platform core so
// that they fit the 32-bit fields of the records the components fill.
#pragma once

#include <cstdint>
#include <string>

namespace lumbra {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using WPARAM = std::uint32_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;

using HANDLE = std::uint32_t;
using HWND = std::uint32_t;
using HICON = std::uint32_t;
using HCURSOR = std::uint32_t;
using HMENU = std::uint32_t;
using HINSTANCE = std::uint32_t;
using HMODULE = std::uint32_t;
using HKEY = std::uint32_t;
// A window procedure is a number naming a callable registered with the core
// (see windows.h), so it can be stored with SetWindowLongA and chained.
using WNDPROC = LONG;

// These are typed constants, so this line fails to compile if a header that defines TRUE and FALSE
// as macros, such as GLib's, comes first.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct POINT {
  LONG x = 0;
  LONG y = 0;
  bool operator==(const POINT&) const = default;
};

// Half-open: left and top belong to the rectangle, right and bottom don't. {10, 20, 110, 70} is
// 100 by 50 and contains (109, 69) but not (110, 69).
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  // Nothing orders the edges: left 10 and right 5 give -5, and contains() is then false for every
  // point.
  LONG width() const { return right - left; }
  LONG height() const { return bottom - top; }
  bool contains(LONG x, LONG y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const RECT&) const = default;
};
using TRect = RECT;
using TPoint = POINT;

// Takes four edges, not a size: Rect(10, 10, 50, 30) is 40 wide and 20 high.
inline TRect Rect(LONG l, LONG t, LONG r, LONG b) { return TRect{l, t, r, b}; }

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Both halves are masked before they are joined, or the sign bits of a negative lo would overwrite
// hi: (-5, 3) gives 0x0003FFFB. Only values from -32768 to 32767 come back unchanged from the
// signed getters below.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>((static_cast<DWORD>(hi & 0xFFFF) << 16) | static_cast<DWORD>(lo & 0xFFFF));
}
// Signed coordinates packed in an LPARAM (GET_X_LPARAM / GET_Y_LPARAM).
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l))); }
// The cast to 16 signed bits restores negative coordinates: a high word of 0xFFFE reads as -2, not
// 65534.
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(l))); }

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ENDSESSION = 0x0016;
// lParam of WM_QUERYENDSESSION and WM_ENDSESSION: the program must end.
constexpr LPARAM ENDSESSION_CLOSEAPP = 0x00000001;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
// In Win32 a key pressed while Alt is held, and F10 alone, arrive here instead of as WM_KEYDOWN,
// so a shortcut handler has to look at both.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
// In Win32 this takes the place of the second WM_LBUTTONDOWN: down, up, double-click, up.
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;

// Waiting.
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
// With a count of 0, a wait that a message ended returns WAIT_OBJECT_0 + 0, which is 0. Compare
// with this constant instead of taking 0 for a failure.
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
// The largest DWORD, so a computed timeout has to stay below it or it becomes a wait without end.
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD QS_ALLINPUT = 0x04FF;

// Mouse key state in wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
// Bits that combine: the left button with Ctrl held is 0x0009, so test them with & and not with
// ==.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// System commands.
constexpr WPARAM SC_MINIMIZE = 0xF020;
// Win32 uses the low four bits of the WM_SYSCOMMAND wParam itself, so mask with 0xFFF0 before
// comparing: 0xF122 is still SC_RESTORE.
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_CLOSE = 0xF060;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// This is the sign bit of the LONG that GetWindowLongA returns, so a popup's style reads as
// negative; convert it to DWORD before comparing or shifting.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Both WS_BORDER and WS_DLGFRAME. A window has a caption only if (style & WS_CAPTION) ==
// WS_CAPTION; a nonzero result alone may be just a border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD DS_MODALFRAME = 0x00000080;  // dialog style, in the same bits
// The extended styles are a separate word, read with GWL_EXSTYLE, and reuse values of the plain
// ones: WS_EX_TOOLWINDOW equals DS_MODALFRAME and WS_EX_APPWINDOW equals WS_THICKFRAME.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// GetWindowLongA / SetWindowLongA indexes.
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_HINSTANCE = -6;
// The owner of a top-level window: an owned window has no taskbar button.
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
// The slot is a 32-bit LONG, so a 64-bit pointer doesn't fit in it.
constexpr int GWL_USERDATA = -21;
// Not negative like the GWL_ indexes: in Win32 such an index is a byte offset into the window's
// extra storage, here past two 4-byte dialog fields.
constexpr int DWL_USER = 8;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
// One command at a time, not bits: 3 is SW_SHOWMAXIMIZED, not 1 and 2 together.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos.
constexpr HWND HWND_TOP = 0;
// The insertAfter values share the number space of real handles, so no window may be given 1,
// 0xFFFFFFFE or 0xFFFFFFFF.
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
constexpr HWND HWND_NOTOPMOST = static_cast<HWND>(-2);
constexpr HWND HWND_BROADCAST = 0xFFFF;
// The SWP_NO flags switch parts of the call off, so flags of 0 move, size and restack at once.
// SWP_NOSIZE | SWP_NOMOVE with HWND_TOPMOST changes only the stacking.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// GetWindow.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
// Next is one step down the Z order, towards the bottom; previous is one step up.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;

// GetSystemMetrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
// The same number under a second name, so a switch can't have a case for both.
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;

// Message boxes.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// The icon is a number in bits 4 to 7, not a set of flags: 0x30 is also MB_ICONERROR |
// MB_ICONQUESTION. Mask with 0xF0 and compare; MB_YESNO | MB_ICONWARNING is 0x34.
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Virtual keys used by the program.
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
// Key codes overlap character codes: 0x25 is also '%', and VK_DELETE is '.'. Compare them with the
// wParam of WM_KEYDOWN, never of WM_CHAR.
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F4 = 0x73;
constexpr WORD VK_F10 = 0x79;
constexpr WORD VK_APPS = 0x5D;

// Error codes.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
// The normal end of a file enumeration in Win32, not a fault.
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_OPEN_FAILED = 110;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_MORE_DATA = 234;

// Read it right after the call that failed, since a later call may replace the code.
DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace lumbra
