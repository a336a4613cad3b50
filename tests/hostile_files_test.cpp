// Files and names another user (or a careless hand) can put where the
// program reads: a pipe, a socket or a device in a settings file's place, a
// symbolic link of somebody else's, a file of another user at the name. No
// read ever blocks, no link of another user's lends its target's text, and
// no save takes its mode from a file that is not the user's.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/core/kernel/profile.h"
#include "platform/core/kernel/registry.h"
#include "platform/core/platform.h"
#include "platform/linux/hidden_windows_record.h"
#include "platform/linux/linux_process.h"
#include "platform/linux/machine_view.h"
#include "platform/linux/registry_file_store.h"
#include "platform/linux/settings_files.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kSecret = "the user's private text\n";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void makeFifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << std::strerror(errno); }

// A listening Unix socket bound at `p`, its descriptor kept for the test.
int makeSocket(const fs::path& p) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  return fd;
}

// A link at `p` to `target`, given to another user.
void makeForeignLink(const fs::path& target, const fs::path& p) {
  fs::create_symlink(target, p);
  ASSERT_EQ(::lchown(p.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
}

bool root() { return ::geteuid() == 0; }

class HostileFiles : public ::testing::Test {
 protected:
  TempTree dir{"hostile"};
  fs::path secret = dir / "private-file";
  int socketFd = -1;

  void SetUp() override {
    dir.write("private-file", kSecret);
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    if (socketFd >= 0) ::close(socketFd);
  }
};

// What a settings read makes of each kind of thing at the name.
TEST_F(HostileFiles, OnlyRegularFilesAndLinksOfTheUsersOwnOrTheSystemsAreRead) {
  const struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    SettingsRead expected;
    bool needsRoot;
  } cases[] = {
      {"a regular file", [&](const fs::path& p) { dir.write(p.filename(), "x=1\n"); }, SettingsRead::Done, false},
      {"nothing", [](const fs::path&) {}, SettingsRead::Missing, false},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, SettingsRead::Directory, false},
      {"a pipe", [](const fs::path& p) { makeFifo(p); }, SettingsRead::NotAFile, false},
      {"a socket", [&](const fs::path& p) { socketFd = makeSocket(p); }, SettingsRead::NotAFile, false},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, SettingsRead::NotAFile,
       false},
      {"the user's own link to the user's file (a dotfile manager's)",
       [&](const fs::path& p) { fs::create_symlink(secret, p); }, SettingsRead::Done, false},
      {"the user's own link to a pipe",
       [&](const fs::path& p) {
         makeFifo(dir / "pipe");
         fs::create_symlink(dir / "pipe", p);
       },
       SettingsRead::NotAFile, false},
      {"the user's own link to nothing", [&](const fs::path& p) { fs::create_symlink(dir / "gone", p); },
       SettingsRead::Missing, false},
      {"another user's link to the user's private file", [&](const fs::path& p) { makeForeignLink(secret, p); },
       SettingsRead::ForeignLink, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    if (c.needsRoot && !root()) continue;
    const fs::path name = dir / ("settings-" + std::to_string(n++));
    c.make(name);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(linuxp::ReadSettingsFile(name.string(), 4096, bytes), c.expected) << c.what;
    if (c.expected != SettingsRead::Done) {
      EXPECT_TRUE(bytes.empty()) << c.what;
    }
  }
}

