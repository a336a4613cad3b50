// Named markers and wake-ups between copies of the program, on real files
// in a runtime directory of the test's own: claims from other processes
// (helpers built beside the test binary), holders that end, posts and the
// peers a holder must not hear. Also where markers live and when the
// runtime directory is refused.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/linux/instance_markers.h"
#include "platform/linux/marker_paths.h"
#include "platform/linux/runtime_dir.h"
#include "platform/linux/unix_socket_address.h"
#include "platform/linux/wake_listener.h"
#include "platform/linux/wake_message.h"
#include "tests/child_process.h"
#include "tests/temp_tree.h"

namespace lumbra::linuxp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

// ---- where markers live ----------------------------------------------------

TEST(MarkerPaths, SafeBytesKeptOthersEscapedDistinctNamesApart) {
  EXPECT_EQ(MarkerFileStem("Lumbra-1.0_x", 200), "Lumbra-1.0_x");
  EXPECT_EQ(MarkerFileStem("a/b c%", 200), "a%2Fb%20c%25");
  EXPECT_EQ(MarkerFileStem("..", 200), "..");  // a stem is never a whole name: "...lock"
  const std::vector<std::string> names = {"a/b", "a%2Fb", "a_b", "a b", "", "\xC3\xBC", "%C3%BC"};
  std::set<std::string> stems;
  for (const std::string& n : names) stems.insert(MarkerFileStem(n, 200));
  EXPECT_EQ(stems.size(), names.size());
}

TEST(MarkerPaths, LongNamesShortenedByDigestWithoutSplittingAnEscape) {
  const std::string a = std::string(300, 'x') + "a";
  const std::string b = std::string(300, 'x') + "b";
  const std::string sa = MarkerFileStem(a, 60), sb = MarkerFileStem(b, 60);
  EXPECT_EQ(sa.size(), 60u);
  EXPECT_NE(sa, sb);
  EXPECT_EQ(sa.substr(0, 27), std::string(27, 'x'));
  EXPECT_EQ(sa[27], '~');
  EXPECT_EQ(MarkerFileStem(a, 60), sa);  // the same name, the same file in every copy
  // A cut through "%2F" moves before it.
  for (std::size_t max = 40; max < 50; ++max) {
    const std::string stem = MarkerFileStem(std::string(40, '/'), max);
    const std::string kept = stem.substr(0, stem.find('~'));
    EXPECT_EQ(kept.size() % 3, 0u) << max;
    EXPECT_LE(stem.size(), max);
  }
}

TEST(MarkerPaths, SocketPathFitsTheAddressLimit) {
  const MarkerPaths shortDir = MarkerPathsIn("/run/user/1000/lumbra/", std::string(500, '\x01'));
  EXPECT_LE(shortDir.socket.size(), sizeof(sockaddr_un{}.sun_path) - 1);
  EXPECT_EQ(shortDir.lock.substr(0, shortDir.lock.size() - 5), shortDir.socket.substr(0, shortDir.socket.size() - 5));
  EXPECT_TRUE(shortDir.lock.ends_with(".lock"));
  EXPECT_TRUE(shortDir.socket.ends_with(".sock"));
  // Too deep for any whole path: the file name alone fits.
  const std::string deep = "/" + std::string(100, 'd') + "/";
  for (const std::string& name : {std::string("lumbra"), std::string(500, 'n')}) {
    const MarkerPaths longDir = MarkerPathsIn(deep, name);
    EXPECT_LE(longDir.socket.size() - deep.size(), UnixSocketAddress::maxFileNameBytes()) << name.size();
    EXPECT_TRUE(UnixSocketAddress(longDir.socket).valid() || errno != ENAMETOOLONG) << name.size();
  }
}

// ---- the runtime directory -----------------------------------------------

class RuntimeDir : public ::testing::Test {
 protected:
  static void MakeDirectory(const std::string& path, mode_t mode) {
    fs::create_directories(path);
    chmod(path.c_str(), mode);
  }

  TempTree tree{"rundir"};
  std::string tmp = tree.path().string();
  // The login manager's root, with no directory of ours unless a test makes
  // it, and a home whose cache directory is not there yet.
  RuntimeRoots roots{tmp + "/run/user", tmp + "/home/.cache", "box"};
  std::string fallback = roots.userCache + "/lumbra/runtime-box";
  std::string session = roots.userRun + "/" + std::to_string(geteuid());
};

