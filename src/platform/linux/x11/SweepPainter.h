// Draws the progress bar's sweep on a thread of its own, over a connection of its own to the X
// server, so that the main loop sleeps between poll ticks while the bar moves; X11 only, as Wayland
// has no native child window to draw into. A frame is the three Render requests of the main
// thread's frame, on the same pictures (made and drawn by the main thread; resource ids are the
// server's, any client may use them), at fixed deadlines of the monotonic clock, none made up after
// a stall. stop() returns once the server has handled every request of the thread, so the main
// thread may then free the pictures or draw the bar itself; a server that does not answer within a
// bound holds it no longer.
#pragma once

#include "platform/Mutex.h"
#include "platform/drawing/SweepFrame.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

typedef struct xcb_connection_t xcb_connection_t;

namespace kestrova::platform::linux {

class SweepPainter {
public:
    // Connects to the display of that name; null when no connection or thread can be made.
    static std::unique_ptr<SweepPainter> open(const char* displayName, std::chrono::milliseconds frameInterval);
    ~SweepPainter();
    SweepPainter(const SweepPainter&) = delete;
    SweepPainter& operator=(const SweepPainter&) = delete;

    // Draws a frame at every interval until stop(), the sweep's position taken from the monotonic
    // time `sweepStartMicroseconds` (g_get_monotonic_time's clock). The pictures must exist on
    // the server already (the main connection synced).
    void start(const drawing::SweepPictures& pictures, std::int64_t sweepStartMicroseconds) EXCLUDES(mutex_);
    void stop() EXCLUDES(mutex_);
    bool isDrawing() const EXCLUDES(mutex_);

private:
    SweepPainter(xcb_connection_t* connection, std::chrono::milliseconds frameInterval);
    void run() EXCLUDES(mutex_);
    void drawFrame(const drawing::SweepPictures& pictures, std::int64_t sweepStartMicroseconds);
    void waitForServer();

    // The thread's while it draws, the main thread's while the thread is idle (stop() waits for
    // that): no lock is needed, since no request is sent while the other side may send one.
    xcb_connection_t* connection_;
    const std::chrono::milliseconds frameInterval_;
    mutable Mutex mutex_;
    Condition changed_;
    drawing::SweepPictures pictures_ GUARDED_BY(mutex_);
    std::int64_t sweepStart_ GUARDED_BY(mutex_) = 0;
    bool drawing_ GUARDED_BY(mutex_) = false;
    // The thread is between frames or waiting: it sends nothing until it next looks at drawing_.
    bool idle_ GUARDED_BY(mutex_) = true;
    bool quit_ GUARDED_BY(mutex_) = false;
    std::thread thread_;
};

} // namespace kestrova::platform::linux
