// The font maps of the first window, on the private X server of this test program: the labels,
// made before the prepared maps are handed over, lay out with the map of their weight when the
// window shows, so the fonts prepared for them are the ones they find.
#include "platform/gtk/application/GtkBackendApplication.h"
#include "platform/gtk/startup/GtkStartup.h"
#include "platform/view/StackView.h"
#include "platform/view/TextField.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <memory>
#include <string>

namespace kestrova::platform::gtk {
namespace {

// Searches depth first and returns the first label whose whole text equals the given one, or null.
// A widget that is neither a match nor a container ends its branch.
GtkWidget* labelWithText(GtkWidget* widget, const char* text) {
    if (GTK_IS_LABEL(widget) && std::strcmp(gtk_label_get_text(GTK_LABEL(widget)), text) == 0) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child && !found; child = child->next) {
        found = labelWithText(static_cast<GtkWidget*>(child->data), text);
    }
    // The caller owns the list but not the widgets in it, so `found` stays valid. The loop stops
    // through its condition instead of returning, so that this line is always reached.
    g_list_free(children);
    return found;
}

// Starts the search from the toplevel windows of the process, because the view classes used here
// give the test no GTK widget to start from.
GtkWidget* shownLabel(const char* text) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* window = windows; window && !found; window = window->next) {
        found = labelWithText(static_cast<GtkWidget*>(window->data), text);
    }
    g_list_free(windows);
    return found;
}

// Reads the map from the layout's own context, which is the one the text is really laid out with.
// The returned pointer is borrowed and must not be released.
PangoFontMap* layoutFontMap(GtkWidget* label) {
    return pango_context_get_font_map(pango_layout_get_context(gtk_label_get_layout(GTK_LABEL(label))));
}

TEST(FontMapsOnX11, LabelsMadeBeforeTheFontsAreHandedOverTakeTheMapOfTheirWeight) {
    const char* title = "kestrova 正在更新";
    const char* detail = "正在准备安装，请稍候…";
    const Font titleFont{17, FontWeight::semibold};
    const Font detailFont{13, FontWeight::regular};
    auto startup = std::make_unique<GtkStartup>();
    startup->prepareFonts({{title, titleFont}, {detail, detailFont}});
    // The move hands the prepared fonts to the application, so `startup` is empty from here on.
    GtkBackendApplication application(DisplayAtStart::opened, nullptr, nullptr, std::move(startup));
    const auto window = application.makeWindow(Rect{{0, 0}, {300, 120}}, WindowStyle::titled,
                                               BackingStore::buffered, Deferral::immediate);
    ASSERT_TRUE(window);
    auto titleField = TextField::labelWithString(title);
    titleField->setFont(titleFont);
    auto detailField = TextField::labelWithString(detail);
    detailField->setFont(detailFont);
    window->setContentView(StackView::stackViewWithViews({titleField, detailField}));
    window->makeKeyAndOrderFront();

    GtkWidget* titleLabel = shownLabel(title);
    GtkWidget* detailLabel = shownLabel(detail);
    ASSERT_TRUE(titleLabel && detailLabel);
    // Maps are compared by identity: regular text has to use this thread's default cairo map
    // itself, and semibold text has to use some other map.
    PangoFontMap* regular = pango_cairo_font_map_get_default();
    EXPECT_EQ(layoutFontMap(detailLabel), regular);
    EXPECT_NE(layoutFontMap(titleLabel), regular) << "the title lays out with the regular text's map";
}

} // namespace
} // namespace kestrova::platform::gtk