TEST_F(RuntimeDir, XdgDirectoryUsedAndMadePrivate) {
  std::string error;
  EXPECT_EQ(RuntimeDirectoryFor(tmp.c_str(), {"/nonexistent", "/nonexistent"}, &error), tmp + "/lumbra/") << error;
  EXPECT_EQ(fs::status(tmp + "/lumbra").permissions(), fs::perms::owner_all);
}

// Never a name in a shared directory, which another user could make first.
TEST_F(RuntimeDir, RelativeOrMissingXdgFallsBackToTheUsersCache) {
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    std::string error;
    EXPECT_EQ(RuntimeDirectoryFor(xdg, roots, &error), fallback + "/") << error;
  }
  for (const std::string& made : {roots.userCache, roots.userCache + "/lumbra", fallback})
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
  EXPECT_FALSE(fs::exists(roots.userRun));  // the login manager's to make
  // A cache directory the user already has keeps its mode.
  tree.remove("home");
  MakeDirectory(tmp + "/home", 0755);
  MakeDirectory(roots.userCache, 0755);
  EXPECT_EQ(RuntimeDirectoryFor(nullptr, roots, nullptr), fallback + "/");
  EXPECT_EQ(fs::status(roots.userCache).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  // With no home at all there is nowhere safe: no directory, and why.
  std::string error;
  EXPECT_EQ(RuntimeDirectoryFor(nullptr, RuntimeRoots{roots.userRun, "", "box"}, &error), "");
  EXPECT_NE(error.find("no home"), std::string::npos) << error;
}

// Without $XDG_RUNTIME_DIR (sudo -u, cron, startx) a copy still meets the one
// a desktop session started, in the session's directory, when that is the
// user's own; else it goes to the shared fallback.
TEST_F(RuntimeDir, UnsetXdgUsesTheSessionsDirectoryOnlyWhenItIsTheUsersOwn) {
  const bool root = geteuid() == 0;
  const struct {
    const char* what;
    std::function<void()> make;
    bool used;
  } cases[] = {
      {"private", [&] { MakeDirectory(session, 0700); }, true},
      {"open to the group", [&] { MakeDirectory(session, 0750); }, false},
      {"open to others", [&] { MakeDirectory(session, 0701); }, false},
      {"a link to a private directory",
       [&] {
         MakeDirectory(tmp + "/elsewhere", 0700);
         fs::create_directory_symlink(tmp + "/elsewhere", session);
       },
       false},
      {"a file", [&] { tree.write(fs::relative(session, tmp), "x"); }, false},
      {"another user's (as root only)",
       [&] {
         MakeDirectory(session, 0700);
         if (root) {
           ASSERT_EQ(chown(session.c_str(), kNobody, kNobody), 0);
         }
       },
       !root},
  };
  for (const auto& c : cases) {
    tree.remove("run");
    tree.remove("elsewhere");
    tree.remove(fs::relative(fallback, tmp));
    fs::create_directories(roots.userRun);
    c.make();
    std::string error;
    EXPECT_EQ(RuntimeDirectoryFor(nullptr, roots, &error), (c.used ? session + "/lumbra" : fallback) + "/")
        << c.what << ": " << error;
  }
  // Set, $XDG_RUNTIME_DIR wins over the session's directory.
  tree.remove("run");
  fs::create_directories(roots.userRun);
  MakeDirectory(session, 0700);
  const std::string xdg = tmp + "/xdg";
  MakeDirectory(xdg, 0700);
  EXPECT_EQ(RuntimeDirectoryFor(xdg.c_str(), roots, nullptr), xdg + "/lumbra/");
}

