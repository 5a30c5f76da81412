#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::replay {

// Watches files by name in one directory and tells which of them have appeared or been replaced
// since the last look. A file that was there before the first look counts only once it changes.
class MarkerWatcher {
public:
    MarkerWatcher(std::string directory, std::vector<std::string_view> names);

    // The names whose file is there now and was not there, or was another file, at the last look.
    std::vector<std::string_view> changed();

private:
    // Enough of a file's status to see it replaced: a rename brings a new inode.
    struct Identity {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    Identity look(std::string_view name) const;

    std::string directory_;
    std::vector<std::string_view> names_;
    std::vector<Identity> seen_;
};

} // namespace kestrova::replay
