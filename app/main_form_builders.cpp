/*
 * Makes one control or menu item per call and returns it for the caller to keep or adjust further.
 * Owner and parent are separate arguments: the first goes to the constructor, the second decides
 * where the item appears.
 */
#include "app/main_form_builders.h"

namespace lumbra {

TPanel* panel(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h) {
  auto* p = new TPanel(owner);
  p->SetName(name);
  p->SetParent(parent);
  p->SetBounds(l, t, w, h);
  return p;
}

TLabel* label(TComponent* owner, TWinControl* parent, const char* name, int l, int t, const std::string& caption) {
  auto* lb = new TLabel(owner);
  lb->SetName(name);
  lb->SetParent(parent);
  // Just the position is set; the size is left to the label itself.
  lb->SetLeft(l);
  lb->SetTop(t);
  lb->SetCaption(caption);
  return lb;
}

TLabelEffect* textButton(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h,
                         const std::string& caption, const std::string& hint, int fontHeight, TColor color,
                         bool autoSize) {
  auto* lb = new TLabelEffect(owner);
  lb->SetName(name);
  lb->SetParent(parent);
  lb->SetBounds(l, t, w, h);
  lb->SetHint(hint);
  lb->SetAsButton(true);
  // Written in either case, so the result does not depend on the control's own default.
  lb->SetAutoSize(autoSize);
  lb->SetCaption(caption);
  lb->Font().SetHeight(fontHeight);
  lb->Font().SetColor(color);
  lb->SetTransparent(true);
  return lb;
}

TEdit* edit(TComponent* owner, TWinControl* parent, const char* name, int l, int t, int w, int h,
            const std::string& text) {
  auto* e = new TEdit(owner);
  e->SetName(name);
  e->SetParent(parent);
  e->SetBounds(l, t, w, h);
  e->SetCtl3D(false);
  e->SetText(text);
  return e;
}

TMenuItem* item(TComponent* owner, TMenuItem* parent, const char* name, const std::string& caption) {
  auto* m = new TMenuItem(owner);
  m->SetName(name);
  m->SetCaption(caption);
  // The parent is used unchecked and must not be null; items appear in the order they are added.
  parent->Add(m);
  return m;
}

}  // namespace lumbra
