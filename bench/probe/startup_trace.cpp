// Loaded into a program with LD_PRELOAD, this records when its start-up steps happen: main, the
// toolkit's initialisation, the first settings call, presenting the window, the map request, and
// every call that chooses, opens or shapes fonts, each with the thread that made it. It catches
// the calls that cross from one shared object (or the program) into another, which is how all of
// these are reached. Each record is one line "name main|other start end" (CLOCK_MONOTONIC
// seconds), written to the file named by KESTROVA_STARTUP_TRACE when the program exits (by exit or
// _exit).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <type_traits>

namespace {

// Records are kept in memory and written when the program ends: the program may close the
// descriptors it finds open, and a descriptor number kept across that could by then belong to
// its X connection.
char records[1 << 16];
std::size_t used = 0;
std::mutex recordsLock;
char tracePath[4096];

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool onMainThread() { return syscall(SYS_gettid) == getpid(); }

void record(const char* name, double start, double end)
{
    if (!tracePath[0])
        return;
    char line[128];
    int length = std::snprintf(line, sizeof line, "%s %s %.9f %.9f\n", name, onMainThread() ? "main" : "other",
                               start, end);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line)
        return;
    std::lock_guard<std::mutex> lock(recordsLock);
    if (used + static_cast<std::size_t>(length) > sizeof records)
        return;
    std::memcpy(records + used, line, static_cast<std::size_t>(length));
    used += static_cast<std::size_t>(length);
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Calls the real function and records how long it took.
template <typename Function, typename... Arguments>
auto timed(const char* name, Function real, Arguments... arguments)
{
    double start = now();
    if constexpr (std::is_void_v<decltype(real(arguments...))>) {
        real(arguments...);
        record(name, start, now());
    } else {
        auto result = real(arguments...);
        record(name, start, now());
        return result;
    }
}

using MainFunction = int (*)(int, char**, char**);
MainFunction realMain = nullptr;

int tracedMain(int argc, char** argv, char** environment)
{
    double at = now();
    record("main", at, at);
    return realMain(argc, argv, environment);
}

__attribute__((constructor)) void startTrace()
{
    if (const char* path = std::getenv("KESTROVA_STARTUP_TRACE"))
        std::snprintf(tracePath, sizeof tracePath, "%s", path);
    // Programs this one starts are not traced.
    unsetenv("LD_PRELOAD");
    unsetenv("KESTROVA_STARTUP_TRACE");
}

bool written = false;

__attribute__((destructor)) void writeTrace()
{
    if (!tracePath[0] || written)
        return;
    written = true;
    int fd = open(tracePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, records, used) < 0)
        std::perror("startup_trace");
    close(fd);
}

bool settingsSeen = false;

} // namespace

// Only pointers and integers cross these functions, so the declarations need no toolkit header.
extern "C" {

int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtldFini)(),
                      void* stackEnd)
{
    using Real = int (*)(MainFunction, int, char**, void (*)(), void (*)(), void (*)(), void*);
    realMain = main;
    return next<Real>("__libc_start_main")(tracedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

// A program that ends with _exit runs no destructors: the records are written first. (unistd.h
// declares it noreturn.)
void _exit(int status)
{
    writeTrace();
    next<void (*)(int)>("_exit")(status);
    __builtin_unreachable();
}

int gtk_init_check(int* argc, char*** argv)
{
    return timed("gtk_init_check", next<int (*)(int*, char***)>("gtk_init_check"), argc, argv);
}

void* gtk_settings_get_default()
{
    auto real = next<void* (*)()>("gtk_settings_get_default");
    if (settingsSeen)
        return real();
    settingsSeen = true;
    return timed("gtk_settings_get_default", real);
}

void gtk_window_present(void* window) { timed("gtk_window_present", next<void (*)(void*)>("gtk_window_present"), window); }

int XMapWindow(void* display, unsigned long window)
{
    return timed("XMapWindow", next<int (*)(void*, unsigned long)>("XMapWindow"), display, window);
}

int FcInit() { return timed("FcInit", next<int (*)()>("FcInit")); }

void* FcFontSort(void* config, void* pattern, int trim, void** charset, int* result)
{
    return timed("FcFontSort", next<void* (*)(void*, void*, int, void**, int*)>("FcFontSort"), config, pattern, trim,
                 charset, result);
}

void* FcFontMatch(void* config, void* pattern, int* result)
{
    return timed("FcFontMatch", next<void* (*)(void*, void*, int*)>("FcFontMatch"), config, pattern, result);
}

void* FcFontRenderPrepare(void* config, void* pattern, void* font)
{
    return timed("FcFontRenderPrepare", next<void* (*)(void*, void*, void*)>("FcFontRenderPrepare"), config, pattern,
                 font);
}

void* FcFontSetSort(void* config, void** sets, int count, void* pattern, int trim, void** charset, int* result)
{
    return timed("FcFontSetSort", next<void* (*)(void*, void**, int, void*, int, void**, int*)>("FcFontSetSort"),
                 config, sets, count, pattern, trim, charset, result);
}

void* FcFontSetMatch(void* config, void** sets, int count, void* pattern, int* result)
{
    return timed("FcFontSetMatch", next<void* (*)(void*, void**, int, void*, int*)>("FcFontSetMatch"), config, sets,
                 count, pattern, result);
}

int FcConfigSubstitute(void* config, void* pattern, int kind)
{
    return timed("FcConfigSubstitute", next<int (*)(void*, void*, int)>("FcConfigSubstitute"), config, pattern, kind);
}

void pango_layout_get_pixel_extents(void* layout, void* ink, void* logical)
{
    timed("pango_layout_get_pixel_extents", next<void (*)(void*, void*, void*)>("pango_layout_get_pixel_extents"),
          layout, ink, logical);
}

void pango_cairo_show_layout(void* cairo, void* layout)
{
    timed("pango_cairo_show_layout", next<void (*)(void*, void*)>("pango_cairo_show_layout"), cairo, layout);
}

void* pango_cairo_font_map_get_default()
{
    return timed("pango_cairo_font_map_get_default", next<void* (*)()>("pango_cairo_font_map_get_default"));
}

int FT_New_Face(void* library, const char* path, long index, void** face)
{
    return timed("FT_New_Face", next<int (*)(void*, const char*, long, void**)>("FT_New_Face"), library, path, index,
                 face);
}

void* hb_face_create(void* blob, unsigned index)
{
    return timed("hb_face_create", next<void* (*)(void*, unsigned)>("hb_face_create"), blob, index);
}

void hb_shape(void* font, void* buffer, const void* features, unsigned count)
{
    timed("hb_shape", next<void (*)(void*, void*, const void*, unsigned)>("hb_shape"), font, buffer, features, count);
}

int hb_shape_full(void* font, void* buffer, const void* features, unsigned count, const char* const* shapers)
{
    return timed("hb_shape", next<int (*)(void*, void*, const void*, unsigned, const char* const*)>("hb_shape_full"),
                 font, buffer, features, count, shapers);
}

} // extern "C"
