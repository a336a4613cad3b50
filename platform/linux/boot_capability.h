// The right to end the system as a capability: CAP_SYS_BOOT in the
// effective set of the calling thread. It is raised only when the process
// was granted it (in the permitted set) and never otherwise: no other
// capability and no other set is touched.
#pragma once

namespace lumbra::linuxp {

// Whether this thread's capability sets can be read.
bool CapabilitiesReadable();

// Puts CAP_SYS_BOOT into the effective set (`enable`, only when it is
// permitted) or takes it out. True when the sets were written, or when
// enabling found it not permitted and so left everything as it was.
bool SetBootCapability(bool enable);

}  // namespace lumbra::linuxp
