// File notices from the kernel (inotify): the tray's picture files are read
// on every sampling tick, and with these a file that has not changed costs
// no system call at all.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "platform/core/providers.h"

namespace lumbra::linuxp {

class InotifyNotices : public FileNotices {
 public:
  InotifyNotices();
  ~InotifyNotices() override;
  InotifyNotices(const InotifyNotices&) = delete;
  InotifyNotices& operator=(const InotifyNotices&) = delete;

  // (Re)starts watching what the name now leads to. Only bare names of
  // regular files are watched: the working directory is
  // watched for names coming and going, the file itself for writes and
  // changes of its attributes or links. A name with a directory part (a
  // directory above could be renamed unseen) or a symbolic link (its target
  // could be replaced unseen) is refused. The program never changes its
  // working directory, so a bare name always means the directory watched.
  bool watch(const std::string& path) override;
  void unwatch(const std::string& path) override;
  std::uint64_t changes() const override { return changes_.load(std::memory_order_acquire); }

  // Readable when the kernel has notices waiting; -1 without inotify.
  int fd() const { return fd_; }
  // Takes every waiting notice; the event loop calls it when fd() is readable.
  void serve();

 private:
  int fd_ = -1;
  int directory_ = -1;  // the working directory's watch
  std::map<std::string, int> files_;  // name to watch; hard links share one
  std::atomic<std::uint64_t> changes_{0};
};

}  // namespace lumbra::linuxp
