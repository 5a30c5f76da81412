// The targets of the linker's --wrap options in bench/CMakeLists.txt: each counts the call and
// passes it on to the C library unchanged.
#include "micro/FileStatusCounter.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One total for all the wrapped functions together, shared by all threads.
std::atomic<std::uint64_t> calls{0};

// Runs before the real call, so calls that fail are counted too, and nothing comes between the
// real call and its caller that could change errno.
void count() { calls.fetch_add(1, std::memory_order_relaxed); }

} // namespace

namespace kestrova::bench {

std::uint64_t fileStatusCallCount() { return calls.load(std::memory_order_relaxed); }

} // namespace kestrova::bench

extern "C" {

// With --wrap=stat the linker sends references to stat to __wrap_stat, and references to
// __real_stat to the C library's stat. These names are therefore declared but have no body here. A
// wrapper that called stat itself would come back to itself without end.
int __real_stat(const char* path, struct stat* status);
int __real_lstat(const char* path, struct stat* status);
int __real_fstat(int fd, struct stat* status);
int __real_fstatat(int dirfd, const char* path, struct stat* status, int flags);
int __real_statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* status);
int __real_access(const char* path, int mode);
int __real_faccessat(int dirfd, const char* path, int mode, int flags);

int __wrap_stat(const char* path, struct stat* status)
{
    count();
    return __real_stat(path, status);
}
int __wrap_lstat(const char* path, struct stat* status)
{
    count();
    return __real_lstat(path, status);
}
int __wrap_fstat(int fd, struct stat* status)
{
    count();
    return __real_fstat(fd, status);
}
int __wrap_fstatat(int dirfd, const char* path, struct stat* status, int flags)
{
    count();
    return __real_fstatat(dirfd, path, status, flags);
}
// A newly wrapped function needs its __real_ declaration, its __wrap_ body and the matching linker
// option together.
int __wrap_statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* status)
{
    count();
    return __real_statx(dirfd, path, flags, mask, status);
}
int __wrap_access(const char* path, int mode)
{
    count();
    return __real_access(path, mode);
}
int __wrap_faccessat(int dirfd, const char* path, int mode, int flags)
{
    count();
    return __real_faccessat(dirfd, path, mode, flags);
}

} // extern "C"
