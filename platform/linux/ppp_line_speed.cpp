// The line speed of a pppd link (ppp_dialup.h): the serial line pppd holds
// open, else a rate named on its command line.
#include "platform/linux/ppp_dialup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/linux/proc_entries.h"
#include "platform/linux/proc_text.h"
#include "platform/linux/process_program.h"

namespace lumbra::linuxp {

namespace {

// Turns a termios speed code into a rate. The codes aren't the rates themselves (B9600 is 13 on
// Linux), so they have to be looked up.
DWORD baudOf(speed_t s) {
  // Rates above 38400 aren't in POSIX, so each has its own guard and a system without one just
  // gets a shorter table.
  static const std::pair<speed_t, DWORD> table[] = {
      {B50, 50},           {B75, 75},     {B110, 110},   {B134, 134},     {B150, 150},
      {B200, 200},         {B300, 300},   {B600, 600},   {B1200, 1200},   {B1800, 1800},
      {B2400, 2400},       {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
#ifdef B57600
      {B57600, 57600},
#endif
#ifdef B115200
      {B115200, 115200},
#endif
#ifdef B230400
      {B230400, 230400},
#endif
#ifdef B460800
      {B460800, 460800},
#endif
#ifdef B500000
      {B500000, 500000},
#endif
#ifdef B576000
      {B576000, 576000},
#endif
#ifdef B921600
      {B921600, 921600},
#endif
#ifdef B1000000
      {B1000000, 1000000},
#endif
#ifdef B1152000
      {B1152000, 1152000},
#endif
#ifdef B1500000
      {B1500000, 1500000},
#endif
#ifdef B2000000
      {B2000000, 2000000},
#endif
#ifdef B2500000
      {B2500000, 2500000},
#endif
#ifdef B3000000
      {B3000000, 3000000},
#endif
#ifdef B3500000
      {B3500000, 3500000},
#endif
#ifdef B4000000
      {B4000000, 4000000},
#endif
  };
  for (auto& [code, rate] : table)
    if (code == s) return rate;
  // B0, which means hang up, isn't in the table and so gives 0 like any unknown code.
  return 0;
}

// The baud rate of a serial line, looked at through a descriptor of our own.
DWORD ttySpeed(const std::string& device) {
  struct stat st {};
  // The type is looked at before the open, because opening is itself an action on some files. stat
  // follows links, so a name that leads to a character device passes.
  if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  // Without O_NONBLOCK the open could wait for a modem's carrier. Without O_NOCTTY the line could
  // become this process's controlling terminal, and its hangup would then reach us. O_CLOEXEC
  // keeps the descriptor out of programs started later.
  int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  DWORD rate = 0;
  termios t{};
  // Only the output speed is used. A device that isn't a terminal, or whose settings can't be
  // read, leaves the rate at 0, and the descriptor is closed on that path as well.
  if (::isatty(fd) && ::tcgetattr(fd, &t) == 0) rate = baudOf(::cfgetospeed(&t));
  ::close(fd);
  return rate;
}

}  // namespace

// Tries the open descriptors first and the command line second. The descriptor directory of
// another user's process usually can't be listed without privileges, and then the arguments are
// the only source left.
DWORD PppDialup::lineSpeed(DWORD processId) const {
  std::string fdDir = proc_ + "/" + std::to_string(processId) + "/fd";
  if (auto names = ListDirectory(fdDir)) {
    std::vector<unsigned long> fds;
    for (const auto& n : *names)
      if (auto v = ParseDecimal(n)) fds.push_back(static_cast<unsigned long>(*v));
    // Sorted as numbers, so 9 comes before 10, which sorting the names as text would turn round.
    // The lowest descriptor that gives a speed wins.
    std::sort(fds.begin(), fds.end());
    for (unsigned long fd : fds) {
      // pppd may close a descriptor between the listing and this read, so a link that can't be
      // read is passed over and isn't a failure of the whole search.
      auto target = ReadLinkTarget(fdDir + "/" + std::to_string(fd));
      // /dev/tty alone is the controlling terminal, not a line.
      if (!target || target->size() <= 8 || target->compare(0, 8, "/dev/tty") != 0) continue;
      // A rate of 0 means this line told nothing, and the next descriptor is tried.
      if (DWORD rate = ttySpeed(*target)) return rate;
    }
  }
  auto args = CommandLine(proc_, processId);
  // The first argument is the program itself. This test also covers an empty list, for which
  // begin() + 1 would lie past the end.
  if (args.size() < 2) return 0;
  return SpeedFromArguments(std::vector<std::string>(args.begin() + 1, args.end()));
}

// Returns the first argument that qualifies, so "4800 9600" gives 4800.
DWORD PppDialup::SpeedFromArguments(const std::vector<std::string>& args) {
  // The list starts at 300, though baudOf knows six lower rates: a bare 50 or 110 on the command
  // line is not taken for a speed.
  static const DWORD rates[] = {300,     600,     1200,    1800,    2400,    4800,    9600,    19200,
                                38400,   57600,   115200,  230400,  460800,  500000,  576000,  921600,
                                1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
  // pppd options whose value could be a bare number.
  static const char* valued[] = {"mru",
                                 "mtu",
                                 "mrru",
                                 "unit",
                                 "idle",
                                 "holdoff",
                                 "maxfail",
                                 "maxconnect",
                                 "connect-delay",
                                 "lcp-echo-interval",
                                 "lcp-echo-failure",
                                 "lcp-restart",
                                 "lcp-max-configure",
                                 "lcp-max-failure",
                                 "lcp-max-terminate",
                                 "ipcp-restart",
                                 "ipcp-max-configure",
                                 "ipcp-max-failure",
                                 "ipcp-max-terminate",
                                 "ipv6cp-restart",
                                 "ipv6cp-max-configure",
                                 "ipv6cp-max-failure",
                                 "ipv6cp-max-terminate",
                                 "pap-restart",
                                 "pap-max-authreq",
                                 "pap-timeout",
                                 "chap-restart",
                                 "chap-max-challenge",
                                 "chap-interval",
                                 "eap-restart",
                                 "eap-max-rreq",
                                 "eap-timeout",
                                 "eap-max-sreq",
                                 "eap-interval",
                                 "kdebug",
                                 "asyncmap",
                                 "escape",
                                 "bsdcomp",
                                 "deflate",
                                 "vj-max-slots",
                                 "ipparam",
                                 "remotenumber",
                                 "linkname",
                                 "logfd",
                                 "user",
                                 "password",
                                 "remotename",
                                 "name",
                                 "call",
                                 "file",
                                 "plugin",
                                 "ifname",
                                 "active-filter",
                                 "pass-filter",
                                 "netmask",
                                 "ms-dns",
                                 "ms-wins",
                                 "domain",
                                 "connect",
                                 "disconnect",
                                 "init",
                                 "welcome",
                                 "pty",
                                 "socket",
                                 "record",
                                 "logfile",
                                 "ip-up-script",
                                 "ip-down-script",
                                 "ipv6-up-script",
                                 "ipv6-down-script"};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The longest rate above, 4000000, has 7 digits, so a longer argument can't be one. It is
    // skipped only as a candidate: the next round still sees it as the argument before.
    if (a.size() > 7) continue;
    // In "idle 600 38400" the 600 is a listed rate but follows idle, so it is skipped; 38400
    // follows 600, which is no option, and is returned. The test of i comes first because argument
    // 0 has none before it.
    if (i > 0 && std::any_of(std::begin(valued), std::end(valued), [&](const char* o) { return args[i - 1] == o; }))
      continue;
    // The upper bound makes the later cast to DWORD lossless.
    auto v = ParseDecimal(a, 0xFFFFFFFFu);
    if (v && std::find(std::begin(rates), std::end(rates), *v) != std::end(rates)) return static_cast<DWORD>(*v);
  }
  return 0;
}

}  // namespace lumbra::linuxp
