#pragma once

#include "platform/FileURL.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// File services on POSIX. None of them throws. Where a call takes `error`, it is set to the
// system's error number (errno) when the call failed for a reason worth telling, and to 0 otherwise;
// nothing else is reported.
namespace FileManager {

// True when any entry exists at the path; a symbolic link counts when its target exists.
bool fileExistsAtPath(const char* path);
inline bool fileExistsAtPath(const std::string& path) { return fileExistsAtPath(path.c_str()); }
// The same; `error` tells why the entry could not be looked at (EACCES, ENOTDIR, ELOOP, ...).
// Nothing being there (ENOENT, a link to nothing) is no error.
bool fileExistsAtPath(const std::string& path, int& error);

// True when a directory is at the path; a symbolic link counts when its target is one.
bool isDirectoryAtPath(const std::string& path);

// Creates the directory and any missing parents. True when a directory is there afterwards.
// When something else than a directory is at the path, `error` is ENOTDIR.
bool createDirectoryWithIntermediateDirectories(const FileURL& directory, int* error = nullptr);

// Writes the bytes so that a reader sees the old file or the complete new one, never a part:
// a temporary file is created exclusively beside the target, written, closed and renamed over
// it. A link at the target is replaced, not followed. The new file is there for every other
// process once this returns true; it is not forced to the disk (no fsync), because the markers
// are signals between processes running now and a sync could hold the main thread for as long as
// a busy disk takes. After a system crash the file may be the old one, missing or empty.
// The file's mode is 0666 less the creation mask the process had when it started.
bool writeAtomically(const FileURL& file, std::string_view bytes, int* error = nullptr);
// The same with the file's permission bits given, whatever the creation mask: for a file that a
// program of another user must read (0644).
bool writeAtomicallyWithMode(const FileURL& file, std::string_view bytes, unsigned mode, int* error = nullptr);

// Reads a whole regular file of at most `maxBytes`. Anything else (missing, a directory, a FIFO,
// a device, a link to one of those, a larger file) gives no bytes; the read never blocks. `error`
// tells why a file that may be there could not be looked at or opened (EACCES, ...); nothing
// being there, or a file of another kind or size, is no error.
std::optional<std::string> readRegularFile(const FileURL& file, std::size_t maxBytes, int* error = nullptr);

} // namespace FileManager

} // namespace kestrova::platform
