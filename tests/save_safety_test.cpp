// The two settings files under hostile conditions: a process killed at any
// moment of a save, a full disk, a directory it may not write, a symbolic
// link planted in a file's place. Each time the file on disk reads whole,
// with either the old or the new content, and nothing half written is left.
#include <gtest/gtest.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/core/kernel/ini_text.h"
#include "platform/core/kernel/regedit4.h"
#include "platform/core/kernel/registry.h"
#include "platform/core/kernel/registry_store.h"
#include "platform/linux/linux_process.h"
#include "platform/linux/registry_file_store.h"
#include "tests/child_process.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The "update" value of a registry file; throws when the file doesn't parse.
std::optional<std::string> registryUpdate(const fs::path& file) {
  const RegistryTree tree = ParseRegedit4(slurp(file), "HKEY_CURRENT_USER");
  const RegistryTree::Key* key = tree.find("Software\\lumbra");
  if (!key) return std::nullopt;
  const RegValue* v = key->value("update");
  if (!v || v->type != REG_SZ) return std::nullopt;
  return std::string(v->data.begin(), v->data.end());
}

std::vector<std::string> directoryNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsSaves : public ::testing::Test {
 protected:
  TempTree dir{"saves"};
  fs::path reg = dir / "registry.reg";
  fs::path ini = dir / "lumbra.ini";

  // One save of `value` to both files by a process of its own; its two
  // report lines.
  std::pair<std::string, std::string> SaveOnce(const std::string& value, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{BuiltProgram("lumbra_settings_saver"), "once", reg.string(), ini.string(), value};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ChildProcess saver(argv);
    auto first = saver.readLine(std::chrono::seconds(20));
    auto second = saver.readLine(std::chrono::seconds(20));
    saver.wait();
    return {first.value_or("(nothing)"), second.value_or("(nothing)")};
  }

  // The files hold `value` and a second section and value that no save touches.
  void Prepare(const std::string& value) {
    dir.write("lumbra.ini", "; kept\n[Other]\nx=1\n\n[TPosSave]\nTop=" + value + "\n");
    dir.write("registry.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\lumbra]\n\"title\"=\"true\"\n\"update\"=\"" +
                                  value + "\"\n");
  }
};

// Values long enough that a save spends real time writing, so that kills
// land inside writes as well as between them.
const std::string kOld(12000, 'a');
const std::string kNew(9000, 'b');

TEST_F(SettingsSaves, AKillAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
  constexpr int kKills = 300;
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  int sawOld = 0, sawNew = 0;
  for (int i = 0; i < kKills; ++i) {
    {
      ChildProcess saver(
          {BuiltProgram("lumbra_settings_saver"), "loop", reg.string(), ini.string(), kOld, kNew});
      ASSERT_EQ(saver.readLine(std::chrono::seconds(20)), "ready") << "kill " << i;
      usleep(static_cast<useconds_t>(delayUs(random)));
      saver.kill(SIGKILL);
      saver.wait();
    }
    std::optional<std::string> update;
    try {
      update = registryUpdate(reg);
    } catch (const Regedit4Error& e) {
      FAIL() << "kill " << i << ": the registry file does not parse: " << e.what();
    }
    ASSERT_TRUE(update == kOld || update == kNew) << "kill " << i << ": registry value of "
                                                  << (update ? update->size() : 0) << " bytes";
    const std::string text = slurp(ini);
    const auto top = ini::FindValue(text, "TPosSave", "Top");
    ASSERT_TRUE(top == kOld || top == kNew) << "kill " << i << ": INI value of " << (top ? top->size() : 0) << " bytes";
    (top == kOld ? sawOld : sawNew)++;
  }
  // Both contents were caught: the kills did land across the saves.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  // What the kills left beside the two files are temporary files only; once
  // they are old enough, the next save clears them away.
  for (const std::string& name : directoryNames(dir.path()))
    if (name != "registry.reg" && name != "lumbra.ini") {
      EXPECT_TRUE(name.ends_with(".tmp")) << name;
      const timespec longAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
      ::utimensat(AT_FDCWD, (dir / name).c_str(), longAgo, 0);
    }
  EXPECT_EQ(SaveOnce("done"), std::make_pair(std::string("registry ok"), std::string("ini ok")));
  EXPECT_EQ(directoryNames(dir.path()), (std::vector<std::string>{"lumbra.ini", "registry.reg"}));
}

