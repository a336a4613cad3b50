// A private directory tree for the fuzz targets whose readers only read
// files under a root (/proc, /sys, /run stand-ins): the input is written into
// a file of the tree before each run. Kept on a memory file system when one
// is there, so a run costs no disk writes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumbra::fuzz {

class FixtureTree {
 public:
  FixtureTree() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string name = std::string(base) + "/lumbra-fuzz.XXXXXX";
    if (!mkdtemp(name.data())) std::abort();
    root_ = name;
  }
  ~FixtureTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  // Writes `bytes` in place (same inode, so descriptors a reader keeps open
  // see the new text), making the directories above it.
  void write(std::string_view relative, std::string_view bytes) const {
    const std::string p = path(relative);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

 private:
  std::string root_;
};

// The first byte of an input picks which file of a tree the rest goes to,
// so one target covers every file of its reader and a seed is a fixture
// file with its selector in front.
inline std::uint8_t TakeSelector(const std::uint8_t*& data, std::size_t& size) {
  if (size == 0) return 0;
  const std::uint8_t s = data[0];
  ++data;
  --size;
  return s;
}

// A file of a tree and the text a machine usually has in it.
struct TreeFile {
  const char* path;
  std::string_view usual;
};

// Writes every file of `files` with its usual text, but the one the input's
// first byte picks, which gets the rest of the input; returns that rest.
template <std::size_t N>
std::string_view WriteTreeWithInput(const FixtureTree& tree, const TreeFile (&files)[N], const std::uint8_t* data,
                                    std::size_t size) {
  const std::size_t chosen = TakeSelector(data, size) % N;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t i = 0; i < N; ++i) tree.write(files[i].path, i == chosen ? input : files[i].usual);
  return input;
}

}  // namespace lumbra::fuzz
