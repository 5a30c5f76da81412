/*
 * Calls a function when another process ends, from a GLib main loop source rather than a thread of
 * its own. The constructor picks one of three sources: a wait on a pidfd, an idle call when the
 * process is already gone, or a timer that keeps looking for it. All three end in onGone, which
 * calls the function and lets the source go. The source holds a raw pointer to the watch, so the
 * destructor has to remove a source that has not fired yet.
 */
#include "platform/linux/process/ProcessEndWatcher.h"

#include "platform/Process.h"

#include <glib-unix.h>
#include <glib.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kestrova::platform::glib {
namespace {

int openProcessDescriptor(int processIdentifier) {
#if defined(SYS_pidfd_open)
    return static_cast<int>(::syscall(SYS_pidfd_open, processIdentifier, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

class GLibProcessEndWatch final : public ProcessEndWatch {
public:
    GLibProcessEndWatch(int processIdentifier, std::function<void()> ended, ProcessEndWatcher::Method method)
        : processIdentifier_(processIdentifier), ended_(std::move(ended)) {
        if (method == ProcessEndWatcher::Method::processDescriptor) {
            descriptor_ = openProcessDescriptor(processIdentifier);
        } else {
            // Keeps a stale ESRCH from an earlier call from choosing the idle branch below for a
            // process that may still run.
            errno = ENOSYS;
        }
        if (descriptor_ >= 0) {
            source_ = g_unix_fd_add(descriptor_, G_IO_IN, onDescriptorReadable, this);
        } else if (errno == ESRCH) {
            source_ = g_idle_add(onGone, this);
        } else {
            // Looked at once at once, so that a process already gone is told as soon as with a pidfd.
            source_ = processHasEnded(processIdentifier_) ? g_idle_add(onGone, this)
                                                        : g_timeout_add(ProcessEndWatcher::lookIntervalMilliseconds,
                                                                        onLook, this);
        }
    }

    ~GLibProcessEndWatch() override {
        // The source goes before the descriptor, so the loop never polls a closed one. Zero means
        // onGone has run and GLib drops the source itself.
        if (source_ != 0) g_source_remove(source_);
        if (descriptor_ >= 0) ::close(descriptor_);
    }

    GLibProcessEndWatch(const GLibProcessEndWatch&) = delete;
    GLibProcessEndWatch& operator=(const GLibProcessEndWatch&) = delete;

private:
    static gboolean onDescriptorReadable(gint, GIOCondition, gpointer data) { return onGone(data); }

    static gboolean onLook(gpointer data) {
        auto* watch = static_cast<GLibProcessEndWatch*>(data);
        return processHasEnded(watch->processIdentifier_) ? onGone(data) : G_SOURCE_CONTINUE;
    }

    static gboolean onGone(gpointer data) {
        auto* watch = static_cast<GLibProcessEndWatch*>(data);
        // Cleared before the call, because a destructor run from inside it would otherwise remove
        // this source a second time.
        watch->source_ = 0;
        // The block may drop this watch: it is taken out first.
        auto ended = std::move(watch->ended_);
        watch->ended_ = nullptr;
        if (ended) ended();
        return G_SOURCE_REMOVE;
    }

    int processIdentifier_;
    std::function<void()> ended_;
    int descriptor_ = -1;
    guint source_ = 0;
};

} // namespace

std::unique_ptr<ProcessEndWatch> ProcessEndWatcher::watchProcessEnd(int processIdentifier,
                                                                    std::function<void()> ended) {
    return std::make_unique<GLibProcessEndWatch>(processIdentifier, std::move(ended), method_);
}

} // namespace kestrova::platform::glib