TEST_F(RuntimeDir, AFallbackOpenToOthersIsRefused) {
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"open to others", [&] { MakeDirectory(fallback, 0755); }},
      {"readable by the group", [&] { MakeDirectory(fallback, 0750); }},
      {"open to the group", [&] { MakeDirectory(fallback, 0770); }},
      {"open to all, sticky", [&] { MakeDirectory(fallback, 01777); }},
      {"a link to a private directory",
       [&] {
         MakeDirectory(tmp + "/mine", 0700);
         fs::create_directory_symlink(tmp + "/mine", fallback);
       }},
      {"a file", [&] { tree.write(fs::relative(fallback, tmp), "x"); }},
  };
  for (const auto& c : cases) {
    tree.remove(fs::relative(fallback, tmp));
    fs::create_directories(fs::path(fallback).parent_path());
    c.plant();
    std::string error;
    EXPECT_EQ(RuntimeDirectoryFor(nullptr, roots, &error), "") << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST_F(RuntimeDir, FallbackOfAnotherOwnerRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  MakeDirectory(fallback, 0700);
  ASSERT_EQ(chown(fallback.c_str(), kNobody, kNobody), 0);
  std::string error;
  EXPECT_EQ(RuntimeDirectoryFor(nullptr, roots, &error), "");
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

// ---- markers and wake-ups between processes -------------------------------

struct Received {
  std::string name;
  WPARAM w;
  LPARAM l;
  bool operator==(const Received&) const = default;
};

class InstanceBusTest : public ::testing::Test {
 protected:
  // Peers given a short time, so a silent one goes within the test.
  static constexpr std::chrono::milliseconds kPeerDeadline{50};

  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
    chmod(tree_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", tree_.path().c_str(), 1);
    dir_ = RuntimeDirectory();
    ASSERT_FALSE(dir_.empty());
    bus_ = std::make_unique<InstanceMarkers>(kPeerDeadline);
    bus_->setReceiver([this](const std::string& name, WPARAM w, LPARAM l) { received_.push_back({name, w, l}); });
  }
  void TearDown() override {
    bus_.reset();
    if (oldRuntime_)
      setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

  static std::unique_ptr<ChildProcess> StartPeer() {
    auto peer = std::make_unique<ChildProcess>(std::vector<std::string>{BuiltProgram("lumbra_instance_peer")});
    EXPECT_EQ(peer->readLine(), "ready");
    return peer;
  }
  static std::optional<std::string> Ask(ChildProcess& peer, const std::string& command) {
    peer.writeLine(command);
    return peer.readLine();
  }
  bool TurnUntilReceived(std::size_t count) {
    return TurnEventLoopUntil([&] { return received_.size() >= count; });
  }
  MarkerPaths Paths(const std::string& name) const { return MarkerPathsIn(dir_, name); }

  // A client socket connected to `name`'s holder, without any of the bus's checks.
  int Connect(const std::string& name) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const UnixSocketAddress address(Paths(name).socket);
    EXPECT_EQ(connect(fd, address.get(), address.size()), 0) << std::strerror(errno);
    return fd;
  }
  // Whether the holder has closed the connection `fd`, turning the loop meanwhile.
  static bool ClosedByHolder(int fd) {
    return TurnEventLoopUntil([fd] {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return false;
      char byte;
      const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
      // A holder that closes with bytes of ours unread resets the connection.
      return n == 0 || (n < 0 && errno == ECONNRESET);
    });
  }

  TempTree tree_{"markers"};
  std::optional<std::string> oldRuntime_;
  std::string dir_;
  std::unique_ptr<InstanceMarkers> bus_;
  std::vector<Received> received_;
};

TEST_F(InstanceBusTest, OneHolderAtATimeAcrossProcesses) {
  ASSERT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::Taken);
  auto peer = StartPeer();
  EXPECT_EQ(Ask(*peer, "claim lumbra"), "HeldByPeer");
  EXPECT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::HeldByPeer);  // a second claim here sees it held too
  EXPECT_EQ(Ask(*peer, "claim another"), "Taken");

  bus_->releaseMarker("lumbra");
  EXPECT_FALSE(fs::exists(Paths("lumbra").socket));
  EXPECT_TRUE(fs::exists(Paths("lumbra").lock));  // kept: see releaseMarker
  EXPECT_EQ(Ask(*peer, "claim lumbra"), "Taken");
  EXPECT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::HeldByPeer);
  EXPECT_EQ(bus_->claimMarker("another"), MarkerClaim::HeldByPeer);
}

