// The dial-up service as the program's choice of link makes it: pppd and
// its ppp interface by default, or a network interface standing in for it.
// Every operation goes to the reader of the chosen link; a handle the other
// reader gave out is simply unknown to it, so a link taken from the one
// before a change is lost at the next scan and the meter searches again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/dialup.h"
#include "platform/core/network_links.h"
#include "platform/linux/interface_link.h"
#include "platform/linux/ppp_dialup.h"

namespace lumbra::linuxp {

class LinkSwitch : public DialupSource, public NetworkLinks {
 public:
  LinkSwitch();
  LinkSwitch(std::unique_ptr<PppDialup> dialup, std::unique_ptr<InterfaceLink> interface);
  ~LinkSwitch() override;

  // NetworkLinks.
  std::vector<std::string> interfaces() override { return interface_->interfaces(); }
  void choose(const std::string& link) override;
  std::string chosen() const override { return chosen_; }

  // DialupSource, by the chosen reader.
  const char* programName() const override { return reader().programName(); }
  std::optional<std::vector<DialupProcess>> processSnapshot() override { return reader().processSnapshot(); }
  HANDLE openProcess(DWORD processId) override { return reader().openProcess(processId); }
  void closeProcess(HANDLE process) override;
  HANDLE statusLink(DWORD processId) override { return reader().statusLink(processId); }
  bool linkExists(HANDLE link) override { return reader().linkExists(link); }
  bool readStatus(HANDLE process, HANDLE link, BYTE* record) override {
    return reader().readStatus(process, link, record);
  }

 private:
  DialupSource& reader() const;

  std::unique_ptr<PppDialup> dialup_;
  std::unique_ptr<InterfaceLink> interface_;
  std::string chosen_ = kDialupLinkProgram;
};

}  // namespace lumbra::linuxp
