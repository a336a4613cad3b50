// The core's services about the process itself on the simulated machine:
// the program file's path and the title made from it, the process id, and
// whole-file reads with their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/kernel/own_process.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/screen.h"
#include "platform/sim/sim_machine.h"

namespace lumbra {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(OwnProcess, ModuleFileNameIsTheProgramsPath) {
  sim::SimMachine m;
  m.process.program = "/opt/lumbra/lumbra";
  char path[64] = {};
  EXPECT_EQ(GetModuleFileNameA(0, path, sizeof path), 18u);
  EXPECT_STREQ(path, "/opt/lumbra/lumbra");
  std::fill(std::begin(path), std::end(path), 'x');
  EXPECT_EQ(GetModuleFileNameA(HInstance(), path, sizeof path), 18u);
  EXPECT_STREQ(path, "/opt/lumbra/lumbra");

  // Cut to fit, with its null, when the buffer is short.
  SetLastError(0);
  char shortBuffer[8];
  EXPECT_EQ(GetModuleFileNameA(0, shortBuffer, sizeof shortBuffer), 8u);
  EXPECT_STREQ(shortBuffer, "/opt/lu");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  EXPECT_EQ(GetModuleFileNameA(0x1234, path, sizeof path), 0u);  // no such module
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  m.process.program.clear();
  EXPECT_EQ(GetModuleFileNameA(0, path, sizeof path), 0u);
}

// The title starts as the program file's name up to its first dot.
TEST(OwnProcess, ApplicationTitleIsTheProgramFilesName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/lumbra", "lumbra"},
      {"/opt/tools/monitor.bin", "monitor"},
      {"/opt/tools/lumbra.98.exe", "lumbra"},
      {"/opt/tool.d/lumbra", "lumbra"},
      {"", ""},
  };
  for (const auto& [program, title] : cases) {
    sim::SimMachine m;
    m.process.program = program;
    EXPECT_EQ(Application()->Title(), title) << program;
  }
}

TEST(OwnProcess, ProcessIdOfTheProcessAndItsWindows) {
  sim::SimMachine m;
  m.process.id = 31337;
  EXPECT_EQ(GetCurrentProcessId(), 31337u);
  HWND h = CreateWindowExA(0, "Probe", "probe", 0, 0, 0, 10, 10, HostWindowKind::Hidden);
  DWORD owner = 0;
  EXPECT_NE(GetWindowThreadProcessId(h, &owner), 0u);
  EXPECT_EQ(owner, 31337u);
  DestroyWindow(h);
}

TEST(OwnProcess, WholeFileReadsAndTheirErrors) {
  sim::SimMachine m;
  m.process.files["ok.ico"] = {1, 2, 3};
  m.process.files["big.ico"] = Bytes(11, 0);
  m.process.files["bad.ico"] = {4};
  m.process.unreadable.insert("bad.ico");
  const struct Case {
    const char* name;
    DWORD error;  // ERROR_SUCCESS: read
  } cases[] = {
      {"ok.ico", ERROR_SUCCESS},
      {"missing.ico", ERROR_OPEN_FAILED},
      {"big.ico", ERROR_FILE_TOO_LARGE},
      {"bad.ico", ERROR_READ_FAULT},
  };
  for (const Case& c : cases) {
    Bytes bytes{9};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(ReadWholeFile(c.name, 10, bytes), c.error == ERROR_SUCCESS ? TRUE : FALSE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    const Bytes expected = c.error == ERROR_SUCCESS ? Bytes{1, 2, 3} : Bytes{9};  // untouched on failure
    EXPECT_EQ(bytes, expected) << c.name;
  }
}

}  // namespace
}  // namespace lumbra
