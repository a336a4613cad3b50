// An in-memory registry root for the simulated machine. Tests fill it
// directly (bypassing the read-only rule) and can make every change fail,
// as a full disk or a locked-down profile would.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/kernel/registry_store.h"

namespace lumbra::sim {

class SimRegistryStore : public TreeRegistryStore {
 public:
  explicit SimRegistryStore(bool readOnly = false) : TreeRegistryStore(readOnly) {}

  // Setup and inspection, outside the registry calls.
  void put(const std::string& path, const std::string& name, const RegValue& value);
  void putString(const std::string& path, const std::string& name, const std::string& text);
  void putDword(const std::string& path, const std::string& name, DWORD value);
  void putBinary(const std::string& path, const std::string& name, std::vector<BYTE> bytes);
  void addKey(const std::string& path);
  void remove(const std::string& path, const std::string& name);
  std::optional<RegValue> get(const std::string& path, const std::string& name) const;
  // The value's text up to its first zero byte (nullopt when missing or not
  // a string type).
  std::optional<std::string> getString(const std::string& path, const std::string& name) const;
  bool hasKey(const std::string& path) const;

  // While set, every change through the registry calls is refused with
  // ERROR_ACCESS_DENIED and the tree stays as it was.
  bool failWrites = false;
  // Keys opened through the registry calls, so tests can see what is read.
  int keyOpens = 0;

  LONG openKey(const std::string& path, bool write) override;

 protected:
  LONG commit(const RegistryTree& next) override;
};

}  // namespace lumbra::sim
