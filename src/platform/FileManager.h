#pragma once

#include "platform/FileURL.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// File services on POSIX. None of them throws or reports more than success.
namespace FileManager {

// True when any entry exists at the path; a symbolic link counts when its target exists.
bool fileExistsAtPath(const char* path);
inline bool fileExistsAtPath(const std::string& path) { return fileExistsAtPath(path.c_str()); }

// True when a directory is at the path; a symbolic link counts when its target is one.
bool isDirectoryAtPath(const std::string& path);

// Creates the directory and any missing parents. True when a directory is there afterwards.
bool createDirectoryWithIntermediateDirectories(const FileURL& directory);

// Writes the bytes so that a reader sees the old file or the complete new one, never a part:
// a temporary file is created exclusively beside the target, written, closed and renamed over
// it. A link at the target is replaced, not followed. The new file is there for every other
// process once this returns true; it is not forced to the disk (no fsync), because the markers
// are signals between processes running now and a sync could hold the main thread for as long as
// a busy disk takes. After a system crash the file may be the old one, missing or empty.
// The file's mode is 0666 less the creation mask the process had when it started. On failure
// errno tells why.
bool writeAtomically(const FileURL& file, std::string_view bytes);

// The same with the file's permission bits given, whatever the creation mask: for files that a
// process of another user must read.
bool writeAtomically(const FileURL& file, std::string_view bytes, unsigned permissions);

// Reads a whole regular file of at most `maxBytes`. Anything else (missing, a directory, a FIFO,
// a device, a link to one of those, a larger file) gives no bytes; the read never blocks.
std::optional<std::string> readRegularFile(const FileURL& file, std::size_t maxBytes);

} // namespace FileManager

} // namespace kestrova::platform
