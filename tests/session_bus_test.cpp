// Whether a session bus is there, so that none is autolaunched when it isn't.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/linux/session_bus.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

// Puts a bound socket, a plain file or nothing under the name "bus" in three directories, then
// checks the answer for each pairing of address and runtime directory.
TEST(SessionBusTest, AnAddressOrTheUsersBusSocketIsABus) {
  TempTree withSocket("bus");
  TempTree withFile("bus-file");
  TempTree empty("bus-none");
  withFile.write("bus", "a plain file is no bus");
  const std::string socketPath = (withSocket / "bus").string();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Strictly less, since the copy below takes size() + 1 bytes to include the terminating zero.
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // Binding creates the socket's file. Nothing listens on it, so a connection would be refused:
  // the rows expecting true need only the socket to exist.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    const char* address;
    // Empty stands for unset: the loop passes it as a null pointer.
    std::string runtimeDir;
    bool present;
  };
  const Case cases[] = {
      {"unix:path=/run/user/1000/bus", "", true},
      {nullptr, withSocket.path().string(), true},
      {"", withSocket.path().string(), true},
      {nullptr, withFile.path().string(), false},
      {nullptr, empty.path().string(), false},
      {"", "", false},
      {nullptr, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linuxp::SessionBusPresent(c.address, c.runtimeDir.empty() ? nullptr : c.runtimeDir.c_str()), c.present)
        << (c.address ? c.address : "(unset)") << " / " << c.runtimeDir;
  ::close(fd);
}

}  // namespace
}  // namespace lumbra
