/*
 * Implements what controls share: geometry, inherited colour, font and hint settings, repainting,
 * alignment, hit testing and event dispatch. Positions are relative to the parent, and the parent
 * chain leads up to the form, which receives invalidated areas, focus requests and notice of
 * controls going away. A windowed control keeps the list of its children, lays out the aligned
 * ones and hands colour and font changes down to them. It paints them from back to front, and
 * ControlAtPos searches in the reverse order, so the control seen on top is the one hit.
 */
#include "platform/core/vcl/controls.h"

#include <algorithm>

#include "platform/core/user/windows.h"
#include "platform/core/vcl/control_accessible.h"
#include "platform/core/vcl/forms.h"

namespace lumbra {

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
  // Changes made directly on the font object come back through this handler, which is how a
  // control's own font setting ends the inheritance from its parent.
  font_->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
  // The event and the form's notice both find the form through the parent chain, so they must come
  // before RemoveControl cuts it. For a form being destroyed, ParentForm gives null here, since
  // the object is by now just a TControl.
  if (accessible_) NotifyAccessible(EVENT_OBJECT_DESTROY);
  if (auto* form = ParentForm()) form->ControlDestroyed(this);
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Invalidated once before the fields change and once after, so that both the old and the new
  // area are repainted.
  Invalidate();
  bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
  if (resized) Resized();
  // The parent puts an aligned control back in its strip. When the parent's own layout made this
  // call, its aligning_ flag stops the recursion.
  if (parent_ && align_ != TAlign::alNone) parent_->Realign();
}

POINT TControl::OriginInForm() const {
  POINT p{0, 0};
  // The loop stops at the topmost control without adding that one's position, so the result is
  // relative to the form: a button at (10, 5) in a panel at (20, 30) gives (30, 35).
  for (const TControl* c = this; c && c->parent_; c = c->parent_) {
    p.x += c->left_;
    p.y += c->top_;
  }
  return p;
}

POINT TControl::ClientToScreen(POINT p) const {
  POINT o = OriginInForm();
  p.x += o.x;
  p.y += o.y;
  if (auto* form = ParentForm()) {
    if (form->HandleAllocated()) {
      RECT wr;
      GetWindowRect(form->Handle(), &wr);
      // The client area's place within the frame.
      int frameX = (form->Width() - form->ClientWidth()) / 2;
      // The side border is taken to be as thick as the bottom one, and the rest of the height lies
      // above the client area. A form of 308 by 334 with a client area of 300 by 300 gives frameX
      // 4 and frameY 30.
      int frameY = form->Height() - form->ClientHeight() - frameX;
      p.x += wr.left + frameX;
      p.y += wr.top + frameY;
    }
  }
  return p;
}

void TControl::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  // Invalidate does nothing for a hidden control, so this call serves hiding and the one after the
  // assignment serves showing.
  Invalidate();
  visible_ = v;
  Invalidate();
  // Hidden controls take no strip, so the siblings have to be laid out again.
  if (parent_ && align_ != TAlign::alNone) parent_->Realign();
  NotifyAccessible(EVENT_OBJECT_STATECHANGE);
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Invalidate();
  NotifyAccessible(EVENT_OBJECT_STATECHANGE);
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void TControl::SetCaption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  CaptionChanged();
  // A text box's caption is its text, which a reader takes as its value.
  if (AccessibilityListening())
    NotifyAccessible(AccessibleRole() == ROLE_SYSTEM_TEXT ? EVENT_OBJECT_VALUECHANGE : EVENT_OBJECT_NAMECHANGE);
}

void TControl::SetHint(const std::string& h) {
  if (h == hint_) return;
  hint_ = h;
  NotifyAccessible(EVENT_OBJECT_DESCRIPTIONCHANGE);
}

