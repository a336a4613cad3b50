// The kernel object tables as the free-resources probe sees them:
//   user   = the task table: threads in use against the smaller of
//            kernel.threads-max and kernel.pid_max;
//   GDI    = the file-handle table (fs.file-nr: allocated, unused, max);
//   system = the lower of the two, as the 9x window manager reported it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/kernel_tables.h"
#include "platform/linux/kept_file.h"

namespace lumbra::linuxp {

class ProcKernelTables : public KernelTables {
 public:
  // `shareNs`: how long one reading of the tables answers further questions;
  // `limitsNs`: how long the task table's size (threads-max, pid_max) stands.
  explicit ProcKernelTables(std::string procRoot = "/proc", std::uint64_t shareNs = 5'000'000,
                            std::uint64_t limitsNs = 1'000'000'000);
  ~ProcKernelTables() override;
  ProcKernelTables(const ProcKernelTables&) = delete;
  ProcKernelTables& operator=(const ProcKernelTables&) = delete;
  LONG loadModule(const std::string& name) override;
  void freeModule(LONG instance) override;
  DWORD procAddress(LONG instance, const std::string& name) override;
  WORD call(DWORD proc, WORD kind) override;

  // Free percentages from raw figures (exposed for tests).
  static WORD FreePercent(unsigned long long used, unsigned long long limit);

 private:
  static constexpr DWORD kAddress = 0x00170000u | 0x1A2;  // 16:16-looking; only nonzero matters

  std::uint64_t shareNs_;
  std::uint64_t limitsNs_;
  std::optional<std::uint64_t> readAtNs_;  // when the figures below were read
  std::optional<unsigned long long> taskLimit_;
  std::uint64_t limitReadAtNs_ = 0;
  std::string root_;
  KeptFile loadAvg_;
  KeptFile threadsMax_;
  KeptFile pidMax_;
  KeptFile fileNr_;
  WORD userFree_ = 0;
  WORD gdiFree_ = 0;
};

}  // namespace lumbra::linuxp
