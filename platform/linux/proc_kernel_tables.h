// The kernel object tables as the free-resources probe sees them:
//   user   = the task table: threads in use against the smaller of
//            kernel.threads-max and kernel.pid_max;
//   GDI    = the file-handle table (fs.file-nr: allocated, unused, max);
//   system = the lower of the two, as the 9x window manager reported it.
#pragma once

#include <optional>
#include <string>

#include "platform/core/kernel_tables.h"
#include "platform/linux/kept_file.h"

namespace lumbra::linuxp {

class ProcKernelTables : public KernelTables {
 public:
  explicit ProcKernelTables(std::string procRoot = "/proc");
  ~ProcKernelTables() override;
  ProcKernelTables(const ProcKernelTables&) = delete;
  ProcKernelTables& operator=(const ProcKernelTables&) = delete;
  LONG LoadModule(const std::string& name) override;
  void FreeModule(LONG instance) override;
  DWORD GetProcAddress(LONG instance, const std::string& name) override;
  WORD Call(DWORD proc, WORD kind) override;

  // Free percentages from raw figures (exposed for tests).
  static WORD FreePercent(unsigned long long used, unsigned long long limit);

 private:
  std::string root_;
  KeptFile loadAvg_;
  KeptFile threadsMax_;
  KeptFile pidMax_;
  KeptFile fileNr_;
  WORD userFree_ = 0;
  WORD gdiFree_ = 0;
};

}  // namespace lumbra::linuxp
