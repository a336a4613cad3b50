// Whether some process holds an flock on a file, asked without taking a
// lock: the kernel's table of locks (/proc/locks) lists every lock with its
// file's device and inode. Taking a shared lock to find out would, for that
// moment, make a process claiming the file see it held.
#pragma once

#include <string>

namespace lumbra::linuxp {

enum class FlockState { Held, Free, Unknown };

// Unknown when the table can't be read; Free also when `path` is missing.
FlockState FlockStateOf(const std::string& path);

}  // namespace lumbra::linuxp
