// Starts one program and measures it from outside, as a user's desktop sees it: when its first
// top-level window is mapped, when it writes a marker file, its memory, its CPU time and that of
// the X server while it animates, how often its window is repainted and how often the picture
// really changes, when its window first shows a painted picture, how long it takes to exit once
// asked to, and which of the processes it started are still running after it has gone.
//
// The clock starts in the forked child right before execve, and every later moment is taken the
// instant this process wakes on the event (X, inotify, pidfd), so no polling interval enters a
// figure. A program that forks and lets its parent exit (kdialog) is followed to the process that
// owns the window: this process is the subreaper of everything the program starts, so orphans
// become its children, and it ends the ones left behind. Prints one JSON object on stdout.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ProcessReadings.h"
#include "WindowReadings.h"

namespace {

using namespace probe;

// CLOCK_MONOTONIC is common to all processes on the machine, so a time taken in the forked child
// can be subtracted from one taken here.
double monotonicNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times are in seconds. memoryAt, watchFrom and lingerAfterMap count from the map, mapTimeout from
// the exec and exitTimeout from the request to end. A negative memoryAt skips the memory reading,
// a watchSeconds of 0 skips the watch, and a serverPid of 0 leaves the server's figures at -1.
struct Options {
    std::string readyFile;
    std::string endFile;
    pid_t serverPid = 0;
    double memoryAt = 2.0;
    double watchFrom = 1.0;
    double watchSeconds = 10.0;
    double lingerAfterMap = 0.3;
    double endDelay = 0;
    double mapTimeout = 15.0;
    double exitTimeout = 10.0;
    // NAME=VALUE pairs set in the child alone, right before it runs the program.
    std::vector<std::string> childEnvironment;
    // Points into argv, which outlives it; parseOptions adds the closing null that execvp needs.
    std::vector<char*> command;
};

[[noreturn]] void usage()
{
    std::fputs("usage: window_probe [--ready-file PATH] [--end-file PATH] [--server-pid PID]\n"
               "       [--memory-at S|-1] [--watch-from S] [--watch-seconds S|0] [--linger S] [--end-delay S]\n"
               "       [--env NAME=VALUE]...\n"
               "       -- PROGRAM ARGS...\n",
               stderr);
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") {
            ++i;
            break;
        }
        // Every option takes exactly one value, so a word with nothing after it ends in the usage
        // text.
        if (i + 1 >= argc)
            usage();
        std::string value = argv[++i];
        if (word == "--ready-file")
            options.readyFile = value;
        else if (word == "--end-file")
            options.endFile = value;
        else if (word == "--server-pid")
            options.serverPid = static_cast<pid_t>(std::stol(value));
        else if (word == "--memory-at")
            options.memoryAt = std::stod(value);
        else if (word == "--watch-from")
            options.watchFrom = std::stod(value);
        else if (word == "--watch-seconds")
            options.watchSeconds = std::stod(value);
        else if (word == "--linger")
            options.lingerAfterMap = std::stod(value);
        else if (word == "--end-delay")
            options.endDelay = std::stod(value);
        else if (word == "--env" && value.find('=') != std::string::npos)
            options.childEnvironment.push_back(value);
        else
            usage();
    }
    for (; i < argc; ++i)
        options.command.push_back(argv[i]);
    if (options.command.empty())
        usage();
    options.command.push_back(nullptr);
    return options;
}


// Xlib's default handler ends the process on a protocol error. A window can vanish between its
// event and a request about it, so errors are dropped here and callers go by what the calls
// return.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }


// Builds one flat object, with members in the order of the calls. Text is not escaped: callers
// must pass strings without quotes, backslashes or control characters, as commandName returns
// them.
class Json {
public:
    void number(const char* key, double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", value);
        add(key, text);
    }
    void integer(const char* key, long value) { add(key, std::to_string(value)); }
    void text(const char* key, const std::string& value) { add(key, "\"" + value + "\""); }
    void flag(const char* key, bool value) { add(key, value ? "true" : "false"); }
    std::string str() const { return "{" + body_ + "}"; }

private:
    void add(const char* key, const std::string& value)
    {
        if (!body_.empty())
            body_ += ", ";
        body_ += "\"" + std::string(key) + "\": " + value;
    }
    std::string body_;
};

// The pidfd becomes readable when the process ends, which lets poll wait for the exit together
// with the X and inotify descriptors.
struct Child {
    pid_t pid = -1;
    int pidfd = -1;
    double execAt = 0;
};

