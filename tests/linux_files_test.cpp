// The Linux process provider on a real temporary directory: its program
// path and id, whole-file reads through the kept descriptors, and the
// kernel's file notices that let an unchanged file go unread.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/linux/inotify_notices.h"
#include "platform/linux/linux_process.h"
#include "platform/linux/local_files.h"
#include "tests/temp_tree.h"

namespace lumbra {

void PrintTo(FileRead r, std::ostream* os) {
  static const char* const names[] = {"Done", "CannotOpen", "TooLarge", "ReadFailed"};
  *os << names[static_cast<int>(r)];
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kLimit = 1024;

TEST(LinuxProcess, ProgramPathAndIdAreThisProcesss) {
  linuxp::LinuxProcess self;
  EXPECT_EQ(self.programPath(), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(self.processId(), static_cast<DWORD>(::getpid()));
}

class LinuxFiles : public ::testing::Test {
 protected:
  // What a read of `path` gives: the bytes, or empty with the outcome.
  std::pair<FileRead, Bytes> Read(linuxp::LocalFiles& files, const fs::path& path, std::size_t limit = kLimit) {
    Bytes bytes;
    const FileRead r = files.read(path.string(), limit, bytes);
    return {r, bytes};
  }
  static std::pair<FileRead, Bytes> Done(const Bytes& bytes) { return {FileRead::Done, bytes}; }
  static std::pair<FileRead, Bytes> Failed(FileRead r) { return {r, {}}; }

  TempTree dir{"files"};
};

TEST_F(LinuxFiles, ReadsWholeRegularFilesOnly) {
  linuxp::LocalFiles files;
  const Bytes small{1, 2, 3, 0, 5};
  dir.write("small.ico", small);
  dir.write("empty.ico", Bytes{});
  dir.write("large.ico", Bytes(kLimit + 1, 7));
  dir.write("limit.ico", Bytes(kLimit, 7));
  fs::create_directory(dir / "folder.ico");
  ASSERT_EQ(::mkfifo((dir / "pipe.ico").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::pair<FileRead, Bytes> expected;
  } const cases[] = {
      {"small.ico", Done(small)},
      {"empty.ico", Done({})},
      {"limit.ico", Done(Bytes(kLimit, 7))},
      {"large.ico", Failed(FileRead::TooLarge)},
      {"missing.ico", Failed(FileRead::CannotOpen)},
      {"folder.ico", Failed(FileRead::CannotOpen)},  // a directory is no file
      {"pipe.ico", Failed(FileRead::CannotOpen)},    // nor is a pipe, and it doesn't block
  };
  for (int round = 0; round < 2; ++round) {  // the second from kept descriptors
    for (const Case& c : cases) EXPECT_EQ(Read(files, dir / c.name), c.expected) << c.name << " round " << round;
  }
}

// Every read sees the file as it is now: written again with other bytes of
// the same size, replaced by a rename, gone, a directory in its place, and
// back again; more names than are kept at once.
TEST_F(LinuxFiles, EveryReadSeesTheFileAsItIsNow) {
  linuxp::LocalFiles files;
  const Bytes w(64, 0xFF), b(64, 0x00);
  const fs::path path = dir.write("3.ico", w);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Read(files, path), Done(w));
    dir.write("3.ico", b);
    EXPECT_EQ(Read(files, path), Done(b));
    dir.write("3.ico", w);
  }
  fs::rename(dir.write("new.ico", b), path);
  EXPECT_EQ(Read(files, path), Done(b));
  fs::remove(path);
  EXPECT_EQ(Read(files, path), Failed(FileRead::CannotOpen));
  fs::create_directory(path);
  EXPECT_EQ(Read(files, path), Failed(FileRead::CannotOpen));
  fs::remove(path);
  dir.write("3.ico", w);
  EXPECT_EQ(Read(files, path), Done(w));
  // Six names in turn, each changed between its reads.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 6; ++i) {
      const Bytes mine(8, static_cast<std::uint8_t>(round * 10 + i));
      const fs::path name = dir.write(std::to_string(i) + ".cur", mine);
      EXPECT_EQ(Read(files, name), Done(mine)) << i;
    }
  }
}

TEST_F(LinuxFiles, BareNameIsLookedForInTheCurrentDirectory) {
  linuxp::LinuxProcess process;
  dir.write("2.ico", Bytes{9, 8, 7});
  InDirectory inside(dir.path());
  Bytes bytes;
  EXPECT_EQ(process.readFile("2.ico", kLimit, bytes), FileRead::Done);
  EXPECT_EQ(bytes, (Bytes{9, 8, 7}));
  EXPECT_EQ(process.readFile("1.ico", kLimit, bytes), FileRead::CannotOpen);
  EXPECT_EQ(bytes, (Bytes{9, 8, 7}));
}

// ------------------------------------------------------- watched files

// The kernel's notices, in a directory of their own (the working directory,
// as for the program's bare icon names).
class WatchedFiles : public LinuxFiles {
 protected:
  void SetUp() override {
    inside_ = std::make_unique<InDirectory>(dir.path());
    notices_ = std::make_unique<linuxp::InotifyNotices>();
    ASSERT_GE(notices_->fd(), 0);
  }
  void TearDown() override {
    notices_.reset();
    inside_.reset();
  }
  // Whether the notices moved since the last call.
  bool Moved() {
    notices_->serve();
    const bool moved = notices_->changes() != last_;
    last_ = notices_->changes();
    return moved;
  }
  std::unique_ptr<InDirectory> inside_;
  std::unique_ptr<linuxp::InotifyNotices> notices_;
  std::uint64_t last_ = 0;
};

