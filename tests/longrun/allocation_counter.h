// Blocks this process has allocated with operator new and not yet freed,
// counted by the replacement operators in allocation_counter.cpp (linked
// only into the long-run test). Qt's own malloc'd buffers don't pass
// through them; the C library's count of bytes in use covers those.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumbra::longrun {

std::int64_t LiveBlocks();
// Bytes malloc has handed out and not taken back (mallinfo2); 0 where a
// sanitizer's allocator stands in for malloc and keeps its own books.
std::size_t MallocBytesInUse();

}  // namespace lumbra::longrun