void TControl::SetColor(TColor c) {
  // An equal colour still goes through while the colour is inherited, because setting it must end
  // the inheritance.
  if (c == color_ && !parentColor_) return;
  color_ = c;
  parentColor_ = false;
  Invalidate();
  if (litColor_) NotifyAccessible(EVENT_OBJECT_STATECHANGE);
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (auto* child : w->Controls()) child->ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
  // Turning this off keeps the colour last inherited.
  parentColor_ = v;
  if (v) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (parentColor_ && parent_) {
    color_ = parent_->Color();
    Invalidate();
  }
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  if (v) ParentFontChanged();
}

void TControl::FontChanged() {
  if (!changingFont_) parentFont_ = false;
  Invalidate();
}

void TControl::ParentFontChanged() {
  if (parentFont_ && parent_) {
    // Marks the change as the parent's, so that FontChanged leaves parentFont_ set.
    changingFont_ = true;
    font_->Assign(parent_->Font());
    changingFont_ = false;
  }
}

bool TControl::ShowHint() const {
  // Climbs to the nearest ancestor with a setting of its own; at the top of the chain the
  // control's own flag decides.
  if (parentShowHint_ && parent_) return parent_->ShowHint();
  return showHint_;
}

void TControl::SetShowHint(bool v) {
  showHint_ = v;
  parentShowHint_ = false;
}

void TControl::SetCursor(TCursor c) { cursor_ = c; }

void TControl::Invalidate() {
  if (!visible_) return;
  auto* form = ParentForm();
  if (!form) return;
  if (form == this) {
    form->InvalidateForm();
    return;
  }
  POINT o = OriginInForm();
  TRect r{o.x, o.y, o.x + width_, o.y + height_};
  form->InvalidateForm(&r);
}

LRESULT TControl::Perform(UINT msg, WPARAM w, LPARAM l) {
  TMessage m{msg, w, l, 0};
  // Runs the handler at once, without a queue. The result stays 0 unless WndProc sets it.
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_MOUSEENTER: MouseEnter(); break;
    case CM_MOUSELEAVE: MouseLeave(); break;
    default: break;
  }
}

void TControl::Paint(TCanvas& /*canvas*/) {}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseEnter() {}
void TControl::MouseLeave() {}

TCustomForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  // Null when the topmost control is not a form, for example in a panel that has not been placed
  // yet, so callers must test for it.
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// Clearing parent_ keeps a child that outlives this control from calling RemoveControl on it
// later.
TWinControl::~TWinControl() {
  // Children the form owns are destroyed by their owner; detach them here.
  for (auto* c : controls_) c->parent_ = nullptr;
  controls_.clear();
}

void TWinControl::InsertControl(TControl* c) {
  controls_.push_back(c);
  // Must be set before the calls below, which read the font, the colour and the form through it.
  c->parent_ = this;
  c->ParentFontChanged();
  c->ParentColorChanged();
  if (c->Align() != TAlign::alNone) Realign();
  c->Invalidate();
}

void TWinControl::RemoveControl(TControl* c) {
  auto it = std::find(controls_.begin(), controls_.end(), c);
  if (it == controls_.end()) return;
  // Done while the child is still linked, since its area on the form is found through the parent
  // chain.
  c->Invalidate();
  if (auto* form = ParentForm()) form->ControlDestroyed(c);
  controls_.erase(it);
  c->parent_ = nullptr;
  Realign();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // Compared before the base call overwrites the old size.
  bool resized = width != Width() || height != Height();
  TControl::SetBounds(left, top, width, height);
  if (resized) Realign();
}

void TWinControl::Realign() { alignControls(); }

void TWinControl::Loaded() {
  // Layout is refused while csLoading is set, and the base method clears that bit, so Realign has
  // to come after it.
  TControl::Loaded();
  Realign();
}

