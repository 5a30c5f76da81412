/*
 * Gives each object a uniquely named directory of its own, fills it with files on request and
 * deletes the tree at the end.
 */
#include "micro/SessionDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace kestrova::bench {

SessionDirectory::SessionDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable copy with a terminating null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary session directory");
    path_ = buffer.data();
}

SessionDirectory::~SessionDirectory()
{
    // With an error_code, file errors are not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void SessionDirectory::writeFile(std::string_view name, std::string_view bytes) const
{
    std::ofstream out(std::filesystem::path(path_) / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kestrova::bench
