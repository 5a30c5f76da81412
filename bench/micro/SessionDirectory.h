#pragma once

#include <string>
#include <string_view>

namespace kestrova::bench {

// A fresh, empty directory under the system's temporary directory, removed with its contents
// when the object goes.
class SessionDirectory {
public:
    SessionDirectory();
    ~SessionDirectory();
    SessionDirectory(const SessionDirectory&) = delete;
    SessionDirectory& operator=(const SessionDirectory&) = delete;

    const std::string& path() const { return path_; }
    void writeFile(std::string_view name, std::string_view bytes) const;

private:
    std::string path_;
};

} // namespace kestrova::bench
