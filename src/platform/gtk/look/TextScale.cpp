// Read from the screen's resolution, which GtkSettings keeps up to date.
#include "platform/gtk/look/TextScale.h"

#include <algorithm>
#include <cmath>

namespace kestrova::platform::gtk {

double textScaleForResolution(double dotsPerInch) {
    if (!(dotsPerInch > 0) || !std::isfinite(dotsPerInch)) return 1;
    return std::clamp(dotsPerInch / standardResolution, 0.5, 4.0);
}

double desktopTextScale(GdkScreen* screen) {
    return screen ? textScaleForResolution(gdk_screen_get_resolution(screen)) : 1;
}

} // namespace kestrova::platform::gtk
