// Where a file the program ships (a band picture) is read from: the current
// directory's copy first, whatever state it is in, else the program's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/program_data_places.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

TEST(ProgramFilePlaceTest, CurrentDirectoryFirstThenTheProgramsOwnCopies) {
  TempTree tree("program-files");
  const std::string cwd = (tree / "cwd").string();
  std::filesystem::create_directories(cwd);
  const std::vector<std::string> own = {(tree / "bin").string(), (tree / "share/lumbra").string()};
  tree.write("share/lumbra/3.ico", "own picture");
  tree.write("bin/2.ico", "beside the program");
  tree.write("share/lumbra/2.ico", "installed");
  tree.write("cwd/1.ico", "not an icon at all");
  tree.write("share/lumbra/1.ico", "own picture");
  std::filesystem::create_symlink(tree / "nowhere", tree / "cwd/4.ico");
  tree.write("share/lumbra/4.ico", "own picture");
  tree.write("share/lumbra/5.ico", "unreadable");
  ::chmod((tree / "share/lumbra/5.ico").c_str(), 0);
  std::filesystem::create_directories(tree / "bin/6.ico");  // a directory is no file
  tree.write("share/lumbra/6.ico", "own picture");

  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"3.ico", (tree / "share/lumbra/3.ico").string()},  // none here: the installed copy
      {"2.ico", (tree / "bin/2.ico").string()},           // beside the program before share/
      {"1.ico", "1.ico"},                                 // a broken picture here is still the one opened
      {"4.ico", "4.ico"},                                 // so is a dangling link
      {"6.ico", (tree / "share/lumbra/6.ico").string()},
      {"7.ico", ""},               // nowhere: the open fails
      {"sub/3.ico", "sub/3.ico"},  // a path is taken as given
  };
  for (const Case& c : cases) EXPECT_EQ(linuxp::ProgramFilePlace(c.name, own, cwd), c.expected) << c.name;
  if (::geteuid() != 0) {
    EXPECT_EQ(linuxp::ProgramFilePlace("5.ico", own, cwd), "") << "an unreadable copy";
  }
}

TEST(ProgramFilePlaceTest, OwnDirectoriesAreBesideTheProgramInstalledShareAndDataDirectories) {
  EXPECT_EQ(linuxp::ProgramDataDirectories("/opt/l/bin", std::string("/d1:rel:/d2/")),
            (std::vector<std::string>{"/opt/l/bin", "/opt/l/share/lumbra", "/d1/lumbra", "/d2/lumbra"}));
  EXPECT_EQ(linuxp::ProgramDataDirectories("", std::nullopt),
            (std::vector<std::string>{"/usr/local/share/lumbra", "/usr/share/lumbra"}));
}

}  // namespace
}  // namespace lumbra
