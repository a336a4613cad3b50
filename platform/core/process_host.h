// The process the program runs as: its program file, its id, the files it
// reads and the settings files it saves. The core's process and file
// operations (own_process.h, profile.h) answer through this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

namespace lumbra {

// How a whole-file read ended.
enum class FileRead {
  Done,
  CannotOpen,  // missing, not a regular file, or not ours to read
  TooLarge,    // larger than the reader's limit; nothing was read
  ReadFailed,  // opened, but reading it failed
};

// How a read of a settings file ended: unlike a plain read, a missing file
// is told apart from one that is there and can't be used.
enum class SettingsRead {
  Done,
  Missing,      // no such file: a first run
  Directory,    // the name is a directory's: never a file to read or replace
  NotAFile,     // a pipe, a socket or a device at the name: never opened to be read
  ForeignLink,  // a symbolic link of another user's: never followed
  Unreadable,   // there, but not ours to read, or a read failed
  TooLarge,     // larger than the reader's limit; nothing was read
};

// Why a settings file that is there can't be used, as the messages say it
// after the file's name ("is a directory, not a file"); empty for Done and
// Missing.
const char* SettingsReadProblem(SettingsRead result);

class ProcessHost {
 public:
  virtual ~ProcessHost() = default;
  // The full path of the running program file; empty when it can't be told.
  virtual std::string programPath() = 0;
  virtual DWORD processId() = 0;
  // Reads the whole file `path` names into `bytes` (a bare or relative name
  // from the current directory). A file that shrinks meanwhile gives what
  // is there.
  virtual FileRead readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) = 0;
  // Reads a file that comes with the program, opened by its bare `name`
  // (the tray's band pictures): the one in the current directory when
  // anything of that name is there, so a user's own copy is used first and
  // a broken one still fails; otherwise the program's own copy. CannotOpen
  // when neither has it. A name with a '/' is read as readFile reads it.
  // A host that knows of no own copies reads the current directory only.
  virtual FileRead readProgramFile(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
    return readFile(name, maxBytes, bytes);
  }

  // Settings files the program saves itself (the position file). A read
  // looks at the disk every time, through no cache: a file replaced a
  // moment ago reads as written.
  virtual SettingsRead readSettingsFile(const std::string& path, std::size_t maxBytes,
                                        std::vector<std::uint8_t>& bytes) = 0;
  // Replaces the whole file at `path` with `text` so that a reader sees the
  // old file or the new one, never a part. The per-user configuration
  // directory is made when missing; any other missing directory fails the
  // write. ERROR_SUCCESS, or the Win32 error code of the failure.
  virtual DWORD replaceFile(const std::string& path, const std::string& text) = 0;
  // Whether `dir` is a place for the user's own files: a directory of the
  // user's that the user may write in and nobody else may (not a shared
  // one such as /tmp, where another user could plant a file or a link).
  virtual bool directoryWritableByUserAlone(const std::string& dir) = 0;
  // Whether a program file in `dir` is an installed copy: `dir` is then the
  // system's or a package's, not a place for the user's files.
  virtual bool installedProgramDirectory(const std::string& dir) = 0;
  // The program's per-user configuration directory, with its closing '/';
  // empty when the user has no home to keep it in.
  virtual std::string userConfigDirectory() = 0;
  // Moves the file at `path`, one we can't use, out of the way to
  // "<path>.bad" (".bad.1", ".bad.2" ... when taken), so that nothing saved
  // later overwrites it. True with the new name in `movedTo`, or with it
  // empty when the file has gone meanwhile; false when it can't be moved.
  virtual bool moveAside(const std::string& path, std::string& movedTo) = 0;
};

}  // namespace lumbra
