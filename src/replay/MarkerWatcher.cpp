/*
 * Compares the status of each named file with the one kept from the look before. The constructor
 * takes the first look and changed() replaces it; names_ and seen_ share their indexes.
 */
#include "replay/MarkerWatcher.h"

#include <sys/stat.h>

namespace kestrova::replay {

MarkerWatcher::MarkerWatcher(std::string directory, std::vector<std::string_view> names)
    : directory_(std::move(directory)), names_(std::move(names)) {
    for (const auto name : names_) seen_.push_back(look(name));
}

MarkerWatcher::Identity MarkerWatcher::look(std::string_view name) const {
    const std::string path = directory_ + "/" + std::string(name);
    struct stat status {};
    // Any failure of stat counts as no file, not only a missing one.
    if (::stat(path.c_str(), &status) != 0) return {};
    return Identity{true,
                    static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino),
                    static_cast<std::int64_t>(status.st_size),
                    static_cast<std::int64_t>(status.st_mtim.tv_sec),
                    static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

std::vector<std::string_view> MarkerWatcher::changed() {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        Identity now = look(names_[i]);
        // A file that vanished is not reported, but its absence is stored, so its return is.
        if (now.exists && now != seen_[i]) names.push_back(names_[i]);
        seen_[i] = now;
    }
    return names;
}

} // namespace kestrova::replay
