// The fonts of the first window, made ready on threads of their own while GTK connects to the
// display: the font configuration read, the fonts for every text chosen (Latin and CJK fallback),
// their faces opened and the texts shaped and measured on font maps of its own, laid out as GTK
// lays out our labels and buttons (the same attributes from FontChoice, the style sheet's button
// font, the same base font). Regular and strong (semibold, bold) text go on two threads at once,
// each with its own font map: they open different faces, so the work is shared out without a face
// opened twice. The maps become the main thread's after both threads have ended, so no font map or
// context is used by two threads at once (fontconfig, cairo and HarfBuzz are thread-safe). The
// warm-up assumes the X server's defaults ("Sans 10", 96 dpi, grey antialiasing, medium hinting):
// where the desktop's settings change the font, hinting, resolution or text scale, GTK chooses its
// fonts again for its own settings.
#pragma once

#include "platform/Mutex.h"
#include "platform/view/TextSample.h"

#include <thread>
#include <vector>

typedef struct _PangoFontMap PangoFontMap;

namespace kestrova::platform::gtk {

class FontWarmUp {
public:
    // Starts the thread; without one, nothing is prepared and the first layout does it all.
    explicit FontWarmUp(std::vector<TextSample> samples);
    // Waits for the threads and drops their font maps if nobody adopted them.
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Waits for the threads and makes their font maps the calling thread's default and the
    // strong-text map, so that GTK's layouts find the fonts ready. Call once, on the main
    // thread, before any widget lays out text.
    void adopt();

    // Waits for the threads; what they prepared waits for adopt().
    void join();

private:
    void run();

    std::vector<TextSample> regular_;
    std::vector<TextSample> strong_;
    // Made by the threads, taken by adopt() once they have ended; the lock makes the hand-over
    // one that the thread-safety analysis can check.
    Mutex results_;
    PangoFontMap* fontMap_ GUARDED_BY(results_) = nullptr;
    PangoFontMap* strongFontMap_ GUARDED_BY(results_) = nullptr;
    std::thread thread_;
    // Started by thread_ once the configuration is read, joined by adopt().
    std::thread strongThread_;
};

} // namespace kestrova::platform::gtk
