/*
 * Reads figures about a process from the text files under /proc, afresh on every call and with no
 * state kept in between. The parsers get their text from readText, which gives empty text for a
 * file that cannot be opened, so a process that has gone shows up as a parser's fallback value
 * (-1, 0 or an empty name) and not as an error. The ancestry walk and the listing of children both
 * rest on parentOf.
 */
#include "ProcessReadings.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace probe {

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

double statCpuSeconds(pid_t pid)
{
    std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    // The command name sits in parentheses and may hold spaces or ')' itself, so the fields are
    // counted from the last ')'. In "7 (a) b) S 1" the text after close + 2 starts at "S", which
    // is field 3.
    auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // After the command name, state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15)
            stime = std::stoull(field);
    }
    // At 100 ticks a second, a utime of 150 and a stime of 50 give 2.0 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double schedCpuSeconds(pid_t pid)
{
    std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(taskDir.c_str());
    if (!dir)
        return -1;
    double total = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::istringstream fields(readText(taskDir + "/" + entry->d_name + "/schedstat"));
        unsigned long long runNs = 0;
        // A thread can end between the listing and this read; its text is then empty and it adds
        // nothing.
        if (fields >> runNs)
            total += static_cast<double>(runNs) * 1e-9;
    }
    closedir(dir);
    return total;
}

Memory readMemory(pid_t pid)
{
    Memory memory;
    std::istringstream rollup(readText("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    std::string line;
    while (std::getline(rollup, line)) {
        auto valueOf = [&line](const char* key) -> std::optional<long> {
            std::size_t length = std::strlen(key);
            // The key includes its colon, so "Pss:" does not match a "Pss_Anon:" line. stol then
            // skips the padding and stops at the unit.
            if (line.compare(0, length, key) != 0)
                return std::nullopt;
            return std::stol(line.substr(length));
        };
        if (auto v = valueOf("Rss:"))
            memory.rssKb = *v;
        else if (auto p = valueOf("Pss:"))
            memory.pssKb = *p;
        else if (auto a = valueOf("Pss_Anon:"))
            memory.pssAnonKb = *a;
        else if (auto f = valueOf("Pss_File:"))
            memory.pssFileKb = *f;
    }
    std::istringstream status(readText("/proc/" + std::to_string(pid) + "/status"));
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            memory.threads = std::stoi(line.substr(8));
    return memory;
}

pid_t parentOf(pid_t pid)
{
    std::istringstream status(readText("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("PPid:", 0) == 0)
            return static_cast<pid_t>(std::stol(line.substr(5)));
    return 0;
}

bool startedByProgram(pid_t pid, pid_t program)
{
    // The walk ends at pid 1, or at the 0 that parentOf gives for an unreadable process; the depth
    // limit bounds it if processes change meanwhile.
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == program || pid == getpid())
            return true;
        pid = parentOf(pid);
    }
    return false;
}

std::string commandName(pid_t pid)
{
    std::string name = readText("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
        name.pop_back();
    std::string safe;
    for (char c : name)
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20)
            safe += c;
    return safe;
}

std::vector<pid_t> ownChildren()
{
    std::vector<pid_t> children;
    DIR* dir = opendir("/proc");
    if (!dir)
        return children;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        // Only names that are numbers to the last character are processes; "self" leaves end at
        // its first letter.
        if (end && *end == '\0' && pid > 0 && parentOf(static_cast<pid_t>(pid)) == getpid())
            children.push_back(static_cast<pid_t>(pid));
    }
    closedir(dir);
    return children;
}

} // namespace probe
