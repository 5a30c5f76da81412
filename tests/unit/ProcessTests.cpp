// How the process ends: at once, with what it wrote flushed, and nothing else run.
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace kestrova::platform {
namespace {

std::string readAll(int fd) {
    std::string bytes;
    char buffer[256];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(count));
    return bytes;
}

TEST(Process, ExitProcessFlushesStandardOutputAndRunsNoExitHandlersOrStaticDestructors) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        // Worker threads may still run at this point in the program: what exit handlers and
        // static destructors would tear down must stay as it is.
        std::atexit([] { std::fputs(" and an exit handler ran", stdout); });
        static struct Static {
            ~Static() { std::fputs(" and a static destructor ran", stdout); }
        } object;
        std::setvbuf(stdout, nullptr, _IOFBF, 4096);
        std::fputs("written before the end", stdout);
        // The replay writes its lines with the C++ stream.
        std::cout << ", by both streams";
        exitProcess(3);
    }
    ::close(output[1]);
    const std::string written = readAll(output[0]);
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(written, "written before the end, by both streams");
}

} // namespace
} // namespace kestrova::platform
