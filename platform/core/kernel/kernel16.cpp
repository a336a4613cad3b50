/*
 * Passes each 16-bit service on to the platform's kernel tables, fetched afresh for every call.
 * Without a platform or its tables, loading answers 2, a failure because it is below 32, and the
 * other calls do nothing or return 0.
 */
#include "platform/core/kernel/kernel16.h"

#include "platform/core/platform.h"

namespace lumbra {

namespace {

// The loader's "file not found".
constexpr LONG kModuleNotFound = 2;

KernelTables* tables() { return HasPlatform() ? CurrentPlatform().kernelTables : nullptr; }

}  // namespace

LONG LoadLibrary16(const std::string& module) {
  auto* t = tables();
  return t ? t->loadModule(module) : kModuleNotFound;
}

void FreeLibrary16(LONG instance) {
  if (auto* t = tables()) t->freeModule(instance);
}

DWORD GetProcAddress16(LONG instance, const std::string& name) {
  auto* t = tables();
  return t ? t->procAddress(instance, name) : 0;
}

WORD QT_Thunk(DWORD proc, WORD argument) {
  auto* t = tables();
  return t ? t->call(proc, argument) : 0;
}

}  // namespace lumbra
