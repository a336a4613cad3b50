// Visual controls. Controls are drawn by our own code through the canvas and
// receive input from their form, which owns the only window-system window;
// this keeps the Windows 95 look and the Win32 input rules identical on
// screen and in tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/gdi/graphics.h"
#include "platform/core/user/accessible.h"
#include "platform/core/vcl/classes.h"
#include "platform/core/wintypes.h"

namespace lumbra {

class TWinControl;
class TPopupMenu;
class TCustomForm;
class TControlAccessible;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TShiftBit : std::uint32_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = std::uint32_t;

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crHandPoint = -21;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

// Control messages the class library sends to its controls.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return TRect{left_, top_, left_ + width_, top_ + height_}; }
  virtual TRect ClientRect() const { return TRect{0, 0, width_, height_}; }
  // Position of this control's origin in its form's client area.
  POINT OriginInForm() const;
  POINT ClientToScreen(POINT p) const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);
  // Shown on screen: visible itself and every parent visible.
  bool Showing() const;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& text);
  const std::string& Text() const { return caption_; }
  void SetText(const std::string& text) { SetCaption(text); }

  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TFont& Font() { return *font_; }
  const TFont& Font() const { return *font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& h);
  bool ShowHint() const;
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v) { parentShowHint_ = v; }

  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* m) { popupMenu_ = m; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // Requests a repaint of the control's area.
  void Invalidate();
  void Repaint() { Invalidate(); }
  void Refresh() { Invalidate(); }
  // Sends a message to the control's own handling.
  LRESULT Perform(UINT msg, WPARAM w, LPARAM l);
  virtual void WndProc(TMessage& message);

  // Paints the control with the canvas's origin at the control's top-left.
  virtual void Paint(TCanvas& canvas);
  virtual bool IsWinControl() const { return false; }
  // Painting of a transparent control leaves the parent's background.
  virtual bool Transparent() const { return false; }

  // Input, in the control's client coordinates.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseEnter();
  virtual void MouseLeave();

  TCustomForm* ParentForm() const;

  // What the control is to an assistive technology (control_accessible.cpp).
  virtual DWORD AccessibleRole() const;
  virtual std::string AccessibleName() const;
  virtual std::string AccessibleDescription() const { return hint_; }
  virtual std::string AccessibleValue() const { return {}; }
  virtual bool SetAccessibleValue(const std::string& /*value*/) { return false; }
  virtual DWORD AccessibleState() const;
  virtual std::string AccessibleAction() const;
  virtual bool DoAccessibleAction();
  // Set by the program where the class alone does not tell: a lamp, a
  // dialog, a bar named after what it shows.
  void SetAccessibleRole(DWORD role) { accessibleRole_ = role; }
  void SetAccessibleName(const std::string& name) { accessibleName_ = name; }
  // An indicator is lit while the control shows this colour.
  void SetAccessibleLitColor(TColor c) { litColor_ = c; }
  // Made on first use.
  AccessibleObject* Accessible();
  // Tells a listening assistive technology of a change (EVENT_OBJECT_*).
  void NotifyAccessible(DWORD event);

 protected:
  friend class TWinControl;
  friend class TCustomForm;
  // The role the program named, which the class's own gives way to.
  std::optional<DWORD> ExplicitAccessibleRole() const { return accessibleRole_; }
  virtual void FontChanged();
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  virtual void CaptionChanged() { Invalidate(); }
  virtual void Resized() {}
  // Whether a left button release inside the control counts as a click.
  bool clicking_ = false;

 private:
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  bool changingFont_ = false;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TPopupMenu* popupMenu_ = nullptr;
  TCursor cursor_ = crDefault;
  std::unique_ptr<TControlAccessible> accessible_;
  // Unset (the class decides) until the program names one.
  std::optional<DWORD> accessibleRole_;
  std::optional<std::string> accessibleName_;
  std::optional<TColor> litColor_;
};

class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  bool IsWinControl() const override { return true; }
  const std::vector<TControl*>& Controls() const { return controls_; }
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);

  // The area children are placed and aligned in, in client coordinates.
  virtual TRect AlignRect() const { return ClientRect(); }
  // Paints every pixel of its rectangle: what lies under it need not be
  // painted first.
  virtual bool Opaque() const { return false; }
  void Realign();
  void SetBounds(int left, int top, int width, int height) override;
  // Aligning waits while a stored form is read: the stored places decide
  // the order, and everything is aligned once when loading ends.
  void Loaded() override;

  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v) { tabStop_ = v; }
  virtual bool CanFocus() const;
  bool Focused() const;
  void SetFocus();

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyUp(WORD& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void FocusChanged(bool /*focused*/) { Invalidate(); }

  // Paints this control, then its graphic children, then its windowed
  // children (which lie above every graphic control of the same parent).
  void PaintTree(TCanvas& canvas, const TRect& clipInForm);
  // The visible, enabled control at a client point (this one if no child).
  TControl* ControlAtPos(int x, int y, bool allowDisabled = false);

 protected:
  void ParentFontChanged() override;
  void ParentColorChanged() override;
  void alignControls();

 private:
  std::vector<TControl*> controls_;
  bool tabStop_ = false;
  bool aligning_ = false;
};

// The DrawText flag of a text alignment.
inline UINT AlignmentFormat(TAlignment a) {
  switch (a) {
    case TAlignment::taRightJustify: return DT_RIGHT;
    case TAlignment::taCenter: return DT_CENTER;
    case TAlignment::taLeftJustify:
    default: return DT_LEFT;
  }
}

// Paints a Windows 95 3-D frame (Frame3D): top-left in the first colour,
// bottom-right in the second; shrinks the rectangle by `width`.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);
// Draws the two-pixel sunken edge of a client edge, the way DrawEdge does.
void DrawEdgeSunken(TCanvas& canvas, TRect& rect);

}  // namespace lumbra
