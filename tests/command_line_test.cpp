// The program's command line: what it answers, what it refuses, and what it
// passes on to Qt.
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/lumbra_version.h"
#include "tests/temp_tree.h"

namespace lumbra {
namespace {

using Action = CommandLine::Action;

// Builds both the command lines given to the parser and the Qt arguments expected back, so the two
// sides are compared as the same type.
QStringList argumentList(std::initializer_list<const char*> args) {
  QStringList out;
  for (const char* a : args) out << QString::fromUtf8(a);
  return out;
}

// `textHas` is only a part that the answer's text must contain, so the rest of the wording can
// change without touching the table.
struct ActionCase {
  std::initializer_list<const char*> args;
  Action action;
  const char* textHas;
};

// The rows also fix which answer wins when options compete. Help beats a valid Qt option beside
// it, but an unknown option beats help: "--help --bogus" is a usage error.
TEST(CommandLineTest, AnswersOrRefusesEachCommandLine) {
  const ActionCase cases[] = {
      {{"lumbra"}, Action::Run, ""},
      {{"lumbra", "--help"}, Action::ShowHelp, "--version"},
      {{"lumbra", "-h"}, Action::ShowHelp, "--help"},
      {{"lumbra", "--version"}, Action::ShowVersion, "Lumbra "},
      {{"lumbra", "-v"}, Action::ShowVersion, "Lumbra "},
      // --help wins over a Qt option beside it, and needs no display.
      {{"lumbra", "-platform", "xcb", "--help"}, Action::ShowHelp, "--help"},
      {{"lumbra", "--bogus"}, Action::UsageError, "lumbra: Unknown option 'bogus'."},
      // A single-dash word is one option, not a cluster of letters.
      {{"lumbra", "-hv"}, Action::UsageError, "Unknown option 'hv'."},
      {{"lumbra", "notes.txt"}, Action::UsageError, "Unexpected argument 'notes.txt'"},
      {{"lumbra", "-platform"}, Action::UsageError, "Missing value after '-platform'."},
      {{"lumbra", "--help", "--bogus"}, Action::UsageError, "Unknown option 'bogus'."},
  };
  for (const ActionCase& c : cases) {
    const QStringList args = argumentList(c.args);
    SCOPED_TRACE(args.join(' ').toStdString());
    const CommandLine line = ParseCommandLine(args, "/usr/bin/lumbra");
    EXPECT_EQ(line.action, c.action);
    EXPECT_TRUE(line.text.contains(QString::fromUtf8(c.textHas))) << line.text.toStdString();
    // A refused command line has to end with the pointer to --help and hand nothing on to Qt,
    // whatever was wrong with it.
    if (c.action == Action::UsageError) {
      EXPECT_TRUE(line.text.endsWith("Try 'lumbra --help' for more information.\n")) << line.text.toStdString();
      EXPECT_TRUE(line.qtArguments.isEmpty());
    }
  }
}

TEST(CommandLineTest, VersionIsTheNameAndTheProjectVersion) {
  const CommandLine line = ParseCommandLine(argumentList({"lumbra", "--version"}), "/usr/bin/lumbra");
  EXPECT_EQ(line.text.toStdString(), std::string("Lumbra ") + kProgramVersion + "\n");
  // The line above has the same constant on both sides and would pass with an empty version, so
  // that is ruled out here.
  EXPECT_FALSE(std::string(kProgramVersion).empty());
}

// The program's path stays first, then come the options with a value, then the plain switches.
// Thus "-reverse", given before the style and the display, ends up last, and "--style=fusion" is
// split into "-style" and "fusion".
TEST(CommandLineTest, QtOptionsArePassedOnInQtsOwnForm) {
  const CommandLine line = ParseCommandLine(argumentList({"/opt/lumbra/bin/lumbra", "-platform", "offscreen",
                                                          "-reverse", "--style=fusion", "-display", ":3"}),
                                            "/opt/lumbra/bin/lumbra");
  ASSERT_EQ(line.action, Action::Run);
  EXPECT_EQ(line.qtArguments, argumentList({"/opt/lumbra/bin/lumbra", "-platform", "offscreen", "-display", ":3",
                                            "-style", "fusion", "-reverse"}));
}

// On a Wayland session Qt would pick its Wayland platform, where none of the
// window-manager commands work; XWayland is there on every such desktop.
TEST(CommandLineTest, X11UnlessTheUserChoseAPlatform) {
  struct Case {
    std::initializer_list<const char*> args;
    // Handed to the parser as an argument, so the result depends on the table and not on the
    // environment the tests run in.
    bool platformInEnvironment;
    std::initializer_list<const char*> qtArguments;
  };
  // "-platform xcb" is added at the end only when neither the command line nor the environment
  // names a platform. A platform given as an option is passed on unchanged in both cases, and
  // "-display" alone doesn't count as a choice.
  const Case cases[] = {
      {{"lumbra"}, false, {"lumbra", "-platform", "xcb"}},
      {{"lumbra", "-display", ":1"}, false, {"lumbra", "-display", ":1", "-platform", "xcb"}},
      {{"lumbra"}, true, {"lumbra"}},
      {{"lumbra", "-platform", "wayland"}, false, {"lumbra", "-platform", "wayland"}},
      {{"lumbra", "-platform", "wayland"}, true, {"lumbra", "-platform", "wayland"}},
  };
  for (const Case& c : cases) {
    const QStringList args = argumentList(c.args);
    SCOPED_TRACE(args.join(' ').toStdString() + (c.platformInEnvironment ? " (environment)" : ""));
    const CommandLine line = ParseCommandLine(args, "/usr/bin/lumbra", c.platformInEnvironment);
    ASSERT_EQ(line.action, Action::Run);
    EXPECT_EQ(line.qtArguments, argumentList(c.qtArguments));
  }
}

// The line breaks inside the expected texts are part of the check, so wrapping the help
// differently fails here. The Qt options must stay out of the help even though the parser accepts
// them.
TEST(CommandLineTest, HelpSaysWhereThePicturesComeFromAndHidesQtOptions) {
  const QString help = ParseCommandLine(argumentList({"lumbra", "--help"}), "/usr/bin/lumbra").text;
  EXPECT_TRUE(help.contains("from the current\ndirectory when it holds them")) << help.toStdString();
  EXPECT_TRUE(help.contains("its own copies, in\n  /usr/share/lumbra\n")) << help.toStdString();
  EXPECT_TRUE(help.contains("Cannot open file 3.ico.")) << help.toStdString();
  EXPECT_TRUE(help.contains("lumbra(1)"));
  EXPECT_FALSE(help.contains("--platform")) << help.toStdString();
  EXPECT_FALSE(help.contains("--stylesheet")) << help.toStdString();
}

TEST(CommandLineTest, BandPicturesBesideTheProgramElseInstalledShare) {
  TempTree tree("command-line");
  tree.write("usr/bin/lumbra", "");
  const QString installed = QString::fromStdString((tree.path() / "usr/bin/lumbra").string());
  // Nothing was written to usr/share/lumbra, so the answer is worked out from the program's path
  // and doesn't need that directory to exist.
  EXPECT_EQ(BandPictureDirectory(installed), QString::fromStdString((tree.path() / "usr/share/lumbra").string()));

  tree.write("build/lumbra", "");
  // With 3.ico beside the program, its own directory is the answer, as for a program run from
  // where it was built.
  tree.write("build/3.ico", "");
  const QString built = QString::fromStdString((tree.path() / "build/lumbra").string());
  EXPECT_EQ(BandPictureDirectory(built), QString::fromStdString((tree.path() / "build").string()));
}

}  // namespace
}  // namespace lumbra
