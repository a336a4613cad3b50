// The right to end the system as a capability: CAP_SYS_BOOT in the
// effective set of the calling thread. It is raised only when the process
// was granted it (in the permitted set) and never otherwise: no other
// capability and no other set is touched.
#pragma once

#include "platform/core/power.h"

namespace lumbra::linuxp {

// Whether this thread's capability sets can be read.
bool CapabilitiesReadable();

// Puts CAP_SYS_BOOT into the effective set (`enable`) or takes it out, when
// it is permitted. Not permitted, nothing is written (it can't be in the
// effective set either): NotGranted. Failed when the sets can't be read or
// written.
PrivilegeChange SetBootCapability(bool enable);

}  // namespace lumbra::linuxp
