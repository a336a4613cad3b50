#include "platform/linux/inotify_notices.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumbra::linuxp {

InotifyNotices::InotifyNotices() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

InotifyNotices::~InotifyNotices() {
  if (fd_ >= 0) ::close(fd_);
}

bool InotifyNotices::watch(const std::string& path) {
  unwatch(path);  // what the name led to before is no concern any more
  if (fd_ < 0 || path.empty() || path.find('/') != std::string::npos) return false;
  if (directory_ < 0) {
    directory_ = inotify_add_watch(
        fd_, ".", IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (directory_ < 0) return false;
  }
  // The directory is watched before the name is looked at: if the name
  // leads elsewhere by the time it is opened, that is seen.
  const int wd = inotify_add_watch(fd_, path.c_str(), IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_DONT_FOLLOW);
  if (wd < 0) return false;
  files_[path] = wd;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    unwatch(path);
    return false;
  }
  return true;
}

void InotifyNotices::unwatch(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return;
  const int wd = it->second;
  files_.erase(it);
  for (const auto& [name, other] : files_)
    if (other == wd) return;  // another name of the same file still needs it
  inotify_rm_watch(fd_, wd);
}

void InotifyNotices::serve() {
  if (fd_ < 0) return;
  alignas(struct inotify_event) char buffer[4096];
  bool any = false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      any = true;  // which file does not matter: every kept file is looked at again
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: all taken
  }
  if (any) ++changes_;
}

}  // namespace lumbra::linuxp
