// Opening web addresses: ShellExecuteA's verbs, the Linux opener's argument
// handling (a recording xdg-open on PATH, never the desktop's real one), and
// HKEY_CLASSES_ROOT on Linux read from fixture XDG directories.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controls/mdURLLabel.h"
#include "platform/core/vcl/registry.h"
#include "platform/core/launcher.h"
#include "platform/core/platform.h"
#include "platform/core/user/shell_execute.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/linux/classes_view.h"
#include "platform/linux/xdg_launcher.h"
#include "platform/sim/sim_machine.h"
#include "temp_tree.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

// Sets environment variables (nullptr: unset) and gives the old values back.
class EnvironmentOverride {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvironmentOverride() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      it->second ? setenv(it->first.c_str(), it->second->c_str(), 1) : unsetenv(it->first.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ShellExecute, OnlyTheOpenVerbReachesTheOpener) {
  sim::SimMachine m;
  struct Case {
    const char* verb;
    bool opens;
  };
  for (const Case& c : {Case{"open", true}, Case{"OPEN", true}, Case{nullptr, true}, Case{"print", false},
                        Case{"edit", false}, Case{"", false}}) {
    m.launcher.opened.clear();
    const HINSTANCE r = ShellExecuteA(0, c.verb, "http://www.example.org", nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(r > 32, c.opens) << (c.verb ? c.verb : "(null)");
    EXPECT_EQ(m.launcher.opened.size(), c.opens ? 1u : 0u) << (c.verb ? c.verb : "(null)");
  }
  m.launcher.fail = true;
  EXPECT_EQ(ShellExecuteA(0, "open", "http://www.example.org", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_NOASSOC);
}

// ---------------------------------------------------------------- xdg-open

class XdgOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in writes how many arguments it got, then each on its own line.
    const fs::path script = tree.write("bin/xdg-open",
                                       "#!/bin/sh\n"
                                       "printf '%s\\n' \"$#\" \"$@\" > '" +
                                           (tree / "record.tmp").string() +
                                           "'\n"
                                           "exec /bin/mv '" +
                                           (tree / "record.tmp").string() + "' '" + record().string() + "'\n");
    ::chmod(script.c_str(), 0755);
  }
  fs::path record() const { return tree / "record"; }
  // The recorded arguments, once the stand-in has finished (it runs detached).
  std::optional<std::vector<std::string>> Recorded() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(record())) {
      if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record());
    std::string count, line;
    std::getline(in, count);
    std::vector<std::string> args;
    while (std::getline(in, line)) args.push_back(line);
    EXPECT_EQ(std::to_string(args.size()), count);
    return args;
  }

  TempTree tree{"xdg-open"};
  EnvironmentOverride env;
};

TEST_F(XdgOpener, TheAddressIsOneArgumentAndNothingInItIsInterpreted) {
  env.set("PATH", (tree / "bin").c_str());
  const std::string address = "http://www.example.org/a b?x=1&y=$(touch " + (tree / "ran").string() + ");'\"`*";
  linuxp::XdgLauncher opener;
  ASSERT_TRUE(opener.open(address));
  const auto args = Recorded();
  ASSERT_TRUE(args) << "the stand-in opener never ran";
  EXPECT_EQ(*args, std::vector<std::string>{address});
  EXPECT_FALSE(fs::exists(tree / "ran"));
}

TEST_F(XdgOpener, NoOpenerOnThePathFailsQuietly) {
  env.set("PATH", (tree / "empty").c_str());
  linuxp::XdgLauncher opener;
  EXPECT_FALSE(opener.open("http://www.example.org"));
}

// ---------------------------------------------------------------- classes view

