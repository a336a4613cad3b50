// Which network link the dial-up service watches. By default it is the
// dial-up program and the link it runs; a network interface, or whichever
// interface carries the default route, can stand in for it, so that the
// traffic meter shows the link the machine really uses.
#pragma once

#include <string>
#include <vector>

namespace lumbra {

// The link names the service understands besides an interface's own name.
constexpr const char* kDialupLinkProgram = "";   // the dial-up program
constexpr const char* kDialupLinkAuto = "auto";  // the default route's interface

class NetworkLinks {
 public:
  virtual ~NetworkLinks() = default;
  // The machine's network interfaces by name, in order, without loopback.
  virtual std::vector<std::string> interfaces() = 0;
  // Watch this link from the next scan on: kDialupLinkProgram,
  // kDialupLinkAuto or an interface name (one that doesn't exist is simply
  // no program).
  virtual void choose(const std::string& link) = 0;
  virtual std::string chosen() const = 0;
};

}  // namespace lumbra
