/*
 * Holds one counted reference to the map for strong text and hands that map to semibold labels.
 */
#include "platform/gtk/fonts/StrongTextFontMap.h"

#include <gtk/gtk.h>

namespace kestrova::platform::gtk {
namespace {

PangoFontMap* strongTextMap = nullptr;

} // namespace

bool usesStrongTextFontMap(FontWeight weight) { return weight == FontWeight::semibold; }

void setStrongTextFontMap(PangoFontMap* fontMap) {
    // Referenced before the old map is released, so passing the one already held cannot free it.
    if (fontMap) g_object_ref(fontMap);
    if (strongTextMap) g_object_unref(strongTextMap);
    strongTextMap = fontMap;
}

void chooseFontMap(GtkWidget* label, FontWeight weight) {
    // Null inherits the default map.
    gtk_widget_set_font_map(label, usesStrongTextFontMap(weight) ? strongTextMap : nullptr);
}

} // namespace kestrova::platform::gtk