TEST_F(InstanceBusTest, MarkerGoesWithAKilledHolder) {
  auto holder = StartPeer();
  ASSERT_EQ(Ask(*holder, "claim lumbra"), "Taken");
  ASSERT_TRUE(fs::exists(Paths("lumbra").socket));
  EXPECT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::HeldByPeer);
  holder->kill(SIGKILL);
  holder->wait();

  // Its socket is left behind; the next holder listens in its place.
  EXPECT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::Taken);
  auto poster = StartPeer();
  EXPECT_EQ(Ask(*poster, "post 1 2 lumbra"), "true");
  ASSERT_TRUE(TurnUntilReceived(1));
  EXPECT_EQ(received_[0], (Received{"lumbra", 1, 2}));
}

TEST_F(InstanceBusTest, ClaimsAtTheSameMomentGiveExactlyOneHolder) {
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    const std::string claim = "claim race " + std::to_string(round);
    auto a = StartPeer();
    auto b = StartPeer();
    a->writeLine(claim);
    b->writeLine(claim);
    const std::multiset<std::string> answers = {a->readLine().value_or("none"), b->readLine().value_or("none")};
    EXPECT_EQ(answers, (std::multiset<std::string>{"HeldByPeer", "Taken"})) << "round " << round;
  }
}

TEST_F(InstanceBusTest, PostsReachTheHolderWithTheirWords) {
  const std::string names[] = {"lumbra", "with space/slash:colon \xC3\xBC", std::string(300, 'L')};
  auto poster = StartPeer();
  for (const std::string& name : names) {
    received_.clear();
    ASSERT_EQ(bus_->claimMarker(name), MarkerClaim::Taken);
    EXPECT_EQ(Ask(*poster, "post 7 -3 " + name), "true");
    EXPECT_EQ(Ask(*poster, "post 4294967295 2147483647 " + name), "true");
    ASSERT_TRUE(TurnUntilReceived(2)) << name.size();
    EXPECT_EQ(received_, (std::vector<Received>{{name, 7, -3}, {name, 0xFFFFFFFFu, INT32_MAX}}));
  }
  // The other way round: this process posts to a holder elsewhere.
  ASSERT_EQ(Ask(*poster, "claim theirs"), "Taken");
  EXPECT_TRUE(bus_->post("theirs", 5, 6));
  EXPECT_EQ(poster->readLine(), "received 5 6 theirs");
}

TEST_F(InstanceBusTest, WakeUpsReachAHolderInADirectoryTooDeepForASocketAddress) {
  const std::string deep = tree_.path().string() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
  fs::create_directories(deep);
  chmod(deep.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  dir_ = RuntimeDirectory();
  ASSERT_GT(Paths("lumbra").socket.size(), sizeof(sockaddr_un{}.sun_path));

  ASSERT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::Taken);
  auto peer = StartPeer();
  EXPECT_EQ(Ask(*peer, "claim lumbra"), "HeldByPeer");
  EXPECT_EQ(Ask(*peer, "post 3 4 lumbra"), "true");
  ASSERT_TRUE(TurnUntilReceived(1));
  EXPECT_EQ(received_[0], (Received{"lumbra", 3, 4}));
  ASSERT_EQ(Ask(*peer, "claim theirs"), "Taken");
  EXPECT_TRUE(bus_->post("theirs", 5, 6));
  EXPECT_EQ(peer->readLine(), "received 5 6 theirs");

  bus_->releaseMarker("lumbra");
  EXPECT_FALSE(fs::exists(Paths("lumbra").socket));
}

// A holder that holds the marker but takes nothing in (stopped, its
// socket's queue full): the post fails and says so, so that a second copy
// never ends as if it had brought the first one forward.
TEST_F(InstanceBusTest, AHolderThatDoesNotAnswerIsReported) {
  auto holder = StartPeer();
  ASSERT_EQ(Ask(*holder, "claim stopped"), "Taken");
  holder->kill(SIGSTOP);
  constexpr int kMorePostsThanAnyQueue = 70000;
  testing::internal::CaptureStderr();
  int posted = 0;
  while (posted < kMorePostsThanAnyQueue && bus_->post("stopped", 1, 2)) ++posted;
  const std::string said = testing::internal::GetCapturedStderr();
  holder->kill(SIGCONT);
  EXPECT_LT(posted, kMorePostsThanAnyQueue);
  EXPECT_NE(said.find("the running copy (its marker in " + dir_ + ") did not answer the wake-up"), std::string::npos)
      << said;
}

