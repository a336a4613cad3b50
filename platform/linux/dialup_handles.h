// The handles a dial-up reader gives out: a process handle names a process,
// a link handle what the reader knows of one status link (a `Link` that
// names its process in `processId`). Each reader counts from a first handle
// of its own, in steps of four and never 0, so that a handle another reader
// gave out is unknown to it.
#pragma once

#include <map>
#include <utility>

#include "platform/core/handle_counter.h"
#include "platform/core/wintypes.h"

namespace lumbra::linuxp {

template <typename Link>
class DialupHandles {
 public:
  explicit DialupHandles(HANDLE first) : handles_(first) {}

  HANDLE openProcess(DWORD processId) {
    HANDLE h = handles_.Take();
    processes_[h] = processId;
    return h;
  }
  void closeProcess(HANDLE process) { processes_.erase(process); }

  HANDLE addLink(Link link) {
    HANDLE h = handles_.Take();
    links_[h] = std::move(link);
    return h;
  }
  // The links given out, to look through and to forget.
  std::map<HANDLE, Link>& links() { return links_; }
  // The link a handle names; null when it names none.
  Link* link(HANDLE link) {
    auto it = links_.find(link);
    return it == links_.end() ? nullptr : &it->second;
  }
  // The link, when `process` is a handle of the process that runs it.
  Link* linkOf(HANDLE process, HANDLE link) {
    auto p = processes_.find(process);
    Link* l = this->link(link);
    if (p == processes_.end() || !l || p->second != l->processId) return nullptr;
    return l;
  }

 private:
  HandleCounter handles_;
  std::map<HANDLE, Link> links_;
  std::map<HANDLE, DWORD> processes_;
};

}  // namespace lumbra::linuxp
