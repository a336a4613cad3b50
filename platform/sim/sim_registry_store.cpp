/*
 * Lets tests fill and inspect the registry tree directly, while the registry calls go through the
 * base class. The typed put helpers wrap their value and end in put, which creates the key when
 * needed. These direct changes don't go through commit, so failWrites doesn't stop them.
 */
#include "platform/sim/sim_registry_store.h"

namespace lumbra::sim {

void SimRegistryStore::put(const std::string& path, const std::string& name, const RegValue& value) {
  tree().create(path).setValue(name, value);
}

void SimRegistryStore::putString(const std::string& path, const std::string& name, const std::string& text) {
  put(path, name, RegString(text));
}

void SimRegistryStore::putDword(const std::string& path, const std::string& name, DWORD value) {
  put(path, name, RegDword(value));
}

void SimRegistryStore::putBinary(const std::string& path, const std::string& name, std::vector<BYTE> bytes) {
  put(path, name, RegBinary(std::move(bytes)));
}

void SimRegistryStore::addKey(const std::string& path) { tree().create(path); }

void SimRegistryStore::remove(const std::string& path, const std::string& name) {
  // Without a key at this path there is nothing to delete, and none is created.
  if (auto* k = tree().find(path)) k->deleteValue(name);
}

std::optional<RegValue> SimRegistryStore::get(const std::string& path, const std::string& name) const {
  const auto* k = tree().find(path);
  const RegValue* v = k ? k->value(name) : nullptr;
  if (!v) return std::nullopt;
  // Hands out a copy, so the result stays valid when the tree changes later.
  return *v;
}

std::optional<std::string> SimRegistryStore::getString(const std::string& path, const std::string& name) const {
  auto v = get(path, name);
  if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
  // The data may hold a closing zero: the bytes 'a', 'b', 0 give "ab". With no zero, find gives
  // npos and substr keeps everything.
  std::string text(v->data.begin(), v->data.end());
  return text.substr(0, text.find('\0'));
}

bool SimRegistryStore::hasKey(const std::string& path) const { return tree().find(path) != nullptr; }

LONG SimRegistryStore::openKey(const std::string& path, bool write) {
  // Counted before the base class decides, so failed opens count too.
  ++keyOpens;
  return TreeRegistryStore::openKey(path, write);
}

LONG SimRegistryStore::commit(const RegistryTree&) { return failWrites ? ERROR_ACCESS_DENIED : ERROR_SUCCESS; }

}  // namespace lumbra::sim
