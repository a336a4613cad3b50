// Accessible objects: what a window and the controls drawn inside it are to
// an assistive technology (a screen reader), in IAccessible's shape, and the
// events that tell it of a change (NotifyWinEvent). Nothing is made or sent
// while no assistive technology listens.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

namespace lumbra {

// Roles (ROLE_SYSTEM_*).
constexpr DWORD ROLE_SYSTEM_WINDOW = 0x09;
constexpr DWORD ROLE_SYSTEM_CLIENT = 0x0A;
constexpr DWORD ROLE_SYSTEM_DIALOG = 0x12;
constexpr DWORD ROLE_SYSTEM_GROUPING = 0x14;
constexpr DWORD ROLE_SYSTEM_LINK = 0x1E;
constexpr DWORD ROLE_SYSTEM_INDICATOR = 0x27;
constexpr DWORD ROLE_SYSTEM_GRAPHIC = 0x28;
constexpr DWORD ROLE_SYSTEM_STATICTEXT = 0x29;
constexpr DWORD ROLE_SYSTEM_TEXT = 0x2A;
constexpr DWORD ROLE_SYSTEM_PUSHBUTTON = 0x2B;
constexpr DWORD ROLE_SYSTEM_PROGRESSBAR = 0x30;
// Not an object of its own: left out of its parent's children.
constexpr DWORD ROLE_NONE = 0;

// States (STATE_SYSTEM_*).
constexpr DWORD STATE_SYSTEM_UNAVAILABLE = 0x1;
constexpr DWORD STATE_SYSTEM_FOCUSED = 0x4;
constexpr DWORD STATE_SYSTEM_CHECKED = 0x10;
constexpr DWORD STATE_SYSTEM_READONLY = 0x40;
constexpr DWORD STATE_SYSTEM_INVISIBLE = 0x8000;
constexpr DWORD STATE_SYSTEM_OFFSCREEN = 0x10000;
constexpr DWORD STATE_SYSTEM_FOCUSABLE = 0x100000;

// Events (EVENT_OBJECT_*).
constexpr DWORD EVENT_OBJECT_DESTROY = 0x8001;
constexpr DWORD EVENT_OBJECT_REORDER = 0x8004;
constexpr DWORD EVENT_OBJECT_FOCUS = 0x8005;
constexpr DWORD EVENT_OBJECT_STATECHANGE = 0x800A;
constexpr DWORD EVENT_OBJECT_NAMECHANGE = 0x800C;
constexpr DWORD EVENT_OBJECT_DESCRIPTIONCHANGE = 0x800D;
constexpr DWORD EVENT_OBJECT_VALUECHANGE = 0x800E;

class AccessibleObject {
 public:
  virtual ~AccessibleObject() = default;
  virtual DWORD Role() const = 0;
  virtual std::string Name() const = 0;
  virtual std::string Description() const = 0;
  // A text box's text; a progress bar's percentage, in digits.
  virtual std::string Value() const = 0;
  // What a user may type into it; false when it takes no text.
  virtual bool SetValue(const std::string& value) = 0;
  virtual DWORD State() const = 0;
  // The default action's name ("Press", "Jump"), empty when there is none.
  virtual std::string DefaultAction() const = 0;
  // Does what a click does; false when there is no action.
  virtual bool DoDefaultAction() = 0;
  // In the window's client coordinates.
  virtual RECT Location() const = 0;
  virtual AccessibleObject* Parent() const = 0;
  virtual int ChildCount() const = 0;
  virtual AccessibleObject* Child(int index) const = 0;
};

// The object of a window's client area (what WM_GETOBJECT answers), given
// by whoever draws the window; null for none.
void SetWindowAccessible(HWND h, AccessibleObject* object);
AccessibleObject* WindowAccessible(HWND h);

// Whether an assistive technology listens (IsWinEventHookInstalled): the
// display host says so as it comes and goes.
bool AccessibilityListening();
void SetAccessibilityListening(bool listening);
// Hands the event to the display host, if anyone listens.
void NotifyWinEvent(DWORD event, HWND h, AccessibleObject* object);

}  // namespace lumbra
