#include "platform/gtk/startup/FontWarmUp.h"

#include "platform/gtk/fonts/FontChoice.h"
#include "platform/gtk/fonts/StrongTextFontMap.h"
#include "platform/gtk/look/StyleSheet.h"
#include "platform/gtk/look/TextScale.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <system_error>

namespace kestrova::platform::gtk {
namespace {

// What GTK's widgets lay out with on an X server whose desktop sets nothing: the font
// "Sans 10" at 96 dots per inch (as pixels: 13.333), grey antialiasing, medium hinting and
// hinted metrics.
constexpr const char* defaultFont = "Sans 10";

PangoContext* contextLikeGtks(PangoFontMap* fontMap) {
    PangoContext* context = pango_font_map_create_context(fontMap);
    pango_cairo_context_set_resolution(context, standardResolution);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_MEDIUM);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_language(context, pango_language_get_default());
    // GTK's style turns the point size into pixels and keeps it as an absolute size.
    PangoFontDescription* base = pango_font_description_from_string(defaultFont);
    const double points = pango_font_description_get_size(base) / static_cast<double>(PANGO_SCALE);
    pango_font_description_set_absolute_size(base, points * standardResolution / 72 * PANGO_SCALE);
    pango_context_set_font_description(context, base);
    pango_font_description_free(base);
    return context;
}

// Lays the text out and measures it, as sizing the window will. Without attributes or a
// description it is laid out in the context's base font. Its glyphs are not drawn here: cairo
// would keep a second, client-side copy of each (about 350 KiB) beside the X server's.
void layOut(PangoContext* context, const char* text, PangoAttrList* attributes,
            const PangoFontDescription* description) {
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, text, -1);
    if (attributes) pango_layout_set_attributes(layout, attributes);
    if (description) pango_layout_set_font_description(layout, description);
    PangoRectangle ink{};
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    // A label that may ellipsize is also measured at its smallest, where an ellipsis stands for
    // its text (in the attributes of where the text is cut), as GTK does to learn its minimum.
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_width(layout, 0);
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    g_object_unref(layout);
}

// Laid out with the attributes our labels and buttons get, at the standard text size: the
// desktop's text scale is known only once GTK has read its settings.
void layOut(PangoContext* context, const TextSample& sample) {
    PangoAttrList* attributes = pango_attr_list_new();
    PangoFontDescription* button = nullptr;
    if (sample.font) {
        insertFontAttributes(attributes, sample.text, sample.font->pointSize, sample.font->weight);
    } else {
        // The style sheet gives a button's title its size and weight.
        button = pango_font_description_copy(pango_context_get_font_description(context));
        pango_font_description_set_absolute_size(button, std::round(buttonFont.pointSize * PANGO_SCALE));
        pango_font_description_set_weight(button, latinWeight(buttonFont.weight));
        insertChineseAttributes(attributes, sample.text, buttonFont.weight);
    }
    layOut(context, sample.text.c_str(), attributes, button);
    pango_attr_list_unref(attributes);
    if (button) pango_font_description_free(button);
}

// Lays out every sample on a new font map, which it returns.
PangoFontMap* prepared(const std::vector<TextSample>& samples, bool withBaseFont) {
    PangoFontMap* fontMap = pango_cairo_font_map_new();
    PangoContext* context = contextLikeGtks(fontMap);
    for (const TextSample& sample : samples) layOut(context, sample);
    // An empty label still asks for its base font's metrics.
    if (withBaseFont) layOut(context, "", nullptr, nullptr);
    g_object_unref(context);
    return fontMap;
}

} // namespace

FontWarmUp::FontWarmUp(std::vector<TextSample> samples) {
    for (TextSample& sample : samples) {
        // A button's title is regular text in the style sheet's button font.
        const bool strong = sample.font && usesStrongTextFontMap(sample.font->weight);
        (strong ? strong_ : regular_).push_back(std::move(sample));
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // Without a second thread the first text layout reads the configuration and fonts itself.
    }
}

FontWarmUp::~FontWarmUp() {
    join();
    const MutexLock lock(results_);
    if (fontMap_) g_object_unref(fontMap_);
    if (strongFontMap_) g_object_unref(strongFontMap_);
}

void FontWarmUp::join() {
    if (thread_.joinable()) thread_.join();
    // Assigned by thread_ only, so read after it has ended.
    if (strongThread_.joinable()) strongThread_.join();
}

void FontWarmUp::run() {
    // Once, before the maps are made: two threads that both found no configuration would each
    // read it.
    FcInit();
    if (!strong_.empty()) {
        try {
            strongThread_ = std::thread([this] {
                PangoFontMap* map = prepared(strong_, false);
                const MutexLock lock(results_);
                strongFontMap_ = map;
            });
        } catch (const std::system_error&) {
            // Strong text is then laid out with the default map, and prepared on it.
            regular_.insert(regular_.end(), strong_.begin(), strong_.end());
        }
    }
    PangoFontMap* regular = prepared(regular_, true);
    const MutexLock lock(results_);
    fontMap_ = regular;
}

void FontWarmUp::adopt() {
    join();
    const MutexLock lock(results_);
    if (strongFontMap_) {
        setStrongTextFontMap(strongFontMap_);
        g_object_unref(strongFontMap_);
        strongFontMap_ = nullptr;
    }
    if (!fontMap_) return;
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(fontMap_));
    g_object_unref(fontMap_);
    fontMap_ = nullptr;
}

} // namespace kestrova::platform::gtk
