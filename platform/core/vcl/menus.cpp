/*
 * Keeps menu trees and turns a user's choice into a click by way of a posted message. Each item
 * takes a command number when it is made, and each popup menu a handle; shared tables lead from
 * these back to the objects. Showing a menu runs OnPopup, copies the visible items for the host
 * and posts the chosen number to a hidden window, whose procedure looks up the item and clicks it.
 * The menu has therefore closed before the click handler runs.
 */
#include "platform/core/vcl/menus.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/handle_counter.h"
#include "platform/core/platform.h"
#include "platform/core/reset.h"
#include "platform/core/user/shellapi.h"
#include "platform/core/user/windows.h"

namespace lumbra {

namespace {

constexpr HMENU kFirstMenuHandle = 0x0B000010;

// Command numbers name items while a menu is open and until its command
// arrives; the popup list window turns WM_COMMAND into the item's click.
struct MenuState {
  // Holds plain pointers: the item's constructor enters it and its destructor takes it out, so a
  // number found here belongs to a live item.
  std::unordered_map<UINT, TMenuItem*> commands;
  UINT next = 100;
  HWND window = 0;
  WNDPROC proc = 0;
  HandleCounter handles{kFirstMenuHandle};
  std::unordered_map<HMENU, TPopupMenu*> menus;
};

MenuState& menuState() {
  static MenuState m;
  return m;
}

HWND popupListWindow() {
  // Made on first use, and made again if the window has been destroyed in the meantime.
  if (!IsWindow(menuState().window)) {
    menuState().proc = MakeWindowProc([](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == WM_COMMAND) {
        // An item deleted between the choice and the arrival of its command is no longer in the
        // table, so the command is dropped.
        auto it = menuState().commands.find(LOWORD(w));
        if (it != menuState().commands.end() && it->second) it->second->Click();
        return 0;
      }
      return DefWindowProcA(h, msg, w, l);
    });
    menuState().window = CreateWindowExA(0, "TPUtilWindow", "", WS_POPUP, 0, 0, 0, 0, HostWindowKind::Hidden);
    SetWindowLongA(menuState().window, GWL_WNDPROC, menuState().proc);
  }
  return menuState().window;
}

void collect(const TMenuItem* item, std::vector<HostMenuItem>& out) {
  for (int i = 0; i < item->Count(); ++i) {
    const TMenuItem* child = item->Items(i);
    // A hidden item takes its whole submenu with it, as its children are not visited.
    if (!child->Visible()) continue;
    HostMenuItem h;
    h.caption = child->Caption();
    h.command = child->Command();
    h.checked = child->Checked();
    h.enabled = child->Enabled();
    h.isDefault = child->Default();
    collect(child, h.children);
    out.push_back(std::move(h));
  }
}

}  // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(menuState().next++) {
  menuState().commands[command_] = this;
}

TMenuItem::~TMenuItem() {
  menuState().commands.erase(command_);
  // Children outlive their parent, so they must not keep pointing at it; likewise the parent must
  // drop this item from its list.
  for (auto* child : items_) child->parent_ = nullptr;
  if (parent_) parent_->Remove(this);
}

void TMenuItem::Add(TMenuItem* item) {
  if (!item || item->parent_ == this) return;
  // An item has one parent at a time, so adding it elsewhere moves it.
  if (item->parent_) item->parent_->Remove(item);
  items_.push_back(item);
  item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
}

void TMenuItem::Click() {
  // Checked when the command arrives, so an item disabled after it was chosen does nothing.
  if (enabled_ && OnClick) OnClick(this);
}

TMenuItem* TMenuItem::FindCommand(UINT command) {
  if (command_ == command) return this;
  for (auto* child : items_)
    if (auto* found = child->FindCommand(command)) return found;
  return nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner)
    : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)), handle_(menuState().handles.Take()) {
  menuState().menus[handle_] = this;
}

TPopupMenu::~TPopupMenu() { menuState().menus.erase(handle_); }

std::vector<HostMenuItem> TPopupMenu::HostItems() const {
  std::vector<HostMenuItem> out;
  collect(items_.get(), out);
  return out;
}

void TPopupMenu::Popup(int x, int y) {
  // Runs before HostItems takes its copy, so the handler can still add, check or hide items for
  // this showing.
  if (OnPopup) OnPopup(this);
  HWND owner = popupListWindow();
  UINT chosen = CurrentPlatform().display->popupMenu(owner, HostItems(), x, y);
  // Zero means nothing was chosen. The number must also belong to this menu's own tree before it
  // is posted.
  if (chosen != 0 && items_->FindCommand(chosen)) PostMessageA(owner, WM_COMMAND, chosen, 0);
}

void TPopupMenu::PopupInto(NotifyIconMenu& menu) {
  if (OnPopup) OnPopup(this);
  menu.owner = popupListWindow();
  menu.items = HostItems();
}

std::optional<NotifyIconMenu> NotifyIconMenuOf(HWND window, UINT id) {
  if (!IsWindow(window)) return std::nullopt;
  // The window answers with a menu handle as the message result; only a handle of a registered
  // menu is turned into a pointer.
  const auto handle = static_cast<HMENU>(SendMessageA(window, WM_NOTIFYICONMENU, id, 0));
  auto it = menuState().menus.find(handle);
  if (handle == 0 || it == menuState().menus.end()) return std::nullopt;
  NotifyIconMenu menu;
  it->second->PopupInto(menu);
  return menu;
}

// Numbering starts afresh, and items and menus made earlier can no longer be found through the
// tables.
void ResetMenuState() { menuState() = MenuState{}; }

}  // namespace lumbra
