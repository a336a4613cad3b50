// Opening a file the program reads from a place other users may reach: the
// settings files, the note of hidden windows, the machine registry file.
//
// The open never blocks (a pipe someone made at the name opens at once and
// is refused), only regular files are handed out, and a symbolic link at
// the name is followed only when it is the user's own or the system's
// (root's): a link somebody else planted never lends its target's text.
#pragma once

#include <sys/stat.h>

#include <string>

namespace lumbra::linuxp {

class OpenedFile {
 public:
  enum class State {
    Opened,       // a regular file, open for reading
    Missing,      // no such file
    Directory,    // a directory at the name
    NotAFile,     // a pipe, a socket or a device
    ForeignLink,  // a symbolic link of another user's
    Failed,       // can't be opened: error() tells why
  };

  static OpenedFile Open(const std::string& path);

  OpenedFile(OpenedFile&& other) noexcept;
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  ~OpenedFile();

  State state() const { return state_; }
  bool opened() const { return state_ == State::Opened; }
  int fd() const { return fd_; }
  // What the descriptor says of the file (Opened only).
  const struct stat& status() const { return status_; }
  // The errno behind Failed.
  int error() const { return error_; }

 private:
  OpenedFile() = default;
  State state_ = State::Missing;
  int fd_ = -1;
  struct stat status_ {};
  int error_ = 0;
};

// Whether a symbolic link owned by `uid` may be followed for this user.
bool TrustedLinkOwner(uid_t uid);

}  // namespace lumbra::linuxp
