// A process that saves the two settings files the program keeps, for the
// tests that kill it mid-save or take its disk away. It installs the real
// registry file and process host and saves through the class library, as
// the main window does:
//
//   settings_saver loop REGFILE INIFILE VALUE_A VALUE_B
//       saves "update" in the registry and "Top" in section TPosSave of the
//       INI file, VALUE_A then VALUE_B then VALUE_A ... forever; prints
//       "ready" once both files hold VALUE_A.
//   settings_saver once REGFILE INIFILE VALUE [--fsize BYTES] [--as-nobody]
//       saves VALUE once to each file and prints one line for each:
//       "registry ok" or "registry error <message>", then "ini ok" or
//       "ini error <last error> <message>". --fsize limits the size of files
//       it may write (a full disk as far as it can tell); --as-nobody drops
//       to the unprivileged user first (root only).
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/kernel/kernel.h"
#include "platform/core/vcl/registry.h"
#include "platform/core/platform.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/inifiles.h"
#include "platform/linux/linux_process.h"
#include "platform/linux/registry_file_store.h"

namespace {

class SaverBackend : public lumbra::Backend {
 public:
  explicit SaverBackend(const std::string& registryFile) : user_(registryFile) {
    lumbra::Platform p;
    p.userRegistry = &user_;
    p.process = &process_;
    install(p);
  }
  ~SaverBackend() override { uninstall(); }

 private:
  lumbra::linuxp::FileRegistryStore user_;
  lumbra::linuxp::LinuxProcess process_;
};

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void saveRegistry(const std::string& value) {
  lumbra::TRegistry reg;
  reg.SetRootKey(lumbra::HKEY_CURRENT_USER);
  reg.OpenKey("\\Software\\lumbra", true);
  reg.WriteString("update", value);
}

void saveIni(const std::string& file, const std::string& value) {
  lumbra::TIniFile(file).WriteString("TPosSave", "Top", value);
}

bool dropToNobody() {
  const passwd* pw = getpwnam("nobody");
  return pw && setgroups(0, nullptr) == 0 && setgid(pw->pw_gid) == 0 && setuid(pw->pw_uid) == 0;
}

int once(const std::string& reg, const std::string& ini, const std::string& value, int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fsize") == 0 && i + 1 < argc) {
      // Past the limit a write fails with EFBIG instead of killing us.
      signal(SIGXFSZ, SIG_IGN);
      const rlim_t bytes = std::strtoull(argv[++i], nullptr, 10);
      const rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    } else if (std::strcmp(argv[i], "--as-nobody") == 0) {
      if (!dropToNobody()) return 2;
    }
  }
  SaverBackend backend(reg);
  try {
    saveRegistry(value);
    say("registry ok");
  } catch (const lumbra::Exception& e) {
    say(std::string("registry error ") + e.what());
  }
  try {
    saveIni(ini, value);
    say("ini ok");
  } catch (const lumbra::Exception& e) {
    say("ini error " + std::to_string(lumbra::GetLastError()) + " " + e.what());
  }
  return 0;
}

[[noreturn]] void loop(const std::string& reg, const std::string& ini, const std::string& a, const std::string& b) {
  SaverBackend backend(reg);
  saveRegistry(a);
  saveIni(ini, a);
  say("ready");
  for (bool second = true;; second = !second) {
    saveRegistry(second ? b : a);
    saveIni(ini, second ? b : a);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 6 && std::strcmp(argv[1], "loop") == 0) loop(argv[2], argv[3], argv[4], argv[5]);
  if (argc >= 5 && std::strcmp(argv[1], "once") == 0) return once(argv[2], argv[3], argv[4], argc - 5, argv + 5);
  std::fputs("usage: settings_saver loop REG INI A B | once REG INI VALUE [--fsize N] [--as-nobody]\n", stderr);
  return 2;
}
