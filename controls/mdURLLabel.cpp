/*
 * Keeps a label's caption, font and cursor in step with a stored address and a link-or-passive
 * choice. Address and prefix writes rebuild the inherited caption, while a type write copies one
 * of two private fonts into the inherited one. The registry answer taken in the constructor feeds
 * LinkMode, which font, cursor, click and accessible role all consult.
 */
#include "controls/mdURLLabel.h"

#include "platform/core/vcl/registry.h"
#include "platform/core/text.h"
#include "platform/core/user/shell_execute.h"
#include "platform/core/vcl/screen.h"

namespace lumbra {

namespace {

constexpr const char* kHttpPrefix = "http://";
// What a new label shows until its address is set.
constexpr const char* kPlaceholderPage = "www.example.com";

}  // namespace

// Goes through the type name first: if ".html" holds "htmlfile", the command is read from
// "\htmlfile\shell\open\command". A missing key at either step leaves the result empty.
std::string FindOpenCommand(const std::string& extension) {
  std::string result;
  TRegistry registry;
  registry.SetRootKey(HKEY_CLASSES_ROOT);
  if (!registry.OpenKey("\\" + extension, false)) return result;
  const std::string typeName = registry.ReadString("");
  const std::string commandKey =
      typeName.empty() ? "\\" + extension + "\\shell\\open\\command" : "\\" + typeName + "\\shell\\open\\command";
  if (registry.OpenKey(commandKey, false)) {
    std::string command = registry.ReadString("");
    if (!command.empty()) result = command;
  }
  return result;
}

// Order matters: ApplyLabelType reads browserFound_ and dereferences both fonts, and it overwrites
// Font(), so the copies are taken before it.
TmdURLLabel::TmdURLLabel(TComponent* owner) : TLabel(owner) {
  Screen()->SetCursors(crLinkHand, LoadCursorA(HInstance(), static_cast<WORD>(kLinkHandCursorId)));
  browserFound_ = !FindOpenCommand(".html").empty() && !FindOpenCommand(".htm").empty();
  linkFont_ = std::make_unique<TFont>();
  linkFont_->Assign(Font());
  linkFont_->SetColor(clBlue);
  linkFont_->SetStyle(linkFont_->Style() | fsUnderline);
  passiveFont_ = std::make_unique<TFont>();
  passiveFont_->Assign(Font());
  SetWebPage(kPlaceholderPage);
  ApplyLabelType();
  SetShowAccelChar(false);
}

TmdURLLabel::~TmdURLLabel() = default;

void TmdURLLabel::SetLinkFont(const TFont& font) { linkFont_->Assign(font); }

void TmdURLLabel::SetPassiveFont(const TFont& font) { passiveFont_->Assign(font); }

void TmdURLLabel::SetWebPage(const std::string& page) {
  webPage_ = page;
  UpdateCaption();
}

void TmdURLLabel::SetShowHTTP(bool show) {
  showHTTP_ = show;
  UpdateCaption();
}

void TmdURLLabel::SetLabelType(TmdLabelType type) {
  labelType_ = type;
  ApplyLabelType();
}

bool TmdURLLabel::LinkMode() const {
  return labelType_ == TmdLabelType::Link || (labelType_ == TmdLabelType::Auto && browserFound_);
}

void TmdURLLabel::UpdateCaption() { SetCaption(showHTTP_ ? kHttpPrefix + webPage_ : webPage_); }

void TmdURLLabel::ApplyLabelType() {
  const bool link = LinkMode();
  Font().Assign(link ? *linkFont_ : *passiveFont_);
  if (!Designing()) SetCursor(link ? crLinkHand : crDefault);
}

// LinkMode is read after the inherited click, so a handler that changes the type or address
// affects this same click.
void TmdURLLabel::Click() {
  TLabel::Click();
  if (LinkMode()) OpenWebPage();
}

// The prefix is added whatever ShowHTTP says and counts toward the limit: 255 less its 7
// characters leaves 248 for the address.
void TmdURLLabel::OpenWebPage() {
  const std::string target = CutText(kHttpPrefix + webPage_, kMaxOpenTargetLength);
  ShellExecuteA(0, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

DWORD TmdURLLabel::AccessibleRole() const {
  return ExplicitAccessibleRole().value_or(LinkMode() ? ROLE_SYSTEM_LINK : TLabel::AccessibleRole());
}

}  // namespace lumbra
