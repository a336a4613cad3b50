// Popup menus with check marks and submenus. The window system shows the
// menu modally (timers keep running); the chosen item's click arrives
// afterwards as a posted command, as on Windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <optional>

#include "platform/core/providers.h"
#include "platform/core/vcl/classes.h"

namespace lumbra {

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c) { caption_ = c; }
  bool Checked() const { return checked_; }
  void SetChecked(bool v) { checked_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  bool Default() const { return default_; }
  void SetDefault(bool v) { default_ = v; }
  bool IsLine() const { return caption_ == "-"; }
  UINT Command() const { return command_; }

  // Submenu items, in order. The parent does not own them (the form does).
  void Add(TMenuItem* item);
  void Remove(TMenuItem* item);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  TMenuItem* Parent() const { return parent_; }

  TNotifyEvent OnClick;
  virtual void Click();

  // The item by command number within this tree.
  TMenuItem* FindCommand(UINT command);

 private:
  std::string caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool default_ = false;
  UINT command_;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
};

// A menu as a notification-area host that shows it itself gets it.
struct NotifyIconMenu {
  HWND owner = 0;  // where the chosen item's command is posted (WM_COMMAND)
  std::vector<HostMenuItem> items;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  // The root item; its children are the menu's top level.
  TMenuItem* Items() { return items_.get(); }
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* c) { popupComponent_ = c; }
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool v) { autoPopup_ = v; }
  TNotifyEvent OnPopup;

  // Shows the menu at a screen point and returns when it has closed. The
  // chosen item's OnClick runs when the posted command is served.
  virtual void Popup(int x, int y);

  // The same for a notification-area host that shows the menu itself: it
  // gets the items, and the chosen item's OnClick runs when the command it
  // posts to `owner` is served. Nothing is shown here, nothing is waited for.
  void PopupInto(NotifyIconMenu& menu);
  HMENU Handle() const { return handle_; }

  // What the window system is given to show.
  std::vector<HostMenuItem> HostItems() const;

 private:
  std::unique_ptr<TMenuItem> items_;
  TComponent* popupComponent_ = nullptr;
  bool autoPopup_ = true;
  HMENU handle_;
};

// The menu of the notification-area icon (window, id), asked of the icon's
// window (WM_NOTIFYICONMENU) and given as its OnPopup leaves it; none when
// the window has no menu to give.
std::optional<NotifyIconMenu> NotifyIconMenuOf(HWND window, UINT id);

}  // namespace lumbra
