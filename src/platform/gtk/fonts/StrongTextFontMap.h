// The font map of semibold and bold text, beside the default one that serves regular text. The two
// weights open different faces (Latin and CJK), so each map opens only its own: the font thread
// prepares both maps at once on two threads, and no face is opened twice. Without a map of its own
// (no font thread) strong text uses the default map.
#pragma once

#include "platform/view/TextField.h"

typedef struct _PangoFontMap PangoFontMap;
typedef struct _GtkWidget GtkWidget;

namespace kestrova::platform::gtk {

// Whether text of this weight is laid out with the strong-text map.
bool usesStrongTextFontMap(FontWeight weight);

// Keeps a reference to `fontMap` for the life of the process. Main thread only.
void setStrongTextFontMap(PangoFontMap* fontMap);

// Gives the label the font map for text of `weight`.
void chooseFontMap(GtkWidget* label, FontWeight weight);

} // namespace kestrova::platform::gtk