void TWinControl::alignControls() {
  // Placing a child makes it call Realign on this control again; the flag turns that call away.
  if (aligning_ || Loading()) return;
  aligning_ = true;
  TRect r = AlignRect();
  // Each kind in turn takes its strip of what is left; within a kind the
  // controls go in the order of their current position.
  auto place = [&](TAlign kind) {
    std::vector<TControl*> list;
    for (auto* c : controls_)
      if (c->Align() == kind && c->Visible()) list.push_back(c);
    std::stable_sort(list.begin(), list.end(), [kind](TControl* a, TControl* b) {
      switch (kind) {
        case TAlign::alTop: return a->Top() < b->Top();
        // The control with the lowest bottom edge goes first and ends up outermost. alRight does
        // the same with right edges, and equal positions keep their list order.
        case TAlign::alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
        case TAlign::alLeft: return a->Left() < b->Left();
        case TAlign::alRight: return a->Left() + a->Width() > b->Left() + b->Width();
        default: return false;
      }
    });
    for (auto* c : list) {
      switch (kind) {
        case TAlign::alTop:
          // The qualified call bypasses the TWinControl override, so realigning a windowed child
          // is left to the explicit call after the switch.
          c->TControl::SetBounds(r.left, r.top, r.width(), c->Height());
          r.top += c->Height();
          break;
        case TAlign::alBottom:
          c->TControl::SetBounds(r.left, r.bottom - c->Height(), r.width(), c->Height());
          r.bottom -= c->Height();
          break;
        case TAlign::alLeft:
          c->TControl::SetBounds(r.left, r.top, c->Width(), r.height());
          r.left += c->Width();
          break;
        case TAlign::alRight:
          c->TControl::SetBounds(r.right - c->Width(), r.top, c->Width(), r.height());
          r.right -= c->Width();
          break;
        // The remainder is not reduced here, so several alClient controls all get the same
        // rectangle.
        case TAlign::alClient: c->TControl::SetBounds(r.left, r.top, r.width(), r.height()); break;
        default: break;
      }
      if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
    }
  };
  // The order decides who gets the corners. In 300 by 200, a top control 30 high takes the full
  // width, a left one 50 wide then gets 50 by 170, and the client control gets 250 by 170.
  place(TAlign::alTop);
  place(TAlign::alBottom);
  place(TAlign::alLeft);
  place(TAlign::alRight);
  place(TAlign::alClient);
  aligning_ = false;
}

bool TWinControl::CanFocus() const { return Showing() && Enabled(); }

