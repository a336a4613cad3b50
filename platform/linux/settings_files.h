// Settings files the program keeps for the user (the registry file, the
// position file): where they live, how they are read, and how they are
// saved so that nothing the user had is ever lost.
//
// A save writes "<file>.XXXXXX.tmp" beside the file, flushes it to disk and
// renames it over the file, so a reader sees the old file or the new one; a
// save that was killed leaves its temporary file behind, and a later save
// removes such files. A file that can't be used is moved aside to
// "<file>.bad" (".bad.1", ".bad.2" ... when taken) rather than saved over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/process_host.h"

namespace lumbra::linuxp {

// "$XDG_CONFIG_HOME/lumbra/" (a relative value is ignored), else
// "$HOME/.config/lumbra/", the home taken from the password database when
// HOME is unset; empty when no home is known.
std::string UserConfigDirectory();

// The directory part of `path` ("." for a bare name, "/" for the root).
std::string DirName(const std::string& path);

// mkdir -p; new directories are private to the user, as XDG asks.
bool MakeDirectories(const std::string& dir, std::string* error);

// Removes the temporary files that saves of `target` left when they were
// killed.
void RemoveStaleTempFiles(const std::string& target);

// The file a save of `path` replaces: `path` itself, or the file its
// symbolic link leads to when the link and that file are both the user's
// own (settings kept elsewhere, as dotfile managers do). A link somebody
// else planted, or one that leads to somebody else's file, is never
// followed: the save replaces the link itself.
std::string SaveTarget(const std::string& path);

// Replaces `target` with `text` atomically; the new file keeps the old one's
// permissions. False with a reason in `error` and the errno of the failure
// in `errorNumber`; the old file is then as it was.
bool ReplaceFile(const std::string& target, const std::string& text, std::string* error, int* errorNumber = nullptr);

// Moves `path` aside; see above. True with the new name in `movedTo`, or
// with it empty when the file has gone meanwhile; false (errno set) when
// it can't be moved.
bool MoveAside(const std::string& path, std::string* movedTo);

// The whole of a small settings file, read straight from the disk.
SettingsRead ReadSettingsFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes);

}  // namespace lumbra::linuxp
