/*
 * Answers an assistive technology's questions about a control: role, name, state, value, action,
 * place and children. TControlAccessible holds a reference to one control and passes most
 * questions to that control's methods, so a class changes its answers by overriding those. The
 * object is made on first request, and NotifyAccessible uses its existence to decide whether an
 * event is worth raising. Controls whose role is ROLE_NONE are left out of the tree.
 */
#include "platform/core/vcl/control_accessible.h"

#include <algorithm>

#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/gauges.h"
#include "platform/core/vcl/stdctrls.h"

namespace lumbra {

namespace {

// The children that are objects of their own, in their parent's order.
std::vector<TControl*> accessibleChildren(const TControl& c) {
  // Hidden children stay in the list and are reported as invisible through their state. The list
  // is built anew on each call, so an index holds only until the children or their roles change.
  std::vector<TControl*> out;
  if (const auto* w = dynamic_cast<const TWinControl*>(&c))
    for (TControl* child : w->Controls())
      if (child->AccessibleRole() != ROLE_NONE) out.push_back(child);
  return out;
}

// A disabled ancestor makes the whole branch unavailable, so the walk goes up to the root.
bool enabledInChain(const TControl& c) {
  for (const TControl* p = &c; p; p = p->Parent())
    if (!p->Enabled()) return false;
  return true;
}

// Inside its form's client area: a control the narrow window cuts away is
// not on screen.
bool onScreen(const TControl& c) {
  const TCustomForm* form = c.ParentForm();
  if (!form || form == &c) return true;
  POINT o = c.OriginInForm();
  TRect client = form->ClientRect();
  // Edges are half-open: in a client area 300 wide, a control at x = 300 is off screen, while one
  // at 299 still shows a column. A control without width or height counts as off screen.
  return o.x < client.right && o.y < client.bottom && o.x + c.Width() > client.left && o.y + c.Height() > client.top &&
         c.Width() > 0 && c.Height() > 0;
}

}  // namespace

std::string TextWithoutAccelerators(const std::string& caption) {
  std::string out;
  // "Save && &Exit" becomes "Save & Exit": the pair yields one ampersand and skips its second
  // character, and the single one is dropped. A lone ampersand at the end is dropped too.
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// ---------------------------------------------------------------- TControl

DWORD TControl::AccessibleRole() const {
  if (accessibleRole_) return *accessibleRole_;
  // A graphic control has no role by default and so stays out of the tree until it is given one.
  return IsWinControl() ? ROLE_SYSTEM_GROUPING : ROLE_NONE;
}

std::string TControl::AccessibleName() const {
  if (accessibleName_) return *accessibleName_;
  return TextWithoutAccelerators(Caption());
}

DWORD TControl::AccessibleState() const {
  DWORD s = 0;
  if (!Showing()) s |= STATE_SYSTEM_INVISIBLE;
  if (!onScreen(*this)) s |= STATE_SYSTEM_OFFSCREEN;
  if (!enabledInChain(*this)) s |= STATE_SYSTEM_UNAVAILABLE;
  // The checked state is derived from the colour, which is why SetColor raises a state change for
  // a control with a lit colour.
  if (litColor_ && Color() == *litColor_) s |= STATE_SYSTEM_CHECKED;
  // Focus is reported just for tab stops, so an active control without one shows neither focus
  // bit.
  if (const auto* w = dynamic_cast<const TWinControl*>(this); w && w->TabStop()) {
    s |= STATE_SYSTEM_FOCUSABLE;
    if (w->Focused()) s |= STATE_SYSTEM_FOCUSED;
  }
  return s;
}

std::string TControl::AccessibleAction() const {
  switch (AccessibleRole()) {
    case ROLE_SYSTEM_PUSHBUTTON: return "Press";
    case ROLE_SYSTEM_LINK: return "Jump";
    // Whatever a click does something on can be pressed (the about
    // window's surface closes it).
    default: return OnClick ? "Press" : std::string();
  }
}

bool TControl::DoAccessibleAction() {
  // The action must be non-empty, and the control visible and enabled through all its parents.
  // True means that Click was called, not that a handler did anything.
  if (AccessibleAction().empty() || !Showing() || !enabledInChain(*this)) return false;
  Click();
  return true;
}

AccessibleObject* TControl::Accessible() {
  if (!accessible_) accessible_ = std::make_unique<TControlAccessible>(*this);
  return accessible_.get();
}

void TControl::NotifyAccessible(DWORD event) {
  if (!AccessibilityListening()) return;
  // Nothing was ever asked of a control without an object, except its
  // parent's children, which are read again on the parent's events; the
  // focus is news even of an object nobody has read yet.
  if (!accessible_ && event != EVENT_OBJECT_FOCUS) return;
  // A focus event can get here before the object exists, so it is created before its pointer is
  // passed on.
  Accessible();
  TCustomForm* form = ParentForm();
  NotifyWinEvent(event, form && form->HandleAllocated() ? form->Handle() : 0, accessible_.get());
}

// ---------------------------------------------------------------- the classes

DWORD TLabel::AccessibleRole() const { return ExplicitAccessibleRole().value_or(ROLE_SYSTEM_STATICTEXT); }

std::string TLabel::AccessibleName() const {
  // Without accelerators an ampersand is ordinary text and is kept, so just the surrounding blanks
  // are trimmed.
  if (ShowAccelChar()) return TControl::AccessibleName();
  std::string text = Caption();
  auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

DWORD TButton::AccessibleRole() const { return ExplicitAccessibleRole().value_or(ROLE_SYSTEM_PUSHBUTTON); }

DWORD TEdit::AccessibleRole() const { return ExplicitAccessibleRole().value_or(ROLE_SYSTEM_TEXT); }
// The text is already reported as the value, so the hint serves as the name.
std::string TEdit::AccessibleName() const { return Hint(); }
std::string TEdit::AccessibleValue() const { return Text(); }

bool TEdit::SetAccessibleValue(const std::string& value) {
  if (ReadOnly() || !Enabled()) return false;
  SetText(value);
  return true;
}

DWORD TEdit::AccessibleState() const {
  DWORD s = TWinControl::AccessibleState();
  if (ReadOnly()) s |= STATE_SYSTEM_READONLY;
  return s;
}

DWORD TGauge::AccessibleRole() const { return ExplicitAccessibleRole().value_or(ROLE_SYSTEM_PROGRESSBAR); }
std::string TGauge::AccessibleValue() const { return std::to_string(PercentDone()); }

DWORD TCustomForm::AccessibleRole() const { return ExplicitAccessibleRole().value_or(ROLE_SYSTEM_WINDOW); }

// ---------------------------------------------------------------- the object

DWORD TControlAccessible::Role() const { return control_.AccessibleRole(); }
std::string TControlAccessible::Name() const { return control_.AccessibleName(); }
std::string TControlAccessible::Description() const { return control_.AccessibleDescription(); }
std::string TControlAccessible::Value() const { return control_.AccessibleValue(); }
bool TControlAccessible::SetValue(const std::string& value) { return control_.SetAccessibleValue(value); }
DWORD TControlAccessible::State() const { return control_.AccessibleState(); }
std::string TControlAccessible::DefaultAction() const { return control_.AccessibleAction(); }
bool TControlAccessible::DoDefaultAction() { return control_.DoAccessibleAction(); }

// Places are given in the form's client coordinates, so the form itself starts at 0, 0.
RECT TControlAccessible::Location() const {
  if (dynamic_cast<const TCustomForm*>(&control_))
    return RECT{0, 0, control_.ClientRect().right, control_.ClientRect().bottom};
  POINT o = control_.OriginInForm();
  return RECT{o.x, o.y, o.x + control_.Width(), o.y + control_.Height()};
}

AccessibleObject* TControlAccessible::Parent() const {
  // The parent's object is created here if need be; a control without a parent ends the chain with
  // null.
  return control_.Parent() ? control_.Parent()->Accessible() : nullptr;
}

int TControlAccessible::ChildCount() const { return static_cast<int>(accessibleChildren(control_).size()); }

AccessibleObject* TControlAccessible::Child(int index) const {
  // The index counts the filtered children, the same list that ChildCount measures, and not
  // positions in Controls().
  auto children = accessibleChildren(control_);
  if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
  return children[index]->Accessible();
}

}  // namespace lumbra