// A tiny file system of its own, filled up, when we may mount one (root);
// else a file size limit on the saving process, which fails its writes the
// same way as far as it can tell.
TEST_F(SettingsSaves, AFullDiskFailsTheSaveWithItsErrorAndKeepsTheOldFile) {
  std::vector<std::string> extra;
  const fs::path small = dir / "small";
  fs::create_directory(small);
  const bool mounted = geteuid() == 0 && ::mount("lumbra-test", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                                 "size=64k,mode=0700") == 0;
  struct Unmount {
    bool on;
    fs::path at;
    ~Unmount() {
      if (on) ::umount2(at.c_str(), MNT_DETACH);
    }
  } unmount{mounted, small};
  Prepare("old");
  const std::string prepared = slurp(reg), preparedIni = slurp(ini);
  if (mounted) {
    reg = small / "registry.reg";
    ini = small / "lumbra.ini";
    fs::copy_file(dir / "registry.reg", reg);
    fs::copy_file(dir / "lumbra.ini", ini);
    // Fill what is left of it.
    std::ofstream filler(small / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    while (filler.write(block.data(), block.size())) filler.flush();
  } else {
    extra = {"--fsize", "4096"};
  }
  const auto before = directoryNames(reg.parent_path());

  const auto [registry, profile] = SaveOnce(std::string(20000, 'n'), extra);
  EXPECT_EQ(registry, "registry error Failed to set data for 'update'") << (mounted ? "tmpfs" : "RLIMIT_FSIZE");
  EXPECT_EQ(profile, "ini error " + std::to_string(ERROR_DISK_FULL) + " Unable to write to " + ini.string());
  EXPECT_EQ(slurp(reg), prepared);
  EXPECT_EQ(slurp(ini), preparedIni);
  EXPECT_EQ(directoryNames(reg.parent_path()), before) << "a temporary file was left";
}

// Permissions don't bind root: there the save runs as the unprivileged user.
TEST_F(SettingsSaves, AnUnwritableDirectoryFailsTheSaveWithItsErrorAndKeepsTheOldFile) {
  std::vector<std::string> extra;
  if (geteuid() == 0) {
    if (!getpwnam("nobody")) GTEST_SKIP() << "no unprivileged user to save as";
    extra = {"--as-nobody"};
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  }
  Prepare("old");
  fs::permissions(reg, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const std::string prepared = slurp(reg), preparedIni = slurp(ini);
  if (geteuid() != 0) fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const auto before = directoryNames(dir.path());

  const auto [registry, profile] = SaveOnce("new", extra);
  EXPECT_EQ(registry, "registry error Failed to set data for 'update'");
  EXPECT_EQ(profile, "ini error " + std::to_string(ERROR_ACCESS_DENIED) + " Unable to write to " + ini.string());
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(slurp(reg), prepared);
  EXPECT_EQ(slurp(ini), preparedIni);
  EXPECT_EQ(directoryNames(dir.path()), before);
}

// Saving through either file's provider: the registry store and the
// process host's replace (the profile functions' save).
class PlantedLinks : public ::testing::Test {
 protected:
  TempTree dir{"links"};
  fs::path other = dir / "someone-elses-file";
  const std::string otherText = "not ours\n";

  static void SaveRegistry(const fs::path& file) {
    linuxp::FileRegistryStore store(file.string());
    ASSERT_EQ(store.createKey("Software\\lumbra", true, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(store.setValue("Software\\lumbra", "title", RegValue{REG_SZ, {'t', 'r', 'u', 'e'}}), ERROR_SUCCESS);
  }
  static void SaveIni(const fs::path& file) {
    linuxp::LinuxProcess process;
    ASSERT_EQ(process.replaceFile(file.string(), "[TPosSave]\nTop=1\n"), ERROR_SUCCESS);
  }
  void Check(const fs::path& file, const std::string& what) {
    EXPECT_FALSE(fs::is_symlink(file)) << what << ": the link is still there";
    EXPECT_TRUE(fs::is_regular_file(file)) << what;
    EXPECT_EQ(slurp(other), otherText) << what << ": the linked file was written";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << what;
  }
};

// Another user's link in the file's place is replaced, never followed.
TEST_F(PlantedLinks, ALinkOfAnotherUserIsReplacedNotFollowed) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root to give a link to another user";
  dir.write("someone-elses-file", otherText);
  for (const char* name : {"registry.reg", "lumbra.ini"}) {
    fs::create_symlink(other, dir / name);
    ASSERT_EQ(::lchown((dir / name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  SaveRegistry(dir / "registry.reg");
  Check(dir / "registry.reg", "registry");
  SaveIni(dir / "lumbra.ini");
  Check(dir / "lumbra.ini", "INI");
}

// Our own link that leads to somebody else's file is not followed either.
TEST_F(PlantedLinks, ALinkToAnotherUsersFileIsReplacedNotFollowed) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root to give a file to another user";
  dir.write("someone-elses-file", otherText);
  ASSERT_EQ(::chown(other.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  for (const char* name : {"registry.reg", "lumbra.ini"}) fs::create_symlink(other, dir / name);
  SaveRegistry(dir / "registry.reg");
  Check(dir / "registry.reg", "registry");
  SaveIni(dir / "lumbra.ini");
  Check(dir / "lumbra.ini", "INI");
}

TEST_F(PlantedLinks, NewFilesAreTheUsersAlone) {
  const mode_t old = ::umask(0);  // even a permissive umask gives 0600
  SaveRegistry(dir / "registry.reg");
  SaveIni(dir / "lumbra.ini");
  ::umask(old);
  for (const char* name : {"registry.reg", "lumbra.ini"})
    EXPECT_EQ(fs::status(dir / name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << name;
}

}  // namespace
}  // namespace lumbra