// Forks and runs the program, and returns only once the exec has succeeded. The pipe carries the
// child's clock reading and then, only if execvp fails, its errno. Both ends are close-on-exec, so
// a successful exec closes the child's write end and the second read below returns 0. Any failure
// ends the probe.
Child launch(const Options& options)
{
    int clockPipe[2];
    if (pipe2(clockPipe, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::exit(1);
    }
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        close(clockPipe[0]);
        for (const std::string& setting : options.childEnvironment) {
            // Splits at the first '=', so "A=b=c" sets A to "b=c".
            auto equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
        }
        // Read after the environment is set, so that this work is not charged to the program.
        double now = monotonicNow();
        if (write(clockPipe[1], &now, sizeof now) != static_cast<ssize_t>(sizeof now))
            _exit(127);
        execvp(options.command[0], options.command.data());
        int error = errno;
        if (write(clockPipe[1], &error, sizeof error) < 0)
            _exit(127);
        // _exit skips the exit handlers and the stdio buffers that the child inherited from the
        // probe.
        _exit(127);
    }
    // While this copy of the write end stayed open, the second read could never see the end of the
    // pipe and would block.
    close(clockPipe[1]);
    if (read(clockPipe[0], &child.execAt, sizeof child.execAt) != static_cast<ssize_t>(sizeof child.execAt)) {
        std::fputs("window_probe: child died before exec\n", stderr);
        std::exit(1);
    }
    int error = 0;
    if (read(clockPipe[0], &error, sizeof error) > 0) {
        std::fprintf(stderr, "window_probe: cannot run %s: %s\n", options.command[0], std::strerror(error));
        std::exit(1);
    }
    close(clockPipe[0]);
    child.pidfd = static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0));
    return child;
}

} // namespace

