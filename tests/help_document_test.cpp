// The help viewer on Linux: where the document for "lumbra98.hlp" is
// looked for, what each help command opens, and the shipped document
// itself. A recording opener stands in for xdg-open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "platform/linux/help_document.h"
#include "platform/sim/sim_launcher.h"
#include "tests/shipped_files.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

// Checks how a help file name becomes an opened page. The viewer turns the name into an ordered
// list of candidate paths, picks the first usable one, and hands its file address to an opener,
// which here only records it. Most tests lay out files in a temporary tree and then compare the
// candidates, the chosen path or the recorded addresses. The last test reads the shipped page
// itself and checks its ids, links and wording.
constexpr UINT kHelpContext = 1, kHelpQuit = 2, kHelpContents = 3, kHelpFinder = 0x000b, kHelpKey = 0x0101;
constexpr const char* kHelpFile = "lumbra98.hlp";
constexpr const char* kPage = "<html><body>help</body></html>\n";

// An installed layout: prefix/bin/ for the program, prefix/share/lumbra/
// beside it, and two data directories.
class HelpDocumentTest : public ::testing::Test {
 protected:
  std::string bin() const { return (tree / "prefix/bin").string(); }
  std::string dataDirs() const { return (tree / "data1").string() + ":" + (tree / "data2").string(); }
  // An empty optional stands for a directory list that was not set, which is different from
  // passing an empty string. Each viewer gets the fixture's opener, so a test can read
  // opener.opened after a call to show.
  linuxp::HelpDocument viewer(std::optional<std::string> dirs) { return linuxp::HelpDocument(opener, bin(), dirs); }
  std::string url(const std::string& relative) const { return "file://" + (tree / relative).string(); }

  TempTree tree{"help"};
  sim::SimLauncher opener;
};

TEST_F(HelpDocumentTest, LooksBesideTheProgramThenInTheInstalledShareThenTheDataDirectories) {
  fs::create_directories(bin());
  auto help = viewer(dataDirs());
  const std::vector<std::string> expected = {
      (tree / "prefix/bin/lumbra98.html").string(), (tree / "prefix/share/lumbra/lumbra98.html").string(),
      (tree / "data1/lumbra/lumbra98.html").string(), (tree / "data2/lumbra/lumbra98.html").string()};
  EXPECT_EQ(help.places(kHelpFile), expected);

  // Each place wins over those after it.
  EXPECT_EQ(help.find(kHelpFile), "");
  // Files are added from the last place to the first and left there, so each new one has to beat
  // all those already written. In forward order the first file would win every time and prove
  // nothing about the rest.
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
    tree.write(fs::path(*it).lexically_relative(tree.path()), kPage);
    EXPECT_EQ(help.find(kHelpFile), *it);
  }
}

TEST_F(HelpDocumentTest, DataDirectoriesDefaultAndRelativeOnesAreIgnored) {
  EXPECT_EQ(viewer(std::nullopt).places("x.hlp"),
            (std::vector<std::string>{bin() + "/x.html", (tree / "prefix/share/lumbra/x.html").string(),
                                      "/usr/local/share/lumbra/x.html", "/usr/share/lumbra/x.html"}));
  // A list that is set but empty falls back to the same two defaults: two places by the program
  // plus two system ones make 4.
  EXPECT_EQ(viewer("").places("x.hlp").size(), 4u);
  // The relative entry and the empty one between the colons are dropped, and the trailing slash of
  // the last does not lead to a double slash.
  EXPECT_EQ(viewer("relative/dir::/abs/").places("x.hlp"),
            (std::vector<std::string>{bin() + "/x.html", (tree / "prefix/share/lumbra/x.html").string(),
                                      "/abs/lumbra/x.html"}));
  // Without the program's directory only the data directories are left.
  linuxp::HelpDocument noProgram(opener, "", "/abs");
  EXPECT_EQ(noProgram.places("x.hlp"), std::vector<std::string>{"/abs/lumbra/x.html"});
}

TEST_F(HelpDocumentTest, OnlyAPlainFileNameNamesADocument) {
  tree.write("prefix/bin/lumbra98.html", kPage);
  // This file really exists one level above the program, so "../secret.hlp" must be turned down
  // for its name and not because nothing is there.
  tree.write("prefix/secret.html", kPage);
  auto help = viewer(dataDirs());
  for (const char* name : {"", "../secret.hlp", "..", "a..b.hlp", "/etc/passwd", "sub/lumbra98.hlp", "./lumbra98.hlp"}) {
    EXPECT_TRUE(help.places(name).empty()) << name;
    EXPECT_FALSE(help.show(name, kHelpContents, 0)) << name;
    // Quit succeeds for a good name without opening anything, so a false here shows that the name
    // is checked whatever the command.
    EXPECT_FALSE(help.show(name, kHelpQuit, 0)) << name;
  }
  // The length of 13 keeps the null character inside the string; without it the literal would end
  // after "lumbra98", an acceptable name.
  EXPECT_TRUE(help.places(std::string("lumbra98\0.hlp", 13)).empty());
  EXPECT_TRUE(opener.opened.empty());
  // The extension is replaced, or added to a name without one.
  EXPECT_EQ(help.places("LUMBRA98.HLP").front(), bin() + "/LUMBRA98.html");
  EXPECT_EQ(help.places("readme").front(), bin() + "/readme.html");
  // Only the last extension is replaced; earlier dots stay in the name.
  EXPECT_EQ(help.places("a.b.hlp").front(), bin() + "/a.b.html");
}