// A pipe at each name the program reads at its start: every reader goes on
// at once, says what the name holds, and the user's settings get a new file
// (the pipe moved aside) where they are the user's.
TEST_F(HostileFiles, APipeAtAnyNameTheProgramReadsNeverHoldsUpItsStart) {
  const fs::path reg = dir / "registry.reg";
  makeFifo(reg);
  {
    linuxp::FileRegistryStore store(reg.string());
    EXPECT_NE(store.loadError().find("is a pipe, a socket or a device"), std::string::npos) << store.loadError();
    ASSERT_EQ(store.createKey("Software\\lumbra", true, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(store.setValue("Software\\lumbra", "title", RegValue{REG_SZ, {'t'}}), ERROR_SUCCESS);
  }
  EXPECT_TRUE(fs::is_regular_file(reg));
  EXPECT_TRUE(fs::is_fifo(dir / "registry.reg.bad"));

  const fs::path note = dir / "hidden-windows";
  makeFifo(note);
  const linuxp::HiddenWindowsNote read = linuxp::ReadHiddenWindows(note.string());
  EXPECT_EQ(read.state, linuxp::HiddenWindowsNote::State::Bad);
  EXPECT_NE(read.problem.find("is a pipe"), std::string::npos) << read.problem;

  const fs::path machine = dir / "machine.reg";
  makeFifo(machine);
  linuxp::MachineView::Sources sources;
  sources.machineFile = machine.string();
  sources.machineIdFile = (dir / "machine-id").string();
  sources.gecos = [] { return std::optional<std::string>("Ada Lovelace"); };
  const linuxp::MachineView view(sources);
  EXPECT_FALSE(view.fromMachineFile());
  EXPECT_NE(view.loadError().find("is a pipe"), std::string::npos) << view.loadError();
  EXPECT_TRUE(fs::is_fifo(machine));  // the system's file: left alone
}

// Another user's link in a settings file's place, to a private file of the
// user's that either reader would take for its own (a registry export, a
// position file): its text reaches no file the program writes.
class PlantedLinkSaves : public HostileFiles, public Backend {
 protected:
  PlantedLinkSaves() {
    Platform p;
    p.process = &process_;
    install(p);
  }
  ~PlantedLinkSaves() override { uninstall(); }

  linuxp::LinuxProcess process_;
};

TEST_F(PlantedLinkSaves, ALinkOfAnotherUserLendsItsTargetsTextToNoSave) {
  if (!root()) GTEST_SKIP() << "needs root to give a link to another user";
  const struct {
    const char* name;
    std::string privateText;
    std::function<void(const fs::path&)> save;
  } cases[] = {
      {"registry.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Private]\n\"note\"=\"" + kSecret.substr(0, 10) + "\"\n",
       [](const fs::path& file) {
         linuxp::FileRegistryStore store(file.string());
         ASSERT_EQ(store.createKey("Software\\lumbra", true, nullptr), ERROR_SUCCESS);
       }},
      {"lumbra.ini", "[Private]\nnote=" + kSecret.substr(0, 10) + "\n",
       [](const fs::path& file) { ASSERT_TRUE(WritePrivateProfileStringA("TPosSave", "Top", "1", file.c_str())); }},
  };
  for (const auto& c : cases) {
    dir.write("private-file", c.privateText);
    makeForeignLink(secret, dir / c.name);
    c.save(dir / c.name);
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path() == secret || fs::is_symlink(entry.path())) continue;
      EXPECT_EQ(slurp(entry.path()).find(kSecret.substr(0, 10)), std::string::npos) << c.name << ": " << entry.path();
    }
    EXPECT_EQ(slurp(secret), c.privateText) << c.name;
  }
}

// The new file's mode comes from the old file only when the old one is the
// user's own: a file another user put at the name (or swapped in for a
// link) lends it nothing, and the saved text is never more open than that.
TEST_F(HostileFiles, ASaveKeepsTheModeOfTheUsersOwnFileOnly) {
  const struct Case {
    const char* what;
    fs::perms mode;
    bool others;
    fs::perms expected;
  } cases[] = {
      {"the user's file, readable by all", static_cast<fs::perms>(0644), false, static_cast<fs::perms>(0644)},
      {"the user's private file", static_cast<fs::perms>(0600), false, static_cast<fs::perms>(0600)},
      {"another user's file open to all", static_cast<fs::perms>(0666), true, static_cast<fs::perms>(0600)},
  };
  for (const Case& c : cases) {
    if (c.others && !root()) continue;
    for (const char* name : {"registry.reg", "lumbra.ini"}) {
      const fs::path file = dir.write(name, "");
      fs::permissions(file, c.mode);
      if (c.others) {
        ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
      }
      if (std::string(name) == "lumbra.ini") {
        linuxp::LinuxProcess process;
        ASSERT_EQ(process.replaceFile(file.string(), "[TPosSave]\nTop=1\n"), ERROR_SUCCESS) << c.what;
      } else {
        linuxp::FileRegistryStore store(file.string());
        store.createKey("Software\\lumbra", true, nullptr);
      }
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(static_cast<fs::perms>(st.st_mode & 0777), c.expected) << c.what << ", " << name;
      EXPECT_EQ(st.st_uid, ::geteuid()) << c.what << ", " << name;
    }
  }
}

// A copy that is not installed keeps its position file beside itself only
// in a directory of the user's that nobody else may write in.
TEST_F(HostileFiles, OnlyADirectoryOfTheUsersAloneTakesTheFileBesideTheProgram) {
  const struct Case {
    const char* what;
    mode_t mode;
    bool others;
    bool beside;
  } cases[] = {
      {"the user's, private", 0700, false, true},
      {"the user's, readable by all", 0755, false, true},
      {"sticky and open to all, as /tmp", 01777, false, false},
      {"open to the group", 0775, false, false},
      {"open to others", 0757, false, false},
      {"another user's, open to all", 0777, true, false},
  };
  linuxp::LinuxProcess process;
  int n = 0;
  for (const Case& c : cases) {
    if (c.others && !root()) continue;
    const fs::path programDir = dir / ("program-" + std::to_string(n++));
    fs::create_directory(programDir);
    ASSERT_EQ(::chmod(programDir.c_str(), c.mode), 0);
    if (c.others) {
      ASSERT_EQ(::chown(programDir.c_str(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(process.directoryWritableByUserAlone(programDir.string() + "/"), c.beside) << c.what;
  }
}

}  // namespace
}  // namespace lumbra
