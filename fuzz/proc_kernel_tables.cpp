// The kernel-table readers behind the free-resources probe over a /proc
// stand-in: loadavg (the task table in use), sys/kernel/threads-max and
// pid_max (its size) and sys/fs/file-nr. The first byte of an input picks
// the file it becomes; the others hold a machine's usual text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fixture_tree.h"
#include "platform/linux/proc_kernel_tables.h"

namespace {

constexpr lumbra::fuzz::TreeFile kFiles[] = {
    {"loadavg", "0.52 0.58 0.59 3/812 123456\n"},
    {"sys/kernel/threads-max", "127437\n"},
    {"sys/kernel/pid_max", "4194304\n"},
    {"sys/fs/file-nr", "9632\t0\t9223372036854775807\n"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumbra;
  static lumbra::fuzz::FixtureTree tree;
  lumbra::fuzz::WriteTreeWithInput(tree, kFiles, data, size);

  // No sharing of readings between calls: every call reads the files.
  linuxp::ProcKernelTables tables(tree.root(), 0, 0);
  const LONG module = tables.loadModule("USER.EXE");
  const DWORD proc = tables.procAddress(module, "GetFreeSystemResources");
  if (proc != 0) {
    for (WORD kind : {GFSR_SYSTEMRESOURCES, GFSR_GDIRESOURCES, GFSR_USERRESOURCES})
      if (tables.call(proc, kind) > 100) std::abort();
  }
  return 0;
}
