// TmdURLLabel: a label that shows a web address and opens it with the
// shell's "open" action when clicked. The caption comes only from WebPage
// and ShowHTTP, the shown font only from LinkFont or PassiveFont; LabelType
// decides between the link look (LinkFont, the hand cursor, a click opens
// the address) and the passive look (PassiveFont, the default cursor).
// Auto is a link only when the registry names an open command for both
// ".html" and ".htm", looked up once when the label is created.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/vcl/stdctrls.h"

namespace lumbra {

enum class TmdLabelType : std::uint8_t { Auto = 0, Passive = 1, Link = 2 };

// The hand cursor's resource identifier and its number in the screen's
// cursor table.
constexpr int kLinkHandCursorId = 8888;
constexpr TCursor crLinkHand = 8888;

// The most characters of a target the shell is given.
constexpr std::size_t kMaxOpenTargetLength = 255;

// The open command HKEY_CLASSES_ROOT names for a file extension (".html"):
// the command of the type the extension names, or, when it names none, the
// extension's own; empty when there is none. A default value of another
// type than text raises ERegistryException.
std::string FindOpenCommand(const std::string& extension);

class TmdURLLabel : public TLabel {
 public:
  explicit TmdURLLabel(TComponent* owner);
  ~TmdURLLabel() override;

  // The label keeps its own font objects: a write copies the attributes and
  // takes effect on screen at the next LabelType write.
  const TFont& LinkFont() const { return *linkFont_; }
  TFont& LinkFont() { return *linkFont_; }
  void SetLinkFont(const TFont& font);
  const TFont& PassiveFont() const { return *passiveFont_; }
  TFont& PassiveFont() { return *passiveFont_; }
  void SetPassiveFont(const TFont& font);

  // The address without a scheme.
  const std::string& WebPage() const { return webPage_; }
  void SetWebPage(const std::string& page);
  // The caption shows "http://" before the address.
  bool ShowHTTP() const { return showHTTP_; }
  void SetShowHTTP(bool show);
  // Every write applies the look again, the same value too.
  TmdLabelType LabelType() const { return labelType_; }
  void SetLabelType(TmdLabelType type);

  // Found once at creation.
  bool BrowserFound() const { return browserFound_; }
  bool LinkMode() const;

  // OnClick first; then, in link mode, the address is opened.
  void Click() override;
  // In link mode a link, whose action opens it as a click does.
  DWORD AccessibleRole() const override;

 protected:
  void UpdateCaption();
  void ApplyLabelType();
  void OpenWebPage();

 private:
  // The caption follows WebPage alone.
  using TLabel::SetCaption;
  using TLabel::SetText;

  std::unique_ptr<TFont> linkFont_;
  std::unique_ptr<TFont> passiveFont_;
  std::string webPage_;
  bool showHTTP_ = false;
  TmdLabelType labelType_ = TmdLabelType::Auto;
  bool browserFound_ = false;
};

}  // namespace lumbra
