// A network interface standing in for the dial-up program and its link, so
// that the traffic meter can watch the link the machine really uses:
//   the program  present while /sys/class/net/<if> exists; its process id
//                is the interface's index;
//   the link     there while the interface is up with carrier (operstate
//                "up", or "unknown" with carrier, as tunnels report it); a
//                link is one interface index, so an interface made again is
//                a new program;
//   counters     statistics/rx_bytes and tx_bytes, low 32 bits, wrapping
//                as the dial-up record's did;
//   line speed   `speed` in Mbit/s as bit/s, taken at the first read of a
//                link, and no more than the fastest line the traffic graph
//                can draw (80,000 bit/s: its samples hold under 10,000 sent
//                bytes a tick), so that everyday traffic shows; 0 (unknown)
//                where the driver tells none.
// The interface is a name, or whichever carries the default route
// (DefaultRoute), looked up at every scan and at every look at a link.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/dialup.h"
#include "platform/linux/default_route.h"
#include "platform/linux/dialup_handles.h"
#include "platform/linux/kept_file.h"

namespace lumbra::linuxp {

class InterfaceLink : public DialupSource {
 public:
  // The default route is read under `procRoot`, its changes listened for
  // when `watchRoutes`; both only once kDialupLinkAuto is watched.
  InterfaceLink(std::string sysRoot, std::string procRoot, bool watchRoutes);
  ~InterfaceLink() override;
  InterfaceLink(const InterfaceLink&) = delete;
  InterfaceLink& operator=(const InterfaceLink&) = delete;

  // An interface name, or kDialupLinkAuto for the default route's.
  void watch(const std::string& link);

  const char* programName() const override { return program_.c_str(); }
  std::optional<std::vector<DialupProcess>> processSnapshot() override;
  HANDLE openProcess(DWORD processId) override;
  void closeProcess(HANDLE process) override;
  HANDLE statusLink(DWORD processId) override;
  bool linkExists(HANDLE link) override;
  bool readStatus(HANDLE process, HANDLE link, BYTE* record) override;

  // The machine's interfaces by name, without loopback.
  std::vector<std::string> interfaces() const;

  // A `speed` file's text (Mbit/s) as the record's bit/s, at most the
  // fastest the graph draws; 0 when unknown.
  static DWORD SpeedFromText(std::string_view text);

 private:
  // One interface as last looked at: its name, index and the files read
  // at every tick, kept open while the index stays the same (the index is
  // read afresh: an interface made again under the name is another one).
  struct Watched {
    explicit Watched(const std::string& dir);
    std::string name;
    std::optional<DWORD> index;
    KeptFile operstate, carrier, received, sent, speed;
  };
  struct Link {
    std::string name;
    DWORD processId = 0;         // the interface's index
    std::optional<DWORD> speed;  // found at the first read
  };

  // The interface meant now: the name watched, or the default route's.
  std::string current();
  Watched& files(const std::string& name);
  std::optional<DWORD> indexOf(const std::string& name);
  bool carrying(const std::string& name);
  bool alive(const Link& link);

  std::string sys_, proc_;
  bool watchRoutes_;
  std::unique_ptr<DefaultRoute> route_;
  std::string link_;
  std::string program_;  // lowered name of the interface of the last snapshot
  std::unique_ptr<Watched> watched_;
  DialupHandles<Link> handles_;
};

}  // namespace lumbra::linuxp
