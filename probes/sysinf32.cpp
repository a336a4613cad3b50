#include "probes/sysinf32.h"

#include <memory>

#include "platform/core/kernel/registry.h"
#include "platform/core/vcl/registry.h"
#include "platform/core/kernel/sysapi.h"
#include "platform/core/vcl/forms.h"

namespace lumbra {

namespace {
// Room for the login name, its terminator included.
constexpr std::size_t kUserNameBufferSize = 40;
}  // namespace

TSysInfo32::TSysInfo32(TComponent* owner) : TComponent(owner) {
  // The first reading is raised to the start-up, which has nobody above it
  // to catch: a bad registration value gets the standard error report once
  // the window holding this component is whole, and the component keeps
  // what the reads before it found.
  try {
    Refresh();
  } catch (...) {
    Application()->HandleExceptionLater(std::current_exception());
  }
}

void TSysInfo32::Refresh() {
  ReadMemoryStatus();
  ReadVersion();
  ReadUserName();
  ReadProcessor();
  ReadRegistration();
}

void TSysInfo32::ReadMemoryStatus() {
  // A figure the system can't give is left as the caller had it, so start
  // from the values held: a failed read then changes nothing.
  MEMORYSTATUS ms;
  ms.dwAvailPhys = FMemoryAvailPhys;
  ms.dwAvailVirtual = FMemoryAvailVirtual;
  ms.dwTotalPhys = FMemoryTotalPhys;
  ms.dwTotalVirtual = FMemoryTotalVirtual;
  GlobalMemoryStatus(&ms);
  FMemoryAvailPhys = ms.dwAvailPhys;
  FMemoryAvailVirtual = ms.dwAvailVirtual;
  FMemoryTotalPhys = ms.dwTotalPhys;
  FMemoryTotalVirtual = ms.dwTotalVirtual;
}

void TSysInfo32::ReadVersion() {
  OSVERSIONINFOA vi;
  vi.dwOSVersionInfoSize = sizeof(vi);
  if (!GetVersionExA(&vi)) return;
  switch (vi.dwPlatformId) {
    case VER_PLATFORM_WIN32s: FOSPlatform = "Windows 3.x with Win32s"; break;
    case VER_PLATFORM_WIN32_WINDOWS:
      FOSPlatform = "Windows 95";  // Windows 98 reports the same platform
      break;
    case VER_PLATFORM_WIN32_NT: FOSPlatform = "Windows NT"; break;
    case VER_PLATFORM_LINUX: FOSPlatform = "Linux"; break;
    default: break;
  }
  FOSVersion = std::to_string(vi.dwMajorVersion) + "." + std::to_string(vi.dwMinorVersion);
  FOSBuild = std::to_string(LOWORD(vi.dwBuildNumber));
}

void TSysInfo32::ReadUserName() {
  char buffer[kUserNameBufferSize];
  DWORD size = sizeof(buffer);
  if (GetUserNameA(buffer, &size)) FLoginUserName = std::string(buffer);
}

void TSysInfo32::ReadProcessor() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  switch (si.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
      switch (si.dwProcessorType) {
        case PROCESSOR_INTEL_386:
          FProcessorType = "Intel/Cyrix/AMD";
          FProcessorLevel = "80386";
          break;
        case PROCESSOR_INTEL_486:
          FProcessorType = "Intel/Cyrix/AMD";
          FProcessorLevel = "80486";
          break;
        case PROCESSOR_INTEL_PENTIUM:
          FProcessorType = "Intel";
          FProcessorLevel = "Pentium";
          break;
        default: break;
      }
      break;
    case PROCESSOR_ARCHITECTURE_MIPS:
      FProcessorType = "MIPS";
      FProcessorLevel = std::to_string(si.dwProcessorType);
      break;
    case PROCESSOR_ARCHITECTURE_ALPHA:
      FProcessorType = "Alpha";
      FProcessorLevel = std::to_string(si.dwProcessorType);
      break;
    case PROCESSOR_ARCHITECTURE_PPC:
      FProcessorType = "PPC";
      FProcessorLevel = std::to_string(si.dwProcessorType);
      break;
    default: break;
  }
}

void TSysInfo32::ReadRegistration() {
  const std::string key = FOSPlatform == "Windows NT" ? "\\Software\\Microsoft\\Windows NT\\CurrentVersion"
                                                      : "\\Software\\Microsoft\\Windows\\CurrentVersion";
  // Read on every tick, the registration costs a registry object, a key
  // opened and three lookups; while the store's change count stands, the
  // same reads would give the same values.
  std::uint64_t changes = 0;
  const bool noticed = RegQueryChangeCount(HKEY_LOCAL_MACHINE, &changes) == ERROR_SUCCESS;
  const std::optional<std::uint64_t> now = noticed ? std::optional(changes) : std::nullopt;
  if (RegistrationCurrent(key, now)) return;
  // A read that raises is made again next time, so its error is reported
  // again, as when every tick read.
  FRegistrationChanges.reset();
  // Released on every path, also when a read raises.
  auto reg = std::make_unique<TRegistry>();
  reg->SetRootKey(HKEY_LOCAL_MACHINE);
  if (reg->OpenKey(key, false)) {
    FRegisteredOrganization = reg->ReadString("RegisteredOrganization");
    FRegisteredOwner = reg->ReadString("RegisteredOwner");
    FProductID = reg->ReadString("ProductID");
  }
  FRegistrationKey = key;
  FRegistrationChanges = now;
}

bool TSysInfo32::RegistrationCurrent(const std::string& key, std::optional<std::uint64_t> changes) const {
  return changes && FRegistrationChanges == changes && FRegistrationKey == key;
}

}  // namespace lumbra
