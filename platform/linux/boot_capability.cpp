/*
 * Switches CAP_SYS_BOOT for the calling thread by reading its capability sets, changing the copy
 * and writing it back, once the permitted set allows it.
 */
#include "platform/linux/boot_capability.h"

#include <sys/capability.h>

#include <memory>

namespace lumbra::linuxp {

namespace {

// libcap allocates the sets, so each return path has to release them with cap_free.
struct CapFree {
  void operator()(cap_t caps) const { cap_free(caps); }
};
using Caps = std::unique_ptr<std::remove_pointer_t<cap_t>, CapFree>;

}  // namespace

bool CapabilitiesReadable() { return Caps(cap_get_proc()) != nullptr; }

PrivilegeChange SetBootCapability(bool enable) {
  Caps caps(cap_get_proc());
  if (!caps) return PrivilegeChange::Failed;
  cap_flag_value_t permitted = CAP_CLEAR;
  if (cap_get_flag(caps.get(), CAP_SYS_BOOT, CAP_PERMITTED, &permitted) != 0) return PrivilegeChange::Failed;
  // Not granted: nothing to raise, nothing is escalated, nothing to drop.
  if (permitted != CAP_SET) return PrivilegeChange::NotGranted;
  cap_value_t boot[] = {CAP_SYS_BOOT};
  // cap_set_flag changes only the copy; cap_set_proc puts it into effect.
  if (cap_set_flag(caps.get(), CAP_EFFECTIVE, 1, boot, enable ? CAP_SET : CAP_CLEAR) != 0 ||
      cap_set_proc(caps.get()) != 0)
    return PrivilegeChange::Failed;
  return PrivilegeChange::Done;
}

}  // namespace lumbra::linuxp