bool TWinControl::Focused() const {
  auto* form = ParentForm();
  return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  if (auto* form = ParentForm()) form->FocusControl(this);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::ParentFontChanged() {
  TControl::ParentFontChanged();
  // Passed on even if this control keeps its own font; a child that inherits copies from its
  // direct parent.
  for (auto* c : controls_) c->ParentFontChanged();
}

void TWinControl::ParentColorChanged() {
  TControl::ParentColorChanged();
  for (auto* c : controls_) c->ParentColorChanged();
}

void TWinControl::PaintTree(TCanvas& canvas, const TRect& clipInForm) {
  if (!Visible()) return;
  POINT o = OriginInForm();
  TRect mine{o.x, o.y, o.x + Width(), o.y + Height()};
  TRect clip{std::max(mine.left, clipInForm.left), std::max(mine.top, clipInForm.top),
             std::min(mine.right, clipInForm.right), std::min(mine.bottom, clipInForm.bottom)};
  // An empty intersection skips the whole subtree, since children are clipped to this area as
  // well.
  if (clip.width() <= 0 || clip.height() <= 0) return;
  // Children are clipped to this control's client area.
  TRect inner = AlignRect();
  TRect childClip{std::max(clip.left, o.x + inner.left), std::max(clip.top, o.y + inner.top),
                  std::min(clip.right, o.x + inner.right), std::min(clip.bottom, o.y + inner.bottom)};
  // As with WS_CLIPCHILDREN, nothing is painted under a child window: a part
  // lying wholly under one that paints all of itself is left to it (the
  // traffic graph's repaints skip the panel and the labels around it).
  bool underChild = false;
  // If the clip reaches outside the client area, this control must paint that part itself, so no
  // child can take over.
  if (childClip == clip) {
    for (auto* c : controls_) {
      if (!c->Visible() || !c->IsWinControl() || !static_cast<TWinControl*>(c)->Opaque()) continue;
      POINT co = c->OriginInForm();
      if (co.x <= clip.left && co.y <= clip.top && co.x + c->Width() >= clip.right &&
          co.y + c->Height() >= clip.bottom) {
        underChild = true;
        break;
      }
    }
  }
  if (!underChild) {
    // Origin, clip and font are set again before each Paint, because the canvas is shared by the
    // whole tree.
    canvas.SetOrigin(o.x, o.y);
    canvas.SetClipRect(clip);
    canvas.Font().Assign(Font());
    Paint(canvas);
  }
  // Pass 0 paints the graphic children and pass 1 the windowed ones above them. Under an opaque
  // child that covers the clip, pass 0 would be hidden and is skipped.
  for (int pass = underChild ? 1 : 0; pass < 2; ++pass) {
    for (auto* c : controls_) {
      if (!c->Visible() || c->IsWinControl() != (pass == 1)) continue;
      if (pass == 1) {
        static_cast<TWinControl*>(c)->PaintTree(canvas, childClip);
        continue;
      }
      POINT co = c->OriginInForm();
      // With a child clip of {0, 0, 100, 100}, a 30 by 10 child at (90, 20) is painted within {90,
      // 20, 100, 30}.
      TRect cr{std::max(childClip.left, co.x), std::max(childClip.top, co.y),
               std::min(childClip.right, co.x + c->Width()), std::min(childClip.bottom, co.y + c->Height())};
      if (cr.width() <= 0 || cr.height() <= 0) continue;
      canvas.SetOrigin(co.x, co.y);
      canvas.SetClipRect(cr);
      canvas.Font().Assign(c->Font());
      c->Paint(canvas);
    }
  }
}

TControl* TWinControl::ControlAtPos(int x, int y, bool allowDisabled) {
  // Windowed children lie above graphic ones; later ones above earlier ones.
  for (int pass = 1; pass >= 0; --pass) {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      TControl* c = *it;
      if (!c->Visible() || c->IsWinControl() != (pass == 1)) continue;
      // A skipped disabled child lets the search go on to whatever lies beneath it.
      if (!allowDisabled && !c->Enabled()) continue;
      if (!c->BoundsRect().contains(x, y)) continue;
      // The point is converted to the child's coordinates: (35, 40) over a panel at (20, 30)
      // becomes (15, 10). The panel returns itself if none of its children is hit, so the result
      // is not null.
      if (auto* w = dynamic_cast<TWinControl*>(c)) return w->ControlAtPos(x - c->Left(), y - c->Top(), allowDisabled);
      return c;
    }
  }
  return this;
}

// ---------------------------------------------------------------- 3-D frames

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  // As the class library draws it: each ring's right and bottom edges run one
  // pixel further than its rectangle's inner bounds.
  rect.bottom -= 1;
  rect.right -= 1;
  for (int i = 0; i < width; ++i) {
    canvas.Pen().SetColor(topColor);
    canvas.MoveTo(rect.left, rect.bottom);
    canvas.LineTo(rect.left, rect.top);
    canvas.LineTo(rect.right, rect.top);
    canvas.Pen().SetColor(bottomColor);
    canvas.LineTo(rect.right, rect.bottom);
    // A line leaves out its end pixel, so it runs to left - 1 to include the corner at left.
    canvas.LineTo(rect.left - 1, rect.bottom);
    rect.left += 1;
    rect.top += 1;
    rect.right -= 1;
    rect.bottom -= 1;
  }
  // Restores the exclusive edges, so that the caller gets the area inside the frame: {0, 0, 75,
  // 25} with width 1 becomes {1, 1, 74, 24}.
  rect.bottom += 1;
  rect.right += 1;
}

void DrawEdgeSunken(TCanvas& canvas, TRect& rect) {
  // The first call draws the outer ring and shrinks rect, so the second draws just inside it and
  // the caller's rectangle ends two pixels smaller on every side.
  Frame3D(canvas, rect, clBtnShadow, clBtnHighlight, 1);
  Frame3D(canvas, rect, cl3DDkShadow, cl3DLight, 1);
}

}  // namespace lumbra
