// The private profile functions: the INI text itself, then the files on the
// Linux provider in a temporary directory (a file another program wrote,
// atomic replaces, writes that must fail, damaged files moved aside).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/core/kernel/ini_text.h"
#include "platform/core/kernel/profile.h"
#include "platform/core/platform.h"
#include "platform/linux/inotify_notices.h"
#include "platform/linux/linux_process.h"
#include "platform/sim/sim_machine.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ the text

TEST(IniText, FindsValuesAsWindowsReadsThem) {
  const std::string text =
      "\xEF\xBB\xBF[Main]\r\n"
      "  Key One =  spaced value \t\r\n"
      "quoted=\"  kept  \"\n"
      "half='open\n"
      "empty=\n"
      "blank=\"\"\n"
      "single=''\n"
      "; hidden=1\n"
      "stray line\n"
      "eq=a=b\n"
      "[ main ]\n"
      "late=no\n"
      "[Next\n"
      "key one=other section\n";
  const struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"main", "KEY ONE", "spaced value"},  // a byte order mark, CRLF, blanks and case
      {"Main", "quoted", "  kept  "},       // quotes go, what they held stays
      {"Main", "half", "'open"},
      {"Main", "empty", ""},
      {"Main", "blank", ""},  // a pair of quotes holding nothing
      {"Main", "single", ""},
      {"Main", "; hidden", std::nullopt},  // comments are no keys
      {"Main", "stray line", std::nullopt},
      {"Main", "eq", "a=b"},
      {"Main", "late", std::nullopt},  // only the first section of a name counts
      {"next", "key one", "other section"},  // "[" without "]"
      {"Missing", "Key One", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ini::FindValue(text, c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(IniText, SetValueTouchesOnlyItsOwnLine) {
  const struct Case {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* after;
  } cases[] = {
      {"new file", "", "TPosSave", "Top", "[TPosSave]\nTop=7\n"},
      {"replace, file's spelling kept", "[A]\n  TOP = 1 ; x\nb=2\n", "a", "Top", "[A]\nTOP=7\nb=2\n"},
      {"key before the blank lines", "[A]\nb=2\n\n\n[B]\n", "A", "Top", "[A]\nb=2\nTop=7\n\n\n[B]\n"},
      {"key after a comment", "[A]\n; note\n\n", "A", "Top", "[A]\n; note\nTop=7\n\n"},
      {"key into an empty section", "[A]\r\n[B]\r\n", "A", "Top", "[A]\r\nTop=7\r\n[B]\r\n"},
      // A file cut off in its last line is written back as whole lines.
      {"last line without its end", "[A]\nb=2", "A", "Top", "[A]\nb=2\nTop=7\n"},
      {"a cut-off line after the key", "[A]\r\nTop=1\r\nLef", "A", "Top", "[A]\r\nTop=7\r\nLef\r\n"},
      // Found by fuzzing: a CR closing the text without an LF ends the
      // line as a reader sees it; the key went onto that line and could
      // not be read back, and then a CRLF after it put the CR into the
      // value of the line before.
      {"last line ending in a lone CR", "[A]\r\nb=2\r]\r", "A", "Top", "[A]\r\nb=2\r]\r\nTop=7\r\n"},
      {"section after a lone CR", "[A]\nb=2\r", "B", "Top", "[A]\nb=2\r\n[B]\nTop=7\n"},
      {"section appended, CRLF kept", "x=1\r\n", "B", "Top", "x=1\r\n[B]\r\nTop=7\r\n"},
      {"section after an unended line", "[A]\nb=2", "B", "Top", "[A]\nb=2\n[B]\nTop=7\n"},
      {"first of two sections", "[A]\nx=1\n[A]\nTop=1\n", "A", "Top", "[A]\nx=1\nTop=7\n[A]\nTop=1\n"},
      {"byte order mark kept", "\xEF\xBB\xBF[A]\n", "A", "Top", "\xEF\xBB\xBF[A]\nTop=7\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini::SetValue(c.before, c.section, c.key, "7"), c.after) << c.what;
}

TEST(IniText, RefusesNamesAndValuesThatWouldBreakTheLines) {
  EXPECT_TRUE(ini::ValidSectionName("TPosSave"));
  EXPECT_TRUE(ini::ValidKeyName("Top"));
  EXPECT_TRUE(ini::ValidValue("-8 \"x\" [y] ;z"));
  for (const char* s : {"A]", "A\nB", "A\r"}) EXPECT_FALSE(ini::ValidSectionName(s)) << s;
  for (const char* k : {"", "  ", "a=b", "[A]", ";c", "a\nb"}) EXPECT_FALSE(ini::ValidKeyName(k)) << k;
  for (const char* v : {"a\nb", "a\r"}) EXPECT_FALSE(ini::ValidValue(v)) << v;
}

// ------------------------------------------------------------ the files

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The Linux process provider alone, with the kernel's file notices as the
// real backend has them.
class ProfileFiles : public ::testing::Test, public Backend {
 protected:
  ProfileFiles() {
    notices_ = std::make_unique<linuxp::InotifyNotices>();
    process_ = std::make_unique<linuxp::LinuxProcess>(notices_->fd() >= 0 ? notices_.get() : nullptr);
    Platform p;
    p.process = process_.get();
    install(p);
  }
  ~ProfileFiles() override { uninstall(); }

  // What a read gives, or "<default>".
  std::string Get(const char* section, const char* key, const fs::path& file, DWORD size = 1024) {
    std::string buffer(size, '\x7f');
    const DWORD n = GetPrivateProfileStringA(section, key, "<default>", buffer.data(), size, file.c_str());
    EXPECT_EQ(buffer[n], '\0');
    return buffer.substr(0, n);
  }
  BOOL Put(const char* section, const char* key, const char* value, const fs::path& file) {
    return WritePrivateProfileStringA(section, key, value, file.c_str());
  }

  TempTree dir{"ini"};
  std::unique_ptr<linuxp::InotifyNotices> notices_;
  std::unique_ptr<linuxp::LinuxProcess> process_;
};

TEST_F(ProfileFiles, ReadsAFileAnotherProgramWrote) {
  const fs::path file = dir / "lumbra.ini";
  fs::copy_file(fs::path(LUMBRA_FIXTURES) / "ini" / "other-program.ini", file);
  EXPECT_EQ(Get("TPosSave", "Top", file), "0x20");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(Get("tposSAVE", "LEFT", file), "$10");
  EXPECT_EQ(Get("TPosSave", "Width", file), "200");
  EXPECT_EQ(Get("TPosSave", "Height", file), "<default>");  // only in a later section of the name
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Get("FONTS", "face", file), "Tahoma");
  EXPECT_EQ(Get("Other", "Top", file), "<default>");
  EXPECT_EQ(Get("TPosSave", "Top", dir / "missing.ini"), "<default>");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Capped by the buffer, null included.
  EXPECT_EQ(Get("TPosSave", "Top", file, 3), "0x");
  EXPECT_EQ(Get("TPosSave", "Top", file, 1), "");
  EXPECT_EQ(Get("TPosSave", "Height", file, 4), "<de");
}

TEST_F(ProfileFiles, WritesKeepEveryOtherByteAndTheFilesLineEnds) {
  const fs::path file = dir / "lumbra.ini";
  fs::copy_file(fs::path(LUMBRA_FIXTURES) / "ini" / "other-program.ini", file);
  ASSERT_TRUE(Put("TPosSave", "Top", "-8", file));
  ASSERT_TRUE(Put("TPosSave", "Height", "252", file));
  ASSERT_TRUE(Put("Extra", "Seen", "yes", file));
  EXPECT_EQ(readText(file),
            "; Window places, kept by hand\r\n[Fonts]\r\nFace = Tahoma\r\n\r\n[tposSAVE]\r\n"
            "TOP=-8\r\nleft=$10\r\n; width as the dialog wrote it\r\nWidth=\"200\"\r\nHeight=252\r\n\r\n"
            "[Other]\r\nHeight=999\r\n[TPosSave]\r\nHeight=5\r\n[Extra]\r\nSeen=yes\r\n");
  EXPECT_EQ(Get("TPosSave", "Height", file), "252");
}

// Every write reads the file it replaced a moment ago, through a bare name
// the file notices watch: all four keys must survive.
TEST_F(ProfileFiles, FourWritesInARowKeepAllFourKeys) {
  InDirectory inside(dir.path());
  const char* keys[] = {"Top", "Left", "Width", "Height"};
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Put("TPosSave", keys[i], std::to_string(round * 10 + i).c_str(), "lumbra.ini"));
    EXPECT_EQ(readText(dir / "lumbra.ini"),
              "[TPosSave]\nTop=" + std::to_string(round * 10) + "\nLeft=" + std::to_string(round * 10 + 1) +
                  "\nWidth=" + std::to_string(round * 10 + 2) + "\nHeight=" + std::to_string(round * 10 + 3) + "\n");
  }
}

TEST_F(ProfileFiles, AWriteReplacesTheFileWholeAndLeavesNothingBehind) {
  const fs::path file = dir.write("lumbra.ini", "[TPosSave]\nTop=1\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream before(file, std::ios::binary);  // a reader holding the old file
  ASSERT_TRUE(Put("TPosSave", "Top", "2", file));
  std::ostringstream old;
  old << before.rdbuf();
  EXPECT_EQ(old.str(), "[TPosSave]\nTop=1\n");
  EXPECT_EQ(readText(file), "[TPosSave]\nTop=2\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(ProfileFiles, WritesThatCannotBeDoneFailAndChangeNothing) {
  const fs::path file = dir.write("lumbra.ini", "[TPosSave]\nTop=1\n");
  fs::create_directory(dir / "folder.ini");
  const struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    fs::path path;
    DWORD error;
  } cases[] = {
      {"a directory's name", "TPosSave", "Top", "2", dir / "folder.ini", ERROR_ACCESS_DENIED},
      {"a directory with its slash", "TPosSave", "Top", "2", dir.path().string() + "/", ERROR_ACCESS_DENIED},
      {"a missing directory", "TPosSave", "Top", "2", dir / "gone" / "lumbra.ini", ERROR_PATH_NOT_FOUND},
      {"a line break in the value", "TPosSave", "Top", "2\n[Evil]", file, ERROR_INVALID_PARAMETER},
      {"'=' in the key", "TPosSave", "To=p", "2", file, ERROR_INVALID_PARAMETER},
      {"']' in the section", "TPos]Save", "Top", "2", file, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(Put(c.section, c.key, c.value, c.path)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_FALSE(fs::exists(dir / "gone"));
  if (geteuid() != 0) {  // permissions don't bind root
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(process_->directoryWritableByUserAlone(dir.path().string() + "/"));
    EXPECT_FALSE(Put("TPosSave", "Top", "2", file));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    fs::permissions(dir.path(), fs::perms::owner_all);
  }
  EXPECT_EQ(readText(file), "[TPosSave]\nTop=1\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// XDG_CONFIG_HOME set for one test, and put back as it was after it.
class ScopedConfigHome {
 public:
  explicit ScopedConfigHome(const std::string& value) { setenv("XDG_CONFIG_HOME", value.c_str(), 1); }
  ~ScopedConfigHome() { had_ ? setenv("XDG_CONFIG_HOME", kept_.c_str(), 1) : unsetenv("XDG_CONFIG_HOME"); }
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

 private:
  const bool had_ = std::getenv("XDG_CONFIG_HOME") != nullptr;
  const std::string kept_ = had_ ? std::getenv("XDG_CONFIG_HOME") : "";
};

// The directory beside the program when the user can write there, else the
// user's own, made at the first write.
TEST_F(ProfileFiles, TheFileGoesToTheUsersConfigurationWhenTheProgramsDirectoryIsNotWritable) {
  const ScopedConfigHome configHome((dir / "cfg").string());
  const std::string own = (dir / "cfg" / "lumbra").string() + "/";
  const std::string programDir = dir.path().string() + "/";
  EXPECT_EQ(GetPrivateProfileDirectory(programDir), programDir);
  EXPECT_EQ(GetPrivateProfileDirectory(programDir + "missing/"), own);
  dir.write("a-file", "");
  EXPECT_EQ(GetPrivateProfileDirectory(programDir + "a-file/"), own);
  EXPECT_EQ(GetPrivateProfileDirectory(""), own);

  EXPECT_EQ(Get("TPosSave", "Top", own + "lumbra.ini"), "<default>");
  EXPECT_FALSE(fs::exists(own));  // reading makes nothing
  ASSERT_TRUE(Put("TPosSave", "Top", "3", own + "lumbra.ini"));
  EXPECT_EQ(readText(own + "lumbra.ini"), "[TPosSave]\nTop=3\n");
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
}

// An installed copy's directory is the system's even where the user (root)
// may write there: its file is the user's own. A copy that is not installed
// keeps it beside itself.
TEST_F(ProfileFiles, AnInstalledCopyKeepsItsFileInTheUsersConfiguration) {
  const ScopedConfigHome configHome((dir / "cfg").string());
  const std::string own = (dir / "cfg" / "lumbra").string() + "/";
  const struct Case {
    const char* what;
    const char* programDir;
    const char* installedData;  // made beside it when given
    bool installed;
  } cases[] = {
      {"a build tree", "src/build/", nullptr, false},
      {"an unpacked copy", "unpacked/lumbra-0.1/", nullptr, false},
      {"a bin/ without the installed data", "tools/bin/", nullptr, false},
      {"staged under a DESTDIR", "stage/usr/bin/", "stage/usr/share/lumbra/", true},
      {"installed to ~/.local", "home/.local/bin/", "home/.local/share/lumbra/", true},
      {"the build's own bin directory", "prefix/bin/", nullptr, true},
  };
  const linuxp::InstallPlaces places({(dir / "prefix" / "bin").string()});
  for (const Case& c : cases) {
    const std::string programDir = (dir / c.programDir).string();
    fs::create_directories(programDir);
    if (c.installedData) fs::create_directories(dir / c.installedData);
    linuxp::LinuxProcess process(nullptr, places);
    EXPECT_TRUE(process.directoryWritableByUserAlone(programDir)) << c.what;
    EXPECT_EQ(process.installedProgramDirectory(programDir), c.installed) << c.what;
  }
  EXPECT_EQ(GetPrivateProfileDirectory((dir / "stage/usr/bin/").string()), own);
  EXPECT_EQ(GetPrivateProfileDirectory((dir / "src/build/").string()), (dir / "src/build/").string());
  // The system's program directories, however the machine links them.
  for (const char* system : {"/usr/bin/", "/usr/bin", "/bin/", "/usr/local/bin/"}) {
    if (!fs::is_directory(system)) continue;
    EXPECT_TRUE(linuxp::InstallPlaces::Default().holds(system)) << system;
  }
  EXPECT_FALSE(linuxp::InstallPlaces::Default().holds(""));
}

// A file that can't be used reads as empty; the first write moves it aside
// and says where, so the user's text is never written over.
TEST_F(ProfileFiles, ADamagedFileIsMovedAsideBeforeTheFirstWrite) {
  const std::string withNul("[TPosSave]\nTop=1\0\n", 18);
  const std::string tooLarge = "[TPosSave]\nTop=1\n" + std::string(kMaxProfileFileSize, ';');
  const struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string kept;  // what the file held
  } cases[] = {
      {"NUL bytes", [&](const fs::path& f) { dir.write(f.filename(), withNul); }, withNul},
      {"too large", [&](const fs::path& f) { dir.write(f.filename(), tooLarge); }, tooLarge},
      {"a pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir / "lumbra.ini";
    fs::remove(file);
    fs::remove(dir / "lumbra.ini.bad.1");
    dir.write("lumbra.ini.bad", "an older damaged file");
    c.make(file);
    EXPECT_EQ(Get("TPosSave", "Top", file), "<default>");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Put("TPosSave", "Left", "5", file));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(file.string() + ".bad.1"), std::string::npos) << said;
    EXPECT_EQ(readText(file), "[TPosSave]\nLeft=5\n");
    EXPECT_EQ(readText(dir / "lumbra.ini.bad"), "an older damaged file");
    if (!c.kept.empty()) {
      EXPECT_EQ(readText(dir / "lumbra.ini.bad.1"), c.kept);
    }
    EXPECT_EQ(fs::is_fifo(dir / "lumbra.ini.bad.1"), c.kept.empty());
  }
}

TEST_F(ProfileFiles, ADamagedFileThatCannotBeMovedIsNotWrittenOver) {
  const fs::path file = dir / "lumbra.ini";
  const std::string damaged("Top=\0", 5);
  dir.write("lumbra.ini", damaged);
  dir.write("lumbra.ini.bad", "");
  for (int i = 1; i < 100; ++i) dir.write("lumbra.ini.bad." + std::to_string(i), "");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Put("TPosSave", "Top", "5", file));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_NE(said.find("can't be moved aside"), std::string::npos) << said;
  EXPECT_EQ(readText(file), damaged);
}

// Found by fuzzing: an empty file, which a provider may hand over with no
// buffer at all, was searched for NUL bytes through a null pointer.
TEST(ProfileOnAnyProvider, AnEmptyFileReadsAsEmptyAndTakesAWrite) {
  sim::SimMachine m;
  m.process.files["/opt/lumbra/lumbra.ini"] = {};
  char buffer[16];
  EXPECT_EQ(GetPrivateProfileStringA("TPosSave", "Top", "7", buffer, sizeof buffer, "/opt/lumbra/lumbra.ini"), 1u);
  EXPECT_STREQ(buffer, "7");
  ASSERT_NE(WritePrivateProfileStringA("TPosSave", "Top", "8", "/opt/lumbra/lumbra.ini"), FALSE);
  const auto& saved = m.process.files["/opt/lumbra/lumbra.ini"];
  EXPECT_EQ(std::string(saved.begin(), saved.end()), "[TPosSave]\nTop=8\n");
}

}  // namespace
}  // namespace lumbra
