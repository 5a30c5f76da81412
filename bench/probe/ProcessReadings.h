// What the probe reads of a process from /proc: its CPU time, its memory, its parent, its name, and
// the processes this one has become the parent of.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace probe {

std::string readText(const std::string& path);
// utime + stime in clock ticks, from /proc/PID/stat; it includes threads that have ended.
double statCpuSeconds(pid_t pid);
// The scheduler's nanosecond run time summed over the live threads: finer than clock ticks,
// which matters for a process that uses well under 1 % of a core.
double schedCpuSeconds(pid_t pid);

struct Memory {
    long rssKb = -1;
    long pssKb = -1;
    long pssAnonKb = -1;
    long pssFileKb = -1;
    int threads = -1;
};

Memory readMemory(pid_t pid);
pid_t parentOf(pid_t pid);
// True for the program and anything it started: what it forked and did not wait for has been
// handed to this process.
bool startedByProgram(pid_t pid, pid_t program);
// The process's command name, safe to print inside a JSON string.
std::string commandName(pid_t pid);
std::vector<pid_t> ownChildren();

} // namespace probe