TEST_F(HelpDocumentTest, EachCommandOpensWhatItNames) {
  tree.write("prefix/share/lumbra/lumbra98.html", kPage);
  auto help = viewer(dataDirs());
  const std::string doc = url("prefix/share/lumbra/lumbra98.html");
  struct Case {
    UINT command;
    DWORD data;
    std::string opens;  // empty: nothing opened
  };
  // A context number becomes a fragment and is printed unsigned, so the largest 32-bit value does
  // not turn into -1. Quit opens nothing yet still counts as success, and the key command's data
  // is ignored.
  const Case cases[] = {
      {kHelpContents, 0, doc},
      {kHelpContext, 42, doc + "#context-42"},
      {kHelpContext, 4294967295u, doc + "#context-4294967295"},
      {kHelpQuit, 0, ""},
      {kHelpFinder, 0, doc},
      {kHelpKey, 7, doc},
  };
  for (const Case& c : cases) {
    // The opener keeps adding to its list, so it is emptied before each case.
    opener.opened.clear();
    EXPECT_TRUE(help.show(kHelpFile, c.command, c.data)) << c.command;
    EXPECT_EQ(opener.opened, c.opens.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opens})
        << c.command;
  }
}

TEST_F(HelpDocumentTest, TheAddressIsPercentEncoded) {
  linuxp::HelpDocument help(opener, (tree / "my progs/bin#1").string(), std::nullopt);
  tree.write("my progs/bin#1/lumbra98.html", kPage);
  ASSERT_TRUE(help.show(kHelpFile, kHelpContents, 0));
  ASSERT_EQ(opener.opened.size(), 1u);
  // A raw # would start a fragment and cut the path short, so it becomes %23, and the space %20.
  // The temporary tree's own path is compared as it stands, so it must hold no character that
  // needs encoding.
  EXPECT_EQ(opener.opened[0], "file://" + tree.path().string() + "/my%20progs/bin%231/lumbra98.html");
}

TEST_F(HelpDocumentTest, NoDocumentOrNoOpenerShowsNothing) {
  auto help = viewer(dataDirs());
  EXPECT_FALSE(help.show(kHelpFile, kHelpContents, 0));
  EXPECT_TRUE(opener.opened.empty());
  // A directory or an unreadable file in its place is no document.
  fs::create_directories(tree / "prefix/bin/lumbra98.html");
  tree.write("data1/lumbra/lumbra98.html", kPage);
  ::chmod((tree / "data1/lumbra/lumbra98.html").c_str(), 0);
  if (::access((tree / "data1/lumbra/lumbra98.html").c_str(), R_OK) != 0) {  // root reads anything
    EXPECT_FALSE(help.show(kHelpFile, kHelpContents, 0));
    EXPECT_TRUE(opener.opened.empty());
  }
  // For root the file stayed readable and would win over the one in data2, so it has to go.
  tree.remove("data1/lumbra/lumbra98.html");
  tree.write("data2/lumbra/lumbra98.html", kPage);
  opener.fail = true;
  EXPECT_FALSE(help.show(kHelpFile, kHelpContents, 0));
  // The address is recorded even though opening failed: show did find the document, passing over
  // the directory in the first place, and tried just once.
  EXPECT_EQ(opener.opened, std::vector<std::string>{url("data2/lumbra/lumbra98.html")});
}

// ---------------------------------------------------------------- the document

TEST(ShippedHelpDocument, StandsAloneAndItsContentsLinksLead) {
  std::ifstream in(ShippedFilePath("lumbra98.html"));
  ASSERT_TRUE(in) << "resources/lumbra98.html is missing";
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // Nothing is fetched from elsewhere: no scripts, styles, pictures or frames
  // from files or the network.
  for (const char* outside : {"src=", "<link", "<script", "url(", "@import", "<iframe", "<object", "<embed"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;

  // All ids are gathered before any link is checked, so a link may point forward in the page.
  std::set<std::string> ids;
  // The pattern contains a parenthesis followed by a quote, which would end a plain raw string;
  // hence the "re" delimiter.
  const std::regex id(R"re(\bid="([^"]+)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(ids.insert((*it)[1]).second) << "id given twice: " << (*it)[1];
  const std::regex href(R"re(\bhref="([^"]*)")re");
  int links = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[1];
    // The href pattern also matches an empty value, so that it is caught here; substr(1) below
    // would throw on an empty string.
    ASSERT_FALSE(target.empty());
    EXPECT_EQ(target[0], '#') << "a link out of the document: " << target;
    EXPECT_TRUE(ids.count(target.substr(1))) << "a link to nowhere: " << target;
    ++links;
  }
  // A lower bound on the count keeps the loop from passing merely because the pattern matched
  // nothing.
  EXPECT_GE(links, 10) << "the contents list at the top";
  // Every command of the menu and the buttons is explained.
  for (const char* command : {"Title Off", "More Info", "Ontop", "About", "Hide Taskbar", "Hide Desktop Icons",
                              "Reboot Windows", "Exit Windows", "Expand", "Restore", "Minimize", "Help", "Exit"})
    EXPECT_NE(html.find(command), std::string::npos) << command;
}

}  // namespace
}  // namespace lumbra