TEST_F(WatchedFiles, EveryKindOfChangeToAWatchedNameIsNoticed) {
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"write", [&] { std::ofstream("a.ico", std::ios::app) << "x"; }},
      {"truncate", [&] { fs::resize_file("a.ico", 0); }},
      {"chmod", [&] { fs::permissions("a.ico", fs::perms::owner_read); }},
      {"rename over",
       [&] {
         fs::rename(dir.write("b.ico", Bytes{1, 2}), "a.ico");
       }},
      {"delete", [&] { fs::remove("a.ico"); }},
      {"hard link", [&] { fs::create_hard_link("a.ico", "c.ico"); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    fs::remove("c.ico");
    dir.write("a.ico", Bytes{0, 0, 1, 0});
    ASSERT_TRUE(notices_->watch("a.ico"));
    Moved();
    EXPECT_FALSE(Moved());
    change();
    EXPECT_TRUE(Moved());
  }
  // A file reached through a second name is still watched when the first
  // name lets go of it.
  fs::remove("c.ico");
  dir.write("a.ico", Bytes{0, 0, 1, 0});
  fs::create_hard_link("a.ico", "c.ico");
  ASSERT_TRUE(notices_->watch("a.ico"));
  ASSERT_TRUE(notices_->watch("c.ico"));
  notices_->unwatch("a.ico");
  Moved();
  std::ofstream("c.ico", std::ios::app) << "x";
  EXPECT_TRUE(Moved());
}

TEST_F(WatchedFiles, NamesThatCannotBeWatchedReliablyAreRefused) {
  dir.write("a.ico", Bytes{0});
  fs::create_directory("sub");
  dir.write("sub/a.ico", Bytes{0});
  fs::create_symlink("a.ico", "link.ico");
  for (const char* name : {"sub/a.ico", "./a.ico", "link.ico", "missing.ico", "sub", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(notices_->watch(name));
  }
}

// With notices in force a watched file is not looked at again until they
// move; then the file is read as it is now.
TEST_F(WatchedFiles, ReadsFollowTheNotices) {
  const Bytes w(64, 0xFF), b(64, 0x00);
  linuxp::LocalFiles files(notices_.get());
  dir.write("3.ico", w);
  EXPECT_EQ(Read(files, "3.ico"), Done(w));

  dir.write("3.ico", b);
  EXPECT_EQ(Read(files, "3.ico"), Done(w)) << "looked at though nothing was noticed yet";
  notices_->serve();
  EXPECT_EQ(Read(files, "3.ico"), Done(b));

  fs::rename(dir.write("new.ico", w), "3.ico");
  notices_->serve();
  EXPECT_EQ(Read(files, "3.ico"), Done(w));
  // A write into the file that replaced the first one is noticed too.
  dir.write("3.ico", b);
  notices_->serve();
  EXPECT_EQ(Read(files, "3.ico"), Done(b));

  fs::remove("3.ico");
  notices_->serve();
  EXPECT_EQ(Read(files, "3.ico"), Failed(FileRead::CannotOpen));
  EXPECT_EQ(Read(files, "3.ico"), Failed(FileRead::CannotOpen));
  dir.write("3.ico", w);
  notices_->serve();
  EXPECT_EQ(Read(files, "3.ico"), Done(w));
  // A smaller limit still holds for what was kept.
  EXPECT_EQ(Read(files, "3.ico", w.size() - 1), Failed(FileRead::TooLarge));

  // A name the notices refuse is read every time.
  fs::create_symlink("3.ico", "2.ico");
  EXPECT_EQ(Read(files, "2.ico"), Done(w));
  dir.write("3.ico", b);
  EXPECT_EQ(Read(files, "2.ico"), Done(b));
}

// A program file read from the current directory is not looked for there
// again until the notices move; then its own copy is found as before.
TEST_F(WatchedFiles, AProgramFileInTheCurrentDirectoryIsLookedForAgainOnlyAfterANotice) {
  const Bytes mine{1, 1}, own{2, 2}, newer{3, 3};
  dir.write("share/lumbra/own.ico", own);
  const char* before = std::getenv("XDG_DATA_DIRS");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_DATA_DIRS", (dir.path() / "share").c_str(), 1);
  linuxp::LinuxProcess process(notices_.get());
  auto read = [&] {
    Bytes bytes;
    const FileRead r = process.readProgramFile("own.ico", kLimit, bytes);
    return std::pair{r, bytes};
  };

  dir.write("own.ico", mine);
  EXPECT_EQ(read(), Done(mine));
  EXPECT_EQ(read(), Done(mine));
  fs::remove("own.ico");
  EXPECT_EQ(read(), Done(mine)) << "looked for though nothing was noticed yet";
  notices_->serve();
  EXPECT_EQ(read(), Done(own));
  // Read from the program's own copy, the current directory is looked at
  // on every read: a copy put there is used at once.
  dir.write("own.ico", newer);
  EXPECT_EQ(read(), Done(newer));

  if (saved) {
    ::setenv("XDG_DATA_DIRS", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_DIRS");
  }
}

}  // namespace
}  // namespace lumbra
