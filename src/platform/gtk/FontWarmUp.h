// The fonts of the first window, made ready on a second thread while GTK connects to the display.
// [X] the font configuration read, the fonts for every text chosen (Latin and CJK fallback),
//     their faces opened and the texts shaped and measured, on a font map of its own
// [X] that font map becomes the main thread's after the thread has ended: nothing of Pango or
//     fontconfig is used by two threads at once
// [X] the texts are laid out as GTK lays out our labels and buttons (the same attributes from
//     FontChoice, the style sheet's button font, the same base font)
// [ ] desktops whose settings change the font, hinting, resolution or text scale: the warm-up
//     assumes the X server's defaults ("Sans 10", 96 dpi, grey antialiasing, medium hinting)
//     and GTK then chooses its fonts again for its own settings
#pragma once

#include "platform/view/TextSample.h"

#include <thread>
#include <vector>

typedef struct _PangoFontMap PangoFontMap;

namespace kestrova::platform::gtk {

class FontWarmUp {
public:
    // Starts the thread; without one, nothing is prepared and the first layout does it all.
    explicit FontWarmUp(std::vector<TextSample> samples);
    // Waits for the thread and drops its font map if nobody adopted it.
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Waits for the thread and makes its font map the calling thread's default, so that GTK's
    // layouts find the fonts ready. Call once, on the main thread, before any widget lays out text.
    void adopt();

private:
    void run();

    std::vector<TextSample> samples_;
    PangoFontMap* fontMap_ = nullptr;
    std::thread thread_;
};

} // namespace kestrova::platform::gtk
