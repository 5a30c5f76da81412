#pragma once

#include <string>
#include <string_view>

namespace kestrova::platform {

enum class PathKind { file, directory };

// The path without trailing slashes, as file URLs keep it; "/" stays "/".
std::string withoutTrailingSlashes(std::string_view path);

// A file location: an absolute path and whether it names a directory. A relative path is made
// absolute against the working directory when the URL is made, as file URLs are.
class FileURL {
public:
    static FileURL fileURLWithPath(std::string_view path, PathKind kind);

    const std::string& path() const { return path_; }
    bool hasDirectoryPath() const { return kind_ == PathKind::directory; }

    // The location of an entry inside this directory; `component` is taken as one name.
    FileURL appendingPathComponent(std::string_view component, PathKind kind = PathKind::file) const;

    // "file://" and the percent-encoded path, with a trailing slash for a directory.
    std::string absoluteString() const;

    friend bool operator==(const FileURL&, const FileURL&) = default;

private:
    FileURL(std::string path, PathKind kind) : path_(std::move(path)), kind_(kind) {}

    std::string path_;
    PathKind kind_;
};

} // namespace kestrova::platform
