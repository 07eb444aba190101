#pragma once

#include <string>
#include <string_view>

namespace obst {

// The paths here are bytes, as the system names files: a name that is not UTF-8 stays as given.

// Throws an EError unless a file could be written at path, the file its symbolic links name: its
// folder exists and this process may create files in it, and it is missing or a regular file
// this process may write.
// Checked before the work the file holds, and again as it is written.
void CheckOutputFolder(const std::string& path);

// Replaces the file at path (the file a symbolic link names) with bytes, whole or not at all:
// they go to a new file beside it, every write checked and synced to disk, which then takes
// the name. A new file gets the permissions the umask leaves, a replaced one keeps its own.
// Any failure throws an EError and leaves the old file as it was.
void ReplaceFile(const std::string& path, std::string_view bytes);

} // namespace obst