// Sets up all listening before the launch, then runs one event loop through three phases: waiting
// for the map, measuring, and waiting for the exit. The loop moves on by the time stamps, where a
// negative value means "not yet". Afterwards it ends what is left running and prints the figures,
// even when a failure was noted.
int main(int argc, char** argv)
{
    Options options = parseOptions(argc, argv);
    // Has to come before the launch: a process orphaned earlier would be handed to another parent.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("window_probe: no X display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreXErrors);
    int damageEvent = 0;
    int damageError = 0;
    int fixesEvent = 0;
    int fixesError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XFixesQueryExtension(display, &fixesEvent, &fixesError)) {
        std::fputs("window_probe: the X server lacks DAMAGE or XFIXES\n", stderr);
        return 1;
    }
    int fixesMajor = 5;
    int fixesMinor = 0;
    XFixesQueryVersion(display, &fixesMajor, &fixesMinor);
    Window root = DefaultRootWindow(display);
    // Both root window readings describe what the program will find at its start, so they are
    // taken before it runs.
    int rootPropertyCount = 0;
    if (Atom* names = XListProperties(display, root, &rootPropertyCount))
        XFree(names);
    bool visualsCached = hasProperty(display, root, "GDK_VISUALS");
    // XSync makes sure the server has taken the selection before the program starts, so even its
    // first window is reported.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    int inotifyFd = -1;
    std::string readyName;
    if (!options.readyFile.empty()) {
        // "/tmp/a/ready" splits into "/tmp/a" and "ready"; a name without a slash is looked for in
        // the current directory.
        auto slash = options.readyFile.rfind('/');
        std::string dir = slash == std::string::npos ? "." : options.readyFile.substr(0, slash);
        readyName = options.readyFile.substr(slash == std::string::npos ? 0 : slash + 1);
        inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        // The directory is watched because the marker need not exist yet. The two events cover a
        // file written in place and one renamed into place.
        inotify_add_watch(inotifyFd, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }

    Child child = launch(options);
    // The process measured: the child, or the one it started that owns the window.
    pid_t target = child.pid;
    // The pidfd of the process being followed, or -1 while there is none to wait for.
    int targetFd = child.pidfd;
    // Set when the child ends before any window is mapped; it also records that the child has been
    // reaped already.
    double launcherExitAt = -1;
    // A Damage per new top-level window, to see the first frame drawn into the one mapped.
    std::map<Window, Damage> firstFrameDamage;
    double firstFrameAt = -1;

    double mapAt = -1;
    // -1 while the marker is awaited, -2 once the wait has been given up.
    double readyAt = -1;
    double endAt = -1;
    double exitAt = -1;
    int exitStatus = -1;
    bool pidMatched = false;
    Window mapped = None;
    int width = 0;
    int height = 0;
    Memory memory;
    bool memoryTaken = options.memoryAt < 0;
    double cpuStatStart = 0, cpuSchedStart = 0, serverStatStart = 0, serverSchedStart = 0;
    double cpuStat = -1, cpuSched = -1, serverStat = -1, serverSched = -1, watchStartedAt = -1, watchSpan = 0;
    // Exists only during the watch, so repaints outside it are not counted.
    std::optional<FrameCounter> frames;
    long repaints = -1;
    long changedFrames = -1;
    bool comparable = true;
    bool watchDone = options.watchSeconds <= 0;
    std::string failure;
    // When everything before the end is done; the end follows after --end-delay.
    double endDueAt = -1;

    auto readyPending = [&] { return inotifyFd >= 0 && readyAt == -1; };

    // Each turn does what is due, sleeps until an event or the next deadline, then empties the X
    // queue.
    while (exitAt < 0) {
        double now = monotonicNow();
        // The next moment at which something is due, to bound the wait.
        double deadline = now + 1.0;
        if (mapAt < 0) {
            if (now - child.execAt > options.mapTimeout && endAt < 0) {
                failure = "no window mapped";
                kill(target, SIGKILL);
                endAt = now;
            }
            deadline = std::min(deadline, child.execAt + options.mapTimeout);
        } else if (endAt < 0) {
            if (!memoryTaken && now >= mapAt + options.memoryAt) {
                memory = readMemory(target);
                memoryTaken = true;
            }
            if (!watchDone && watchStartedAt < 0 && now >= mapAt + options.watchFrom) {
                // The counter copies the whole window when it is made. The XSync lets the server
                // finish that before the clock and the CPU readings start, which keeps the set-up
                // out of the figures.
                frames.emplace(display, mapped, width, height);
                XSync(display, False);
                watchStartedAt = monotonicNow();
                cpuStatStart = statCpuSeconds(target);
                cpuSchedStart = schedCpuSeconds(target);
                if (options.serverPid > 0) {
                    serverStatStart = statCpuSeconds(options.serverPid);
                    serverSchedStart = schedCpuSeconds(options.serverPid);
                }
            }
            if (!watchDone && watchStartedAt >= 0 && now >= watchStartedAt + options.watchSeconds) {
                // The wake-up comes a little after the planned end, so the real span is kept: a
                // watch of 10 s may last 10.004 s, and the CPU time belongs to that.
                watchSpan = monotonicNow() - watchStartedAt;
                cpuStat = statCpuSeconds(target) - cpuStatStart;
                cpuSched = schedCpuSeconds(target) - cpuSchedStart;
                if (options.serverPid > 0) {
                    serverStat = statCpuSeconds(options.serverPid) - serverStatStart;
                    serverSched = schedCpuSeconds(options.serverPid) - serverSchedStart;
                }
                // The counts must be copied out before the reset below destroys the counter and,
                // with it, the Damage on the server.
                repaints = frames->repaints();
                changedFrames = frames->changedFrames();
                comparable = frames->comparable();
                frames.reset();
                XSync(display, False);
                watchDone = true;
            }
            double settled = mapAt + options.lingerAfterMap;
            // The end waits for the memory reading, the watch and the marker, and for the window
            // to have been up for the linger time. endDueAt is set once, so later turns do not
            // push it back.
            if (memoryTaken && watchDone && !readyPending() && now >= settled && endDueAt < 0)
                endDueAt = now + options.endDelay;
            if (endDueAt >= 0 && now >= endDueAt) {
                if (!options.endFile.empty()) {
                    int fd = open(options.endFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    // The program may react as soon as the file exists, so the moment is taken
                    // straight after the open and before the close.
                    endAt = monotonicNow();
                    if (fd >= 0)
                        close(fd);
                } else {
                    // Without an end file, SIGTERM is the request to exit; the clock is read first
                    // so that the signal's delivery counts.
                    endAt = monotonicNow();
                    kill(target, SIGTERM);
                }
            } else {
                if (!memoryTaken)
                    deadline = std::min(deadline, mapAt + options.memoryAt);
                if (!watchDone)
                    deadline = std::min(deadline, watchStartedAt < 0 ? mapAt + options.watchFrom
                                                                     : watchStartedAt + options.watchSeconds);
                deadline = std::min(deadline, std::max(endDueAt >= 0 ? endDueAt : settled, now));
                if (readyPending() && now - child.execAt > options.mapTimeout) {
                    failure = "no ready marker";
                    // Ends the wait for the marker without stopping the run: readyPending turns
                    // false, the end can fall due, and the output shows -1.
                    readyAt = -2;
                }
            }
        } else if (now - endAt > options.exitTimeout) {
            failure = "did not exit";
            kill(target, SIGKILL);
            // Restarting the clock gives the killed process a full exitTimeout again before the
            // next SIGKILL; end_to_exit_s then counts from the kill.
            endAt = now;
        }

        // Xlib may have read events into its own queue already. The socket would not become
        // readable for those, so poll is entered only when the queue is empty.
        if (XPending(display) == 0) {
            pollfd fds[3] = {{ConnectionNumber(display), POLLIN, 0}, {targetFd, POLLIN, 0}, {inotifyFd, POLLIN, 0}};
            // The cast cuts off fractions, so 1 ms is added: 0.4 ms left becomes a wait of 1 ms,
            // not of 0, which would spin.
            int timeoutMs = std::max(0, static_cast<int>((deadline - monotonicNow()) * 1000.0) + 1);
            // poll skips a negative descriptor, so targetFd may be -1 here. Once the end has been
            // requested, a wait lasts 50 ms at most.
            poll(fds, inotifyFd >= 0 ? 3 : 2, endAt >= 0 ? std::min(timeoutMs, 50) : timeoutMs);
            // One time stamp serves the exit and the marker, taken before any handling can delay
            // it.
            double woke = monotonicNow();
            if (targetFd >= 0 && (fds[1].revents & POLLIN)) {
                int status = 0;
                // A process the launcher started is not ours to wait for while the launcher lives.
                pid_t reaped = waitpid(target, &status, WNOHANG);
                if (target == child.pid && mapAt < 0 && reaped == target) {
                    // The launcher is done before any window: what it started may show one.
                    launcherExitAt = woke;
                    // The pidfd of an ended process stays readable, so keeping it would make every
                    // later poll return at once.
                    close(targetFd);
                    targetFd = -1;
                } else if (reaped == target || reaped < 0) {
                    // A negative result means the process is not this one's child to wait for. The
                    // pidfd has shown that it ended, so the time counts, but exitStatus stays at
                    // -1.
                    exitAt = woke;
                    // Death by a signal is reported the way a shell does it: SIGKILL, signal 9,
                    // gives 137.
                    if (reaped == target)
                        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    // An exit nobody asked for is a failure, unless an earlier one has been noted
                    // already.
                    if (endAt < 0 && failure.empty())
                        failure = "exited early";
                }
            }
            if (inotifyFd >= 0 && (fds[2].revents & POLLIN)) {
                // The buffer is read through inotify_event pointers below and needs that type's
                // alignment.
                alignas(inotify_event) char buffer[4096];
                ssize_t length = read(inotifyFd, buffer, sizeof buffer);
                for (ssize_t offset = 0; offset < length;) {
                    auto* event = reinterpret_cast<inotify_event*>(buffer + offset);
                    // Only the first event for the marker counts, and one that comes after the
                    // wait was given up (-2) is ignored.
                    if (event->len > 0 && readyName == event->name && readyAt == -1)
                        readyAt = woke;
                    // Records vary in length: a header followed by len bytes of padded name. A
                    // 16-byte header with a len of 16 puts the next record 32 bytes on.
                    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            double at = monotonicNow();
            // The Damage is made at the window's creation, not at its map, so that drawing around
            // the moment of the map is reported too. Once the first frame is known, new windows
            // need none.
            if (event.type == CreateNotify && event.xcreatewindow.parent == root && firstFrameAt < 0) {
                firstFrameDamage[event.xcreatewindow.window] =
                    XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (event.type == MapNotify && mapAt < 0 && event.xmap.event == root) {
                auto owner = windowPid(display, event.xmap.window);
                // Without _NET_WM_PID a window is still taken: this X server runs nothing else.
                if (!owner || startedByProgram(static_cast<pid_t>(*owner), child.pid)) {
                    // Tells a window whose owner was checked from one accepted without a stated
                    // owner.
                    pidMatched = owner.has_value();
                    mapAt = at;
                    mapped = event.xmap.window;
                    XWindowAttributes attributes{};
                    XGetWindowAttributes(display, mapped, &attributes);
                    width = attributes.width;
                    height = attributes.height;
                    // From here the window's owner is the one measured, asked to end and waited
                    // for. If child 100 started 104 and 104 owns the window, the pidfd of 100 is
                    // closed and one for 104 takes its place.
                    if (owner && *owner != child.pid) {
                        target = static_cast<pid_t>(*owner);
                        if (targetFd >= 0)
                            close(targetFd);
                        targetFd = static_cast<int>(syscall(SYS_pidfd_open, target, 0));
                    }
                    // Drawn before this process saw the map: the frame is dated now, a little late.
                    if (showsPicture(display, mapped, width, height))
                        firstFrameAt = monotonicNow();
                }
            } else if (event.type == damageEvent + XDamageNotify) {
                auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
                // During the watch one window can carry two Damage objects, this map's and the
                // counter's, so the Damage is compared as well as the window.
                auto own = firstFrameDamage.find(notify->drawable);
                if (own != firstFrameDamage.end() && notify->damage == own->second) {
                    // With XDamageReportNonEmpty the server reports only when the damaged area
                    // stops being empty. Emptying it here is what allows the next report.
                    XDamageSubtract(display, own->second, None, None);
                    // A flat picture leaves firstFrameAt unset, and the next report is tried in
                    // turn.
                    if (firstFrameAt < 0 && mapAt >= 0 && notify->drawable == mapped &&
                        showsPicture(display, mapped, width, height))
                        firstFrameAt = at;
                } else if (frames) {
                    frames->onDamage();
                }
            }
            // The search is over, so the server is relieved of this tracking. Clearing the map
            // also keeps the Damages from being destroyed twice.
            if (firstFrameAt >= 0 && !firstFrameDamage.empty()) {
                for (const auto& [window, damage] : firstFrameDamage)
                    XDamageDestroy(display, damage);
                firstFrameDamage.clear();
            }
        }
    }

    // What the program started and left running: orphans were handed to this process.
    std::string leftBehind;
    int leftCount = 0;
    // The loop waited only for the window's owner. A launcher that has ended since is reaped here;
    // one still running stays a child and is listed below.
    if (launcherExitAt < 0 && target != child.pid)
        waitpid(child.pid, nullptr, WNOHANG);
    std::vector<pid_t> remaining = ownChildren();
    for (pid_t pid : remaining) {
        // State Z marks a process that has ended but not been reaped. It is not counted as left
        // running, yet the loop below still collects it.
        if (readText("/proc/" + std::to_string(pid) + "/stat").find(") Z") != std::string::npos)
            continue;
        leftBehind += (leftBehind.empty() ? "" : ",") + commandName(pid);
        ++leftCount;
        kill(pid, SIGTERM);
    }
    // The two seconds are shared by all remaining processes, not granted to each.
    double giveUpAt = monotonicNow() + 2.0;
    for (pid_t pid : remaining) {
        // waitpid gives 0 while the process still runs. After the grace time SIGKILL follows, and
        // the loop goes on until the process is reaped.
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (monotonicNow() > giveUpAt)
                kill(pid, SIGKILL);
            usleep(10000);
        }
    }

    Json json;
    json.integer("pid", child.pid);
    json.integer("window_owner_pid", target);
    json.number("exec_at", child.execAt);
    // Times are given relative to the exec, with -1 for a moment that never came; the first frame
    // and the map are dated independently.
    json.number("exec_to_first_frame_s", firstFrameAt >= 0 ? firstFrameAt - child.execAt : -1);
    json.integer("left_behind", leftCount);
    json.text("left_behind_names", leftBehind);
    json.integer("root_properties_at_start", rootPropertyCount);
    json.flag("gdk_visuals_at_start", visualsCached);
    json.number("exec_to_map_s", mapAt >= 0 ? mapAt - child.execAt : -1);
    json.number("exec_to_ready_s", readyAt >= 0 ? readyAt - child.execAt : -1);
    json.flag("window_pid_matched", pidMatched);
    json.integer("window_width", width);
    json.integer("window_height", height);
    json.integer("rss_kb", memory.rssKb);
    json.integer("pss_kb", memory.pssKb);
    json.integer("pss_anon_kb", memory.pssAnonKb);
    json.integer("pss_file_kb", memory.pssFileKb);
    json.integer("threads", memory.threads);
    json.number("watch_s", watchSpan);
    json.number("cpu_stat_s", cpuStat);
    json.number("cpu_sched_s", cpuSched);
    json.number("server_cpu_stat_s", serverStat);
    json.number("server_cpu_sched_s", serverSched);
    json.integer("repaints", repaints);
    json.integer("changed_frames", changedFrames);
    json.flag("frames_comparable", comparable);
    json.number("end_to_exit_s", endAt >= 0 && exitAt >= 0 ? exitAt - endAt : -1);
    json.integer("exit_status", exitStatus);
    json.text("failure", failure);
    std::printf("%s\n", json.str().c_str());
    XCloseDisplay(display);
    // 3 marks a run whose figures were printed but which noted a failure; 1 and 2 are used for
    // set-up errors and wrong usage.
    return failure.empty() ? 0 : 3;
}
