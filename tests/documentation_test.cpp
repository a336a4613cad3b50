// The manual page and the README tell every command of the menu and every
// setting the program keeps: a command or setting added to the program and
// left out of them fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/settings_key.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"

namespace lumbra {
namespace {

// Builds the main form on a simulated machine, gathers the captions of its popup menu, and looks
// for each caption and each settings value name in two text files of the source tree. The tree's
// root is two parent_path steps above LUMBRA_FIXTURES, so "/src/tests/fixtures" gives "/src". A
// file that can't be opened reads as an empty string, which the test rejects before searching. The
// manual page is cut down to one section first, so a word found elsewhere in it doesn't count.
std::string sourceFile(const std::string& relative) {
  std::ifstream in(std::filesystem::path(LUMBRA_FIXTURES).parent_path().parent_path() / relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of the manual page's section `name`, up to the next section.
std::vector<std::string> manualSection(const std::string& page, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 is a starts-with test. Each heading decides anew whether lines are
    // kept, and no heading line is kept itself.
    if (line.rfind(".SH ", 0) == 0)
      inside = line == ".SH " + name;
    else if (inside)
      lines.push_back(line);
  }
  return lines;
}

// The ".B" prefix also admits macros such as ".BR" and ".BI". The word may stand anywhere in the
// line.
bool anyBoldLineHas(const std::vector<std::string>& lines, const std::string& word) {
  for (const std::string& line : lines)
    if (line.rfind(".B", 0) == 0 && line.find(word) != std::string::npos) return true;
  return false;
}

std::string withoutAccelerator(std::string caption) {
  std::erase(caption, '&');
  return caption;
}

// Depth first: an item's own caption comes before those of its submenu. Separators, whose caption
// is "-", are left out.
void collectCaptions(TMenuItem* menu, std::vector<std::string>& out) {
  for (int i = 0; i < menu->Count(); ++i) {
    TMenuItem* item = menu->Items(i);
    if (item->Caption() != "-") out.push_back(item->Caption());
    collectCaptions(item, out);
  }
}

TEST(DocumentationTest, EveryMenuCommandAndSettingIsInTheManualPageAndTheReadme) {
  sim::SimMachine m;
  ShipIconFiles(m.process.files);
  Application()->Initialize();
  Application()->CreateForm(Form1);
  std::vector<std::string> captions;
  collectCaptions(Form1->pop->Items(), captions);
  // With no captions the loop below would pass without checking anything.
  ASSERT_FALSE(captions.empty());

  const std::string page = sourceFile("packaging/lumbra.1.in");
  const std::string readme = sourceFile("README.md");
  ASSERT_FALSE(page.empty());
  ASSERT_FALSE(readme.empty());
  const std::vector<std::string> commands = manualSection(page, "COMMANDS");
  for (const std::string& caption : captions) {
    EXPECT_TRUE(anyBoldLineHas(commands, withoutAccelerator(caption))) << "manual page: " << caption;
    // The README must quote the caption with its ampersand: "&Close" is sought as it is here, but
    // as Close in the manual page.
    EXPECT_NE(readme.find('"' + caption + '"'), std::string::npos) << "README: " << caption;
  }
  const std::vector<std::string> files = manualSection(page, "FILES");
  for (const char* value : {kTitleValue, kOnTopValue, kExtendedValue, kUpdateValue, kLinkValue}) {
    EXPECT_TRUE(anyBoldLineHas(files, value)) << "manual page: " << value;
    EXPECT_NE(readme.find('"' + std::string(value) + '"'), std::string::npos) << "README: " << value;
  }
  Form1 = nullptr;
}

}  // namespace
}  // namespace lumbra
