#include "platform/linux/x11/SweepPainter.h"

#include "platform/drawing/ProgressBarGeometry.h"

#include <glib.h>
#include <xcb/render.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <poll.h>

namespace kestrova::platform::linux {
namespace {

// A server answers in well under a millisecond, a loaded one within tens.
constexpr std::chrono::seconds serverAnswerBound{2};

} // namespace

std::unique_ptr<SweepPainter> SweepPainter::open(const char* displayName, std::chrono::milliseconds frameInterval) {
    xcb_connection_t* connection = xcb_connect(displayName, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // libxcb asks the server for an extension's opcode at its first request, and waits for the
    // answer. Asked here, the thread's frames make no round trip: one waiting on a server that
    // another client holds would keep the thread, and stop() with it, from coming back.
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection, &xcb_render_id);
    if (!render || !render->present) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<SweepPainter> painter(new SweepPainter(connection, frameInterval));
    try {
        painter->thread_ = std::thread([raw = painter.get()] { raw->run(); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return painter;
}

SweepPainter::SweepPainter(xcb_connection_t* connection, std::chrono::milliseconds frameInterval)
    : connection_(connection), frameInterval_(frameInterval) {}

SweepPainter::~SweepPainter() {
    {
        const MutexLock lock(mutex_);
        quit_ = true;
        drawing_ = false;
    }
    changed_.notifyAll();
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(connection_);
}

void SweepPainter::start(const drawing::SweepPictures& pictures, std::int64_t sweepStartMicroseconds) {
    {
        const MutexLock lock(mutex_);
        pictures_ = pictures;
        sweepStart_ = sweepStartMicroseconds;
        drawing_ = true;
    }
    changed_.notifyAll();
}

void SweepPainter::stop() {
    {
        MutexLock lock(mutex_);
        if (!drawing_ && idle_) return;
        drawing_ = false;
        changed_.notifyAll();
        while (!idle_) changed_.wait(lock);
    }
    waitForServer();
}

bool SweepPainter::isDrawing() const {
    const MutexLock lock(mutex_);
    return drawing_;
}

void SweepPainter::waitForServer() {
    // A reply comes after the server has handled every earlier request of this connection. A
    // server that stops answering (one grabbed by another client) must not hold the main thread
    // for good: past the bound a frame may still land late, and nothing else goes wrong.
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection_);
    xcb_flush(connection_);
    const auto deadline = std::chrono::steady_clock::now() + serverAnswerBound;
    while (!xcb_connection_has_error(connection_)) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_, cookie.sequence, &reply, &error)) {
            free(reply);
            free(error);
            break;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&socket, 1, static_cast<int>(left.count()));
    }
    // Errors of requests on pictures freed meanwhile are queued as events: nobody needs them.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) free(event);
}

void SweepPainter::run() {
    using Clock = std::chrono::steady_clock;
    MutexLock lock(mutex_);
    Clock::time_point deadline = Clock::now();
    while (!quit_) {
        if (!drawing_) {
            idle_ = true;
            changed_.notifyAll();
            while (!drawing_ && !quit_) changed_.wait(lock);
            deadline = Clock::now();
            continue;
        }
        idle_ = false;
        const drawing::SweepPictures pictures = pictures_;
        const std::int64_t sweepStart = sweepStart_;
        lock.unlock();
        drawFrame(pictures, sweepStart);
        lock.lock();
        idle_ = true;
        changed_.notifyAll();
        deadline += frameInterval_;
        // After a stall the next frame comes one interval later, not in a burst.
        if (const Clock::time_point now = Clock::now(); deadline < now) deadline = now + frameInterval_;
        while (drawing_ && !quit_ && changed_.waitUntil(lock, deadline)) {
        }
    }
    idle_ = true;
    changed_.notifyAll();
}

void SweepPainter::drawFrame(const drawing::SweepPictures& pictures, std::int64_t sweepStartMicroseconds) {
    // The frame's requests on this thread's own connection.
    class Requests final : public drawing::SweepFrameTarget {
    public:
        explicit Requests(xcb_connection_t* connection) : connection_(connection) {}
        void composite(Operator op, std::uint32_t source, std::uint32_t mask, std::uint32_t destination, int sourceX,
                       int x, int width, int height) override {
            xcb_render_composite(connection_, op == Operator::over ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC,
                                 source, mask, destination, static_cast<std::int16_t>(sourceX), 0,
                                 static_cast<std::int16_t>(x), 0, static_cast<std::int16_t>(x), 0,
                                 static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
        }
        void flush() override { xcb_flush(connection_); }

    private:
        xcb_connection_t* connection_;
    } requests(connection_);
    const double elapsed = static_cast<double>(g_get_monotonic_time() - sweepStartMicroseconds) / 1e6;
    drawing::drawSweepFrame(pictures, drawing::indeterminateSpan(elapsed), requests);
}

} // namespace kestrova::platform::linux