// The fixture desktop: text/html has two browsers, the user's mimeapps.list
// picks the second while the system's picks the first; text/plain has an
// editor registered in the user's data directory and no default set;
// nothing opens image/png. The programs they name are on PATH but never
// started.
class ClassesView : public ::testing::Test {
 protected:
  // GLib reads the XDG variables once per process, so they are set before
  // the first lookup and point at the same fixture for every test.
  static void SetUpTestSuite() {
    env = new EnvironmentOverride;
    const std::string root = std::string(LUMBRA_FIXTURES) + "/xdg";
    env->set("XDG_CONFIG_HOME", (root + "/config").c_str());
    env->set("XDG_CONFIG_DIRS", (root + "/config-dirs").c_str());
    env->set("XDG_DATA_HOME", (root + "/data-home").c_str());
    env->set("XDG_DATA_DIRS", (root + "/data").c_str());
    env->set("XDG_CURRENT_DESKTOP", nullptr);
    // GIO counts an application only when its program is on PATH.
    env->set("PATH", (root + "/bin").c_str());
  }
  static void TearDownTestSuite() {
    delete env;
    env = nullptr;
  }

  // The key's default value ("" when it has none), or nullopt when the key
  // doesn't exist.
  std::optional<std::string> Key(const std::string& path) {
    if (view.openKey(path, false) != ERROR_SUCCESS) return std::nullopt;
    RegValue v;
    if (view.queryValue(path, "", &v) != ERROR_SUCCESS) return std::string();
    EXPECT_EQ(v.type, REG_SZ) << path;
    return std::string(v.data.begin(), v.data.end());
  }

  static EnvironmentOverride* env;
  linuxp::ClassesView view;
};
EnvironmentOverride* ClassesView::env = nullptr;

TEST_F(ClassesView, AnswersTheTwoStepLookupFromTheMimeData) {
  struct Case {
    const char* path;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {".html", "text/html"},
      {".HTM", "text/html"},
      {"text/html", ""},
      {"text/html\\shell", ""},
      {"text/html\\Shell\\Open", ""},
      // The user's mimeapps.list before the system's.
      {"text/html\\shell\\open\\command", "second-browser --new-window %U"},
      {"text/plain\\shell\\open\\command", "text-editor %F"},
      {".png", "image/png"},
      {"image/png", ""},
      // No application opens it: the key isn't there.
      {"image/png\\shell\\open\\command", std::nullopt},
      {"image/png\\shell", std::nullopt},
      {"text/html\\shell\\print\\command", std::nullopt},
      {"text/html\\shell\\open\\command\\more", std::nullopt},
      {".html\\shell\\open\\command", std::nullopt},
      {".no-such-extension-here", std::nullopt},
      {"no-such/type", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Key(c.path), c.value) << c.path;
  EXPECT_EQ(view.openKey("", false), ERROR_SUCCESS);  // the root
}

TEST_F(ClassesView, RefusesEveryChange) {
  EXPECT_EQ(view.setValue(".html", "", RegString("text/plain")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(view.deleteValue(".html", ""), ERROR_ACCESS_DENIED);
  bool created = true;
  EXPECT_EQ(view.createKey(".html", true, &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);
  EXPECT_EQ(view.createKey("lumbra.document", true, &created), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Key(".html"), "text/html");
}

// The hyperlink label's lookup over the Linux view, as HKEY_CLASSES_ROOT.
TEST_F(ClassesView, TheLabelsLookupFindsTheDefaultBrowser) {
  struct ClassesOnly : Backend {
    explicit ClassesOnly(RegistryStore* classes) {
      Platform p;
      p.classesRegistry = classes;
      install(p);
    }
    ~ClassesOnly() override { uninstall(); }
  } backend(&view);
  EXPECT_EQ(FindOpenCommand(".html"), "second-browser --new-window %U");
  EXPECT_EQ(FindOpenCommand(".htm"), "second-browser --new-window %U");
  EXPECT_EQ(FindOpenCommand(".png"), "");
  EXPECT_EQ(FindOpenCommand(".no-such-extension-here"), "");
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKey("\\.html", false));
  EXPECT_THROW(reg.WriteString("", "text/plain"), ERegistryException);
}

}  // namespace
}  // namespace lumbra
