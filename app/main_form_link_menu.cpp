// The "&Link" submenu: which network link the traffic meter watches, made
// afresh each time the menu opens, and the choice kept in the settings.
#include <algorithm>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/main_form_builders.h"
#include "app/settings_key.h"
#include "platform/core/kernel/dialup_link.h"
#include "platform/core/vcl/registry.h"

namespace lumbra {

namespace {

// The "&Link" submenu: the dial-up program, the default route, then the
// machine's interfaces.
constexpr const char* kDialupLinkCaption = "Dial-up (pppd)";
constexpr const char* kAutoLinkCaption = "Automatic";

// An interface name as a menu caption: an ampersand stands for itself.
std::string linkCaption(const std::string& name) {
  std::string caption;
  for (char c : name) {
    if (c == '&') caption += '&';
    caption += c;
  }
  return caption;
}

}  // namespace

// Interfaces come and go, so the submenu is made when the menu opens.
void TForm1::popPopup(TObject* /*Sender*/) { FillLinkMenu(); }

void TForm1::FillLinkMenu() {
  while (Link1->Count() > 0) delete Link1->Items(0);
  const std::string current = SelectedDialupLink();
  auto add = [this, &current](const std::string& caption, const std::string& link) {
    TMenuItem* m = item(this, Link1, "", caption);
    m->SetChecked(link == current);
    m->OnClick = [this, link](TObject*) { LinkClick(link); };
  };
  add(kDialupLinkCaption, kDialupLinkProgram);
  add(kAutoLinkCaption, kDialupLinkAuto);
  std::vector<std::string> names = EnumNetworkLinks();
  // A chosen interface that isn't there now is still shown as the choice.
  const bool named = current != kDialupLinkProgram && current != kDialupLinkAuto;
  if (named && std::find(names.begin(), names.end(), current) == names.end()) names.push_back(current);
  if (!names.empty()) item(this, Link1, "", "-");
  for (const std::string& name : names) add(linkCaption(name), name);
}

void TForm1::LinkClick(const std::string& link) {
  SelectDialupLink(link);
  TRegistry reg;
  OpenSettingsKey(reg);
  reg.WriteString(kLinkValue, link);
}

}  // namespace lumbra
