// TSysInfo32: a non-visual component holding facts about the running
// system: the logged-in user, the memory status, the operating system's
// platform, version and build, the processor, and the registered owner,
// organization and product id. It reads them when created and on every
// Refresh; the registration only when the machine registry's change notice
// says it may have changed. The properties are read-only to the outside: their write
// accessors exist (so a stored form can carry values) but ignore what they
// are given, so the properties always hold what the last Refresh read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/text.h"
#include "platform/core/vcl/classes.h"

namespace lumbra {

// A text of at most 50 bytes; longer texts are cut when stored, on a whole
// character.
class TString50 : public std::string {
 public:
  static constexpr std::size_t kMaxLength = 50;
  TString50() = default;
  TString50(const std::string& s) : std::string(CutText(s, kMaxLength)) {}  // NOLINT: implicit like the string type
  TString50(const char* s) : TString50(std::string(s)) {}                   // NOLINT
  TString50& operator=(const std::string& s) {
    std::string::assign(CutText(s, kMaxLength));
    return *this;
  }
  TString50& operator=(const char* s) { return *this = std::string(s); }
};

class TSysInfo32 : public TComponent {
 public:
  explicit TSysInfo32(TComponent* owner);

  // Runs the five reads in order; the registration read picks its key from
  // the platform the version read has just set. May raise
  // ERegistryException (a registration value of a non-string type); what
  // was read before it stays.
  void Refresh();

  const TString50& LoginUserName() const { return FLoginUserName; }
  std::uint64_t MemoryAvailPhys() const { return FMemoryAvailPhys; }
  std::uint64_t MemoryAvailVirtual() const { return FMemoryAvailVirtual; }
  std::uint64_t MemoryTotalPhys() const { return FMemoryTotalPhys; }
  std::uint64_t MemoryTotalVirtual() const { return FMemoryTotalVirtual; }
  const TString50& OSBuild() const { return FOSBuild; }
  const TString50& OSPlatform() const { return FOSPlatform; }
  const TString50& OSVersion() const { return FOSVersion; }
  const TString50& ProcessorType() const { return FProcessorType; }
  const TString50& ProcessorLevel() const { return FProcessorLevel; }
  const TString50& ProductID() const { return FProductID; }
  const TString50& RegisteredOrganization() const { return FRegisteredOrganization; }
  const TString50& RegisteredOwner() const { return FRegisteredOwner; }

  // Write accessors: each ignores its value.
  void SetLoginUserName(const TString50&) {}
  void SetMemoryAvailPhys(std::uint64_t) {}
  void SetMemoryAvailVirtual(std::uint64_t) {}
  void SetMemoryTotalPhys(std::uint64_t) {}
  void SetMemoryTotalVirtual(std::uint64_t) {}
  void SetOSBuild(const TString50&) {}
  void SetOSPlatform(const TString50&) {}
  void SetOSVersion(const TString50&) {}
  void SetProcessorType(const TString50&) {}
  void SetProcessorLevel(const TString50&) {}
  void SetProductID(const TString50&) {}
  void SetRegisteredOrganization(const TString50&) {}
  void SetRegisteredOwner(const TString50&) {}

 private:
  void ReadMemoryStatus();
  void ReadVersion();
  void ReadUserName();
  void ReadProcessor();
  void ReadRegistration();
  bool RegistrationCurrent(const std::string& key, std::optional<std::uint64_t> changes) const;

  TString50 FLoginUserName;
  std::uint64_t FMemoryAvailPhys = 0;
  std::uint64_t FMemoryAvailVirtual = 0;
  std::uint64_t FMemoryTotalPhys = 0;
  std::uint64_t FMemoryTotalVirtual = 0;
  TString50 FOSBuild;
  TString50 FOSPlatform;
  TString50 FOSVersion;
  TString50 FProcessorType;
  TString50 FProcessorLevel;
  TString50 FProductID;
  TString50 FRegisteredOrganization;
  TString50 FRegisteredOwner;

  // What the last whole registration read came from: the key and the
  // machine registry's change count then. Unset while there is nothing to
  // keep (no read yet, a store without a change notice, a read that raised).
  std::string FRegistrationKey;
  std::optional<std::uint64_t> FRegistrationChanges;
};

}  // namespace lumbra
