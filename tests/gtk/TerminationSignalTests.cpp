// SIGTERM taken on the main loop: the process still ends by that signal, when the loop comes round
// and, with the loop held, by the signal's own default a second later; an ignored SIGTERM stays
// ignored. Each case runs in a child process of its own, whose end the test reads.
#include "platform/gtk/application/TerminationSignal.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace kestrova::platform::gtk {
namespace {

// Runs `body` in a child; the child's wait status and how long it lived.
struct Ended {
    int status;
    double seconds;
};

Ended inChild(const std::function<void()>& body) {
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {status, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()};
}

void runLoopFor(double seconds) {
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * 1'000'000);
    const guint heartbeat = g_timeout_add(5, [](gpointer) { return gboolean{G_SOURCE_CONTINUE}; }, nullptr);
    while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(heartbeat);
}

TEST(TerminationSignal, EndsTheProcessByTheSignalOnTheMainLoop) {
    const Ended ended = inChild([] {
        takeTerminationSignalOnMainLoop();
        ::kill(::getpid(), SIGTERM);
        runLoopFor(20);
    });
    ASSERT_TRUE(WIFSIGNALED(ended.status));
    EXPECT_EQ(WTERMSIG(ended.status), SIGTERM);
}

TEST(TerminationSignal, WithTheMainLoopHeldTheDefaultActionEndsItASecondLater) {
    const Ended ended = inChild([] {
        takeTerminationSignalOnMainLoop();
        ::kill(::getpid(), SIGTERM);
        // The loop never comes round: as a main thread stuck on a display that does not answer.
        for (int i = 0; i < 200; ++i) ::usleep(100'000);
    });
    ASSERT_TRUE(WIFSIGNALED(ended.status));
    EXPECT_EQ(WTERMSIG(ended.status), SIGTERM);
    EXPECT_GE(ended.seconds, 0.9) << "the loop's chance came first";
    EXPECT_LT(ended.seconds, 15);
}

TEST(TerminationSignal, AnIgnoredSignalStaysIgnored) {
    const Ended ended = inChild([] {
        ::signal(SIGTERM, SIG_IGN);
        takeTerminationSignalOnMainLoop();
        ::kill(::getpid(), SIGTERM);
        runLoopFor(1.5);
    });
    ASSERT_TRUE(WIFEXITED(ended.status));
    EXPECT_EQ(WEXITSTATUS(ended.status), 0);
}

} // namespace
} // namespace kestrova::platform::gtk
