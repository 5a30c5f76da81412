// Prints which face Pango takes for each part of a label's text under the program's font request,
// one line per run: the run's text, then the face's family, style and weight, its file, and
// whether fontconfig draws it emboldened. The desktop tests run it under a private fontconfig.
//   kestrova_font_probe TEXT PIXEL_SIZE regular|semibold [FAMILY]
#include "platform/gtk/fonts/FontChoice.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using kestrova::platform::FontWeight;

namespace {

bool parseWeight(std::string_view name, FontWeight& weight) {
    if (name == "regular") weight = FontWeight::regular;
    else if (name == "semibold") weight = FontWeight::semibold;
    else return false;
    return true;
}

std::string patternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch ? reinterpret_cast<char*>(value) : "";
}

} // namespace

int main(int argc, char** argv) {
    FontWeight weight{};
    if (argc < 4 || !parseWeight(argv[3], weight)) {
        std::fprintf(stderr, "usage: %s TEXT PIXEL_SIZE regular|semibold [FAMILY]\n", argv[0]);
        return 2;
    }
    const std::string text = argv[1];
    const double pixelSize = std::strtod(argv[2], nullptr);
    // GTK's labels take the desktop's font family, "Sans" unless a desktop names another.
    const char* family = argc > 4 ? argv[4] : "Sans";

    PangoFontMap* fontMap = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(fontMap);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* base = pango_font_description_from_string(family);
    pango_layout_set_font_description(layout, base);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoAttrList* attributes = pango_attr_list_new();
    kestrova::platform::gtk::insertFontAttributes(attributes, text, pixelSize, weight);
    pango_layout_set_attributes(layout, attributes);

    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        const PangoItem* item = run->item;
        const std::string part = text.substr(static_cast<std::size_t>(item->offset), static_cast<std::size_t>(item->length));
        FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(item->analysis.font));
        int fcWeight = 0;
        FcPatternGetInteger(pattern, FC_WEIGHT, 0, &fcWeight);
        FcBool embolden = FcFalse;
        FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden);
        std::printf("%s\t%s\t%s\t%d\t%s\t%s\n", part.c_str(), patternString(pattern, FC_FAMILY).c_str(),
                    patternString(pattern, FC_STYLE).c_str(), fcWeight, patternString(pattern, FC_FILE).c_str(),
                    embolden ? "emboldened" : "as drawn");
    } while (pango_layout_iter_next_run(iter));

    pango_layout_iter_free(iter);
    pango_attr_list_unref(attributes);
    pango_font_description_free(base);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(fontMap);
    return 0;
}
