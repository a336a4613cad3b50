#include "platform/core/vcl/form.h"

#include "platform/core/platform.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/application.h"
#include "platform/core/vcl/menus.h"
#include "platform/core/vcl/screen.h"

namespace lumbra {

// The form's input: the window system's mouse and key messages, handed to
// the control under the mouse or the one with the focus.

namespace {

// The button of a press, double click or release message.
TMouseButton mouseButtonOf(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: return TMouseButton::mbLeft;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP: return TMouseButton::mbRight;
    default: return TMouseButton::mbMiddle;
  }
}

TShiftState mouseShift(WPARAM w) {
  TShiftState s = 0;
  if (w & MK_SHIFT) s |= ssShift;
  if (w & MK_CONTROL) s |= ssCtrl;
  if (w & MK_LBUTTON) s |= ssLeft;
  if (w & MK_RBUTTON) s |= ssRight;
  if (w & MK_MBUTTON) s |= ssMiddle;
  return s;
}

// WM_CONTEXTMENU's point when a key, not the mouse, asked for the menu.
constexpr LPARAM kNoMousePosition = -1;

}  // namespace

void TCustomForm::updateMouseControl(TControl* c) {
  if (c == mouseControl_) return;
  TControl* old = mouseControl_;
  mouseControl_ = c;
  if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (c) c->Perform(CM_MOUSEENTER, 0, 0);
}

void TCustomForm::contextPopup(TControl* c, int x, int y) {
  for (TControl* p = c; p; p = p->Parent()) {
    TPopupMenu* menu = p->PopupMenu();
    if (menu && menu->AutoPopup()) {
      POINT screen = c->ClientToScreen(POINT{x, y});
      menu->SetPopupComponent(p);
      menu->Popup(screen.x, screen.y);
      return;
    }
  }
}

void TCustomForm::keyboardContextPopup(LPARAM l) {
  TControl* focused = activeControl_ ? static_cast<TControl*>(activeControl_) : this;
  if (l == kNoMousePosition) {
    // At the window's top-left corner, with the focused control's menu.
    POINT origin = focused->OriginInForm();
    contextPopup(focused, -origin.x, -origin.y);
    return;
  }
  POINT at = focused->ClientToScreen(POINT{0, 0});
  contextPopup(focused, GET_X_LPARAM(l) - at.x, GET_Y_LPARAM(l) - at.y);
}

void TCustomForm::dispatchMouse(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_MOUSELEAVE) {
    updateMouseControl(nullptr);
    if (ApplicationIfAny()) ApplicationIfAny()->CancelHint();
    return;
  }
  int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
  TControl* target = captureControl_ ? captureControl_ : ControlAtPos(x, y);
  if (!target) return;
  POINT o = target->OriginInForm();
  int cx = x - o.x, cy = y - o.y;
  TShiftState shift = mouseShift(w);
  switch (msg) {
    case WM_MOUSEMOVE: {
      TControl* under = captureControl_ ? (captureControl_->BoundsRect().contains(x - o.x + captureControl_->Left(),
                                                                                  y - o.y + captureControl_->Top())
                                               ? captureControl_
                                               : nullptr)
                                        : target;
      updateMouseControl(under ? under : target);
      TCursor cur = crDefault;
      for (TControl* p = target; p; p = p->Parent())
        if (p->Cursor() != crDefault) {
          cur = p->Cursor();
          break;
        }
      SetWindowCursor(handle_, Screen()->Cursors(cur));
      target->MouseMove(shift, cx, cy);
      if (ApplicationIfAny()) ApplicationIfAny()->HintMouseMessage(target, target->ClientToScreen(POINT{cx, cy}));
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      if (ApplicationIfAny()) ApplicationIfAny()->CancelHint();
      captureControl_ = target;
      if (msg == WM_LBUTTONDOWN) {
        for (TControl* p = target; p; p = p->Parent()) {
          auto* wc = dynamic_cast<TWinControl*>(p);
          if (wc && wc != this && wc->TabStop() && wc->CanFocus()) {
            FocusControl(wc);
            break;
          }
        }
      }
      TMouseButton b = mouseButtonOf(msg);
      // The press arms the click whatever the control's own handler does.
      if (b == TMouseButton::mbLeft) target->clicking_ = true;
      target->MouseDown(b, shift, cx, cy);
      break;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      captureControl_ = target;
      TMouseButton b = mouseButtonOf(msg);
      target->MouseDown(b, shift | ssDouble, cx, cy);
      // A double click is no click: the release that follows clicks nothing.
      target->clicking_ = false;
      if (b == TMouseButton::mbLeft) target->DblClick();
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      captureControl_ = nullptr;
      TMouseButton b = mouseButtonOf(msg);
      bool inside = cx >= 0 && cy >= 0 && cx < target->Width() && cy < target->Height();
      bool click = b == TMouseButton::mbLeft && target->clicking_ && inside;
      target->clicking_ = false;
      // The click comes first, as the class library's release does: a
      // handler sees the control still in its pressed look.
      if (click) target->Click();
      target->MouseUp(b, shift, cx, cy);
      if (b == TMouseButton::mbRight && inside) contextPopup(target, cx, cy);
      break;
    }
    default: break;
  }
}

void TCustomForm::dispatchKey(UINT msg, WPARAM w, LPARAM l) {
  TShiftState shift = static_cast<TShiftState>(l);
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
    WORD key = static_cast<WORD>(w);
    bool contextKey = key == VK_APPS || (key == VK_F10 && (shift & ssShift));
    // A key pressed meanwhile (Shift's repeat aside) takes the request back.
    if (contextKey)
      contextKey_ = key;
    else if (key != VK_SHIFT)
      contextKey_ = 0;
    if (keyPreview_) KeyDown(key, shift);
    if (key != 0 && activeControl_ && activeControl_ != this) activeControl_->KeyDown(key, shift);
    if (key == VK_TAB) {
      // Move the focus to the next control that takes it, in creation order.
      std::vector<TWinControl*> order;
      std::function<void(TWinControl*)> walk = [&](TWinControl* p) {
        for (auto* c : p->Controls())
          if (auto* wc = dynamic_cast<TWinControl*>(c)) {
            if (wc->TabStop() && wc->CanFocus()) order.push_back(wc);
            walk(wc);
          }
      };
      walk(this);
      if (!order.empty()) {
        auto it = std::find(order.begin(), order.end(), activeControl_);
        if (shift & ssShift)
          FocusControl(it == order.end() || it == order.begin() ? order.back() : *(it - 1));
        else
          FocusControl(it == order.end() || it + 1 == order.end() ? order.front() : *(it + 1));
      }
    }
    if (msg == WM_SYSKEYDOWN && key == VK_F4 && (shift & ssAlt)) SendMessageA(handle_, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (msg == WM_KEYUP || msg == WM_SYSKEYUP) {
    WORD key = static_cast<WORD>(w);
    if (keyPreview_) KeyUp(key, shift);
    if (key != 0 && activeControl_ && activeControl_ != this) activeControl_->KeyUp(key, shift);
    // The context-menu keys ask for the menu, without a mouse position,
    // when they are let go: Shift may already be up by then.
    if (key != 0 && key == contextKey_) {
      contextKey_ = 0;
      SendMessageA(handle_, WM_CONTEXTMENU, handle_, kNoMousePosition);
    }
  } else if (msg == WM_CHAR) {
    char ch = static_cast<char>(w);
    if (keyPreview_) KeyPress(ch);
    if (ch != 0 && activeControl_ && activeControl_ != this) activeControl_->KeyPress(ch);
  }
}

}  // namespace lumbra
