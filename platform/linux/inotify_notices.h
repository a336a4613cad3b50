// File notices from the kernel (inotify): the tray's picture files are read
// on every sampling tick, and with these a file that has not changed costs
// no system call at all.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace lumbra::linuxp {

class InotifyNotices {
 public:
  InotifyNotices();
  ~InotifyNotices();
  InotifyNotices(const InotifyNotices&) = delete;
  InotifyNotices& operator=(const InotifyNotices&) = delete;

  // Starts watching what `path` now leads to (its name and its contents),
  // in place of any earlier watch of the same path. False when it can't be
  // watched reliably; it must then be looked at on every read.
  //
  // Only bare names of regular files are watched: the working directory is
  // watched for names coming and going, the file itself for writes and
  // changes of its attributes or links. A name with a directory part (a
  // directory above could be renamed unseen) or a symbolic link (its target
  // could be replaced unseen) is refused. The program never changes its
  // working directory, so a bare name always means the directory watched.
  bool watch(const std::string& path);
  void unwatch(const std::string& path);
  // Whether `path` is being watched (a regular file when it was last looked at).
  bool watching(const std::string& path) const { return files_.count(path) != 0; }
  // Moves on (some time after) anything watched may have changed.
  std::uint64_t changes() const { return changes_; }

  // Readable when the kernel has notices waiting; -1 without inotify.
  int fd() const { return fd_; }
  // Takes every waiting notice; the event loop calls it when fd() is readable.
  void serve();

 private:
  int fd_ = -1;
  int directory_ = -1;                // the working directory's watch
  std::map<std::string, int> files_;  // name to watch; hard links share one
  // Read and moved on the user-interface thread only (serve() runs from
  // its event loop).
  std::uint64_t changes_ = 0;
};

}  // namespace lumbra::linuxp
