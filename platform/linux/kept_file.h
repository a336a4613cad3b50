// A small procfs/sysfs file that is read again and again: the descriptor
// stays open and every read starts from offset 0, which gives the kernel's
// current text each time without an open and a close per read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumbra::linuxp {

class KeptFile {
 public:
  // `limit`: a file larger than this is not what we expect; its read fails.
  explicit KeptFile(std::string path, std::size_t limit = 64 * 1024);
  ~KeptFile();
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  // The whole file as it is now; nullopt when it can't be opened or read,
  // or is larger than the limit. The view lasts until the next read.
  std::optional<std::string_view> read();

  const std::string& path() const { return path_; }
  // Whether the last read left the file open.
  bool isOpen() const { return fd_ >= 0; }

 private:
  bool readFromStart();

  std::string path_;
  std::size_t limit_;
  int fd_ = -1;
  std::string buf_;  // only grows, so reads after the first allocate nothing
  std::size_t len_ = 0;
};

}  // namespace lumbra::linuxp