TEST_F(InstanceBusTest, PostWithoutAHolderFails) {
  EXPECT_FALSE(bus_->post("nobody", 1, 2));  // never claimed: no files at all
  ASSERT_EQ(bus_->claimMarker("gone"), MarkerClaim::Taken);
  bus_->releaseMarker("gone");
  EXPECT_FALSE(bus_->post("gone", 1, 2));
  // A holder that was killed leaves its socket: refused, and its lock is free.
  auto holder = StartPeer();
  ASSERT_EQ(Ask(*holder, "claim killed"), "Taken");
  holder->kill(SIGKILL);
  holder->wait();
  ASSERT_TRUE(fs::exists(Paths("killed").socket));
  EXPECT_FALSE(bus_->post("killed", 1, 2));
  EXPECT_FALSE(bus_->post(std::string(kMaxWakeNameBytes + 1, 'n'), 1, 2));
  EXPECT_TRUE(received_.empty());
}

TEST_F(InstanceBusTest, PostWaitsForAHolderThatIsNotListeningYet) {
  // The holder's two steps, taken apart: the lock now, the socket later.
  const MarkerPaths paths = Paths("slow");
  const int lock = open(paths.lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  auto poster = StartPeer();
  poster->writeLine("post 3 4 slow");
  EXPECT_EQ(poster->readLine(100ms), std::nullopt) << "gave up while the lock was held";

  std::vector<WakeMessage> heard;
  WakeListener listener("slow", kPeerDeadline, [&](const WakeMessage& m) { heard.push_back(m); });
  ASSERT_TRUE(listener.listen(paths.socket, nullptr));
  EXPECT_EQ(poster->readLine(), "true");
  ASSERT_TRUE(TurnEventLoopUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard[0].w, 3u);
  EXPECT_EQ(heard[0].l, 4);
  close(lock);
}

TEST_F(InstanceBusTest, BadPeersAreClosedAndTheHolderGoesOn) {
  ASSERT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::Taken);
  const std::string valid = EncodeWakeMessage({"lumbra", 1, 1});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"silent", ""},
      {"garbage", "GET / HTTP/1.0\r\n\r\n"},
      {"a message cut short", valid.substr(0, valid.size() - 1)},
      {"a message and more", valid + "more"},
      {"too much", std::string(kMaxWakeMessageBytes * 4, 'L')},
      {"a message for a marker not held here", EncodeWakeMessage({"another", 1, 1})},
  };
  for (const auto& c : cases) {
    const int fd = Connect("lumbra");
    ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    EXPECT_TRUE(ClosedByHolder(fd)) << c.what;
    close(fd);
  }
  EXPECT_TRUE(received_.empty());
  // A peer that sends half and hangs up is dropped too.
  int fd = Connect("lumbra");
  ASSERT_GT(send(fd, valid.data(), 5, MSG_NOSIGNAL), 0);
  close(fd);

  fd = Connect("lumbra");
  const std::string good = EncodeWakeMessage({"lumbra", 42, 43});
  ASSERT_EQ(send(fd, good.data(), good.size(), MSG_NOSIGNAL), static_cast<ssize_t>(good.size()));
  ASSERT_TRUE(TurnUntilReceived(1));
  EXPECT_EQ(received_, (std::vector<Received>{{"lumbra", 42, 43}}));
  close(fd);
}

