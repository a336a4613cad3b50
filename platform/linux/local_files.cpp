/*
 * Reads whole regular files and keeps a few of them open between reads. A read tries three routes
 * in turn: the remembered bytes, the kept descriptor, a fresh open. Each route that succeeds
 * leaves its entry at the back of kept_, so the front is the one to give up when the list is full.
 */
#include "platform/linux/local_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/inotify_notices.h"

namespace lumbra::linuxp {

namespace {

// The tray reads three picture files; a fourth name leaves room for one more.
constexpr std::size_t kKeptNames = 4;

}  // namespace

LocalFiles::LocalFiles(InotifyNotices* notices) : notices_(notices) {}

LocalFiles::~LocalFiles() {
  for (const Kept& k : kept_) ::close(k.fd);
}

// Invalidates iterators and references from this entry on. The path is still needed for unwatch,
// so the erase comes last.
void LocalFiles::drop(KeptList::iterator it) {
  ::close(it->fd);
  if (it->watched && notices_) notices_->unwatch(it->path);
  kept_.erase(it);
}

FileRead LocalFiles::read(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
  auto same = [](const struct stat& st, const Kept& k) {
    return st.st_dev == k.dev && st.st_ino == k.ino && st.st_ctim.tv_sec == k.ctime.tv_sec &&
           st.st_ctim.tv_nsec == k.ctime.tv_nsec;
  };
  auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == path; });
  if (it != kept_.end() && it->valid && it->watched && notices_ && it->seen == notices_->changes()) {
    // Moves the entry to the back and keeps the others in order: reading A in A, B, C gives B, C,
    // A. From here on `it` no longer points to it.
    std::rotate(it, it + 1, kept_.end());
    if (kept_.back().bytes.size() > maxBytes) return FileRead::TooLarge;
    bytes = kept_.back().bytes;
    return FileRead::Done;
  }
  // Taken before anything is looked at: a change from here on moves it.
  const std::uint64_t seen = notices_ ? notices_->changes() : 0;
  // Stays false unless this read succeeds, so a return such as TooLarge can keep the entry without
  // offering its old bytes.
  if (it != kept_.end()) it->valid = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FileRead::CannotOpen;
  if (it == kept_.end() || !same(st, *it) || !S_ISREG(st.st_mode)) {
    if (it != kept_.end()) drop(it);
    // Watched before it is opened, so what is read is covered.
    const bool watched = notices_ && notices_->watch(path);
    // O_NONBLOCK keeps the open from waiting for a writer if the name has become a pipe.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Refills st from the descriptor, so the identity and size used below belong to the file
    // opened, even if the name changed after the stat.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      if (watched) notices_->unwatch(path);
      return FileRead::CannotOpen;
    }
    if (kept_.size() == kKeptNames) drop(kept_.begin());
    kept_.push_back(Kept{path, st.st_dev, st.st_ino, st.st_ctim, fd, watched, false, 0, {}});
  } else {
    std::rotate(it, it + 1, kept_.end());
  }
  Kept& k = kept_.back();
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return FileRead::TooLarge;
  std::vector<std::uint8_t> got(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  while (have < got.size()) {
    // pread takes its own offset, so a kept descriptor can be read from the start again without a
    // seek.
    const ssize_t n = ::pread(k.fd, got.data() + have, got.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      drop(kept_.end() - 1);  // opened afresh next time
      return FileRead::ReadFailed;
    }
    if (n == 0) break;  // the file shrank meanwhile: what is there is the file
    have += static_cast<std::size_t>(n);
  }
  got.resize(have);
  if (k.watched) {
    k.bytes = got;
    k.seen = seen;
    k.valid = true;
  }
  bytes = std::move(got);
  return FileRead::Done;
}

}  // namespace lumbra::linuxp