std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(InstanceBusTest, AFloodOfSilentPeersNeitherHangsNorUsesUpDescriptors) {
  constexpr int kFlood = 1000;
  ASSERT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::Taken);
  auto poster = StartPeer();
  int report[2], hold[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
  const std::string path = Paths("lumbra").socket;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  // The flood comes from a child of its own: only system calls after fork.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    close(hold[1]);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    int connected = 0;
    for (int i = 0; i < kFlood; ++i) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) ++connected;
    }
    [[maybe_unused]] ssize_t n = write(report[1], &connected, sizeof connected);
    char byte;
    n = read(hold[0], &byte, 1);  // keeps every connection open until the test is done
    _exit(0);
  }
  close(report[1]);
  close(hold[0]);
  const std::size_t before = openDescriptors();

  int connected = 0;
  ASSERT_TRUE(TurnEventLoopUntil([&] {
    pollfd p{report[0], POLLIN, 0};
    return poll(&p, 1, 0) > 0 && read(report[0], &connected, sizeof connected) == sizeof connected;
  }));
  EXPECT_GT(connected, kFlood / 2);
  // While the flood still stands, a true wake-up gets through.
  poster->writeLine("post 9 9 lumbra");
  ASSERT_TRUE(TurnUntilReceived(1));
  EXPECT_EQ(poster->readLine(), "true");
  EXPECT_EQ(received_, (std::vector<Received>{{"lumbra", 9, 9}}));
  EXPECT_LE(openDescriptors(), before + WakeListener::kMaxPendingPeers);

  close(hold[1]);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
}

TEST_F(InstanceBusTest, PeerOfAnotherUserIsNotHeard) {
  if (geteuid() != 0) GTEST_SKIP() << "a peer of another user needs root to make";
  ASSERT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::Taken);
  // Open the way to the socket, so that only the holder's own check of its
  // peers stands between the other user and the receiver.
  const MarkerPaths paths = Paths("lumbra");
  chmod(tree_.path().c_str(), 0755);
  chmod(dir_.c_str(), 0755);
  chmod(paths.socket.c_str(), 0777);
  const std::string message = EncodeWakeMessage({"lumbra", 66, 66});
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, paths.socket.c_str(), paths.socket.size() + 1);

  int sent[2];
  ASSERT_EQ(pipe2(sent, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(sent[0]);
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0)
      _exit(2);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(3);
    if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) _exit(4);
    const char done = 1;
    if (write(sent[1], &done, 1) != 1) _exit(6);
    char byte;
    const ssize_t n = recv(fd, &byte, 1, 0);  // closed by the holder without a word
    _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 5);
  }
  // The holder accepts only while this thread turns the event loop: not
  // before the message is in the socket, or its close could come first and
  // fail the send.
  close(sent[1]);
  char done = 0;
  while (read(sent[0], &done, 1) < 0 && errno == EINTR) {
  }
  close(sent[0]);
  int status = -1;
  ASSERT_TRUE(TurnEventLoopUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "2: cannot become another user, 3: no connection, 4: not sent, 5: not closed, 6: cannot tell";
  chmod(dir_.c_str(), 0700);
  chmod(tree_.path().c_str(), 0700);

  auto poster = StartPeer();
  EXPECT_EQ(Ask(*poster, "post 1 1 lumbra"), "true");
  ASSERT_TRUE(TurnUntilReceived(1));
  EXPECT_EQ(received_, (std::vector<Received>{{"lumbra", 1, 1}}));
}

TEST_F(InstanceBusTest, ReceiverMayReleaseTheMarkerAndLaterPostsFindNobody) {
  ASSERT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::Taken);
  bus_->setReceiver([this](const std::string& name, WPARAM w, LPARAM l) {
    received_.push_back({name, w, l});
    bus_->releaseMarker(name);
  });
  auto poster = StartPeer();
  EXPECT_EQ(Ask(*poster, "post 1 2 lumbra"), "true");
  ASSERT_TRUE(TurnUntilReceived(1));
  EXPECT_EQ(Ask(*poster, "post 3 4 lumbra"), "false");
  EXPECT_EQ(Ask(*poster, "claim lumbra"), "Taken");
  EXPECT_EQ(received_.size(), 1u);
}

TEST_F(InstanceBusTest, ClaimFailsWhenTheRuntimeDirectoryIsRefused) {
  chmod(dir_.c_str(), 0755);
  EXPECT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::Failed);
  EXPECT_FALSE(bus_->post("lumbra", 1, 2));
  chmod(dir_.c_str(), 0700);
  // A lock file that is no regular file.
  fs::create_directory(Paths("odd").lock);
  EXPECT_EQ(bus_->claimMarker("odd"), MarkerClaim::Failed);
  EXPECT_EQ(bus_->claimMarker("lumbra"), MarkerClaim::Taken);
}

}  // namespace
}  // namespace lumbra::linuxp
