// The label's text stays whole (its accessible text is all of it); only the Pango layout that
// GtkLabel measures and draws with is given the line-limited text, and a height for a width (which
// GtkLabel measures from a fresh layout of its whole text) comes from that layout.
#include "platform/gtk/widgets/WidthLimitedLabel.h"

#include "platform/gtk/text/LineLimitedText.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using kestrova::platform::gtk::lineLimitedText;
using kestrova::platform::gtk::setShownText;
using kestrova::platform::gtk::tooltipText;

struct KestrovaWidthLimitedLabel {
    GtkLabel parent;
    int maximumWidth;
    // Whether the current layout holds other text than the label's (see limitLines).
    gboolean layoutTextReplaced;
    // Whether the line limit left part of the text out of the layout.
    gboolean cutByLineLimit;
};

struct KestrovaWidthLimitedLabelClass {
    GtkLabelClass parentClass;
};

G_DEFINE_TYPE(KestrovaWidthLimitedLabel, kestrova_width_limited_label, GTK_TYPE_LABEL)

KestrovaWidthLimitedLabel* asLimited(GtkWidget* widget) { return reinterpret_cast<KestrovaWidthLimitedLabel*>(widget); }

// Marks a layout whose text this label has already limited. GtkLabel makes a new layout from its
// text whenever the text, the attributes or the style change; each new one is limited once.
GQuark limitedLayoutQuark() {
    static const GQuark quark = g_quark_from_static_string("kestrova-line-limited-layout");
    return quark;
}

// Gives the label's current layout the line-limited text, before GtkLabel measures or draws it.
void limitLines(GtkWidget* widget) {
    GtkLabel* label = GTK_LABEL(widget);
    PangoLayout* layout = gtk_label_get_layout(label);
    if (g_object_get_qdata(G_OBJECT(layout), limitedLayoutQuark())) return;
    g_object_set_qdata(G_OBJECT(layout), limitedLayoutQuark(), GINT_TO_POINTER(1));

    auto* limited = asLimited(widget);
    limited->layoutTextReplaced = FALSE;
    limited->cutByLineLimit = FALSE;
    if (!gtk_label_get_line_wrap(label)) {
        // A label that does not wrap stays on one line whatever its text holds.
        if (const auto shown = kestrova::platform::gtk::singleLineText(gtk_label_get_text(label))) {
            setShownText(layout, *shown);
            pango_layout_set_single_paragraph_mode(layout, TRUE);
            limited->layoutTextReplaced = TRUE;
        }
        return;
    }
    const auto shown = lineLimitedText(layout, gtk_label_get_text(label), gtk_label_get_lines(label),
                                       limited->maximumWidth);
    if (!shown) return;
    setShownText(layout, *shown);
    limited->layoutTextReplaced = TRUE;
    limited->cutByLineLimit = shown->cut;
}

// The box CSS puts around a label's text: margin, border and padding on each side, and the
// smallest height of the text's part.
struct TextBox {
    int left;
    int right;
    int top;
    int bottom;
    int minimumHeight;
};

TextBox textBoxOf(GtkWidget* widget) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder margin{};
    GtkBorder border{};
    GtkBorder padding{};
    gtk_style_context_get_margin(style, state, &margin);
    gtk_style_context_get_border(style, state, &border);
    gtk_style_context_get_padding(style, state, &padding);
    int minimumHeight = 0;
    gtk_style_context_get(style, state, "min-height", &minimumHeight, nullptr);
    return {margin.left + border.left + padding.left, margin.right + border.right + padding.right,
            margin.top + border.top + padding.top, margin.bottom + border.bottom + padding.bottom, minimumHeight};
}

// The text on hover when the label shows only part of it (as much as a tooltip can hold).
void updateTooltip(GtkWidget* widget) {
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(widget));
    const bool cut = asLimited(widget)->cutByLineLimit || pango_layout_is_ellipsized(layout);
    const std::string tooltip = cut ? tooltipText(gtk_label_get_text(GTK_LABEL(widget))) : std::string();
    gchar* current = gtk_widget_get_tooltip_text(widget);
    const bool changed = cut ? (current == nullptr || tooltip != current) : current != nullptr;
    g_free(current);
    if (changed) gtk_widget_set_tooltip_text(widget, cut ? tooltip.c_str() : nullptr);
}

void capWidths(GtkWidget* widget, int* minimum, int* natural) {
    const int limit = asLimited(widget)->maximumWidth;
    if (limit < 0) return;
    *minimum = std::min(*minimum, limit);
    *natural = std::min(*natural, limit);
}

GtkWidgetClass* parentClass() { return GTK_WIDGET_CLASS(kestrova_width_limited_label_parent_class); }

void preferredWidth(GtkWidget* widget, int* minimum, int* natural) {
    limitLines(widget);
    parentClass()->get_preferred_width(widget, minimum, natural);
    capWidths(widget, minimum, natural);
}

void preferredWidthForHeight(GtkWidget* widget, int height, int* minimum, int* natural) {
    limitLines(widget);
    parentClass()->get_preferred_width_for_height(widget, height, minimum, natural);
    capWidths(widget, minimum, natural);
}

void preferredHeight(GtkWidget* widget, int* minimum, int* natural) {
    limitLines(widget);
    parentClass()->get_preferred_height(widget, minimum, natural);
}

void preferredHeightAndBaselineForWidth(GtkWidget* widget, int width, int* minimum, int* natural,
                                        int* minimumBaseline, int* naturalBaseline) {
    limitLines(widget);
    GtkLabel* label = GTK_LABEL(widget);
    if (width < 0 || !gtk_label_get_line_wrap(label) || !asLimited(widget)->layoutTextReplaced) {
        parentClass()->get_preferred_height_and_baseline_for_width(widget, width, minimum, natural,
                                                                   minimumBaseline, naturalBaseline);
        return;
    }
    // Here GtkLabel would lay out its whole text afresh, undoing the line limit: the height is
    // measured from the limited layout instead, in the box CSS puts around it as GtkLabel does.
    const TextBox box = textBoxOf(widget);
    const std::unique_ptr<PangoLayout, decltype(&g_object_unref)> measuring(
        pango_layout_copy(gtk_label_get_layout(label)), &g_object_unref);
    pango_layout_set_width(measuring.get(), std::max(1, width - box.left - box.right) * PANGO_SCALE);
    int textHeight = 0;
    pango_layout_get_pixel_size(measuring.get(), nullptr, &textHeight);
    *minimum = *natural = std::max(textHeight, box.minimumHeight) + box.top + box.bottom;
    const int baseline = box.top + pango_layout_get_baseline(measuring.get()) / PANGO_SCALE;
    if (minimumBaseline) *minimumBaseline = baseline;
    if (naturalBaseline) *naturalBaseline = baseline;
}

void preferredHeightForWidth(GtkWidget* widget, int width, int* minimum, int* natural) {
    preferredHeightAndBaselineForWidth(widget, width, minimum, natural, nullptr, nullptr);
}

void sizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
    limitLines(widget);
    parentClass()->size_allocate(widget, allocation);
    updateTooltip(widget);
}

gboolean draw(GtkWidget* widget, cairo_t* cairo) {
    limitLines(widget);
    return parentClass()->draw(widget, cairo);
}

void kestrova_width_limited_label_class_init(KestrovaWidthLimitedLabelClass* labelClass) {
    auto* widgetClass = GTK_WIDGET_CLASS(labelClass);
    widgetClass->get_preferred_width = preferredWidth;
    widgetClass->get_preferred_width_for_height = preferredWidthForHeight;
    widgetClass->get_preferred_height = preferredHeight;
    widgetClass->get_preferred_height_for_width = preferredHeightForWidth;
    widgetClass->get_preferred_height_and_baseline_for_width = preferredHeightAndBaselineForWidth;
    widgetClass->size_allocate = sizeAllocate;
    widgetClass->draw = draw;
}

void kestrova_width_limited_label_init(KestrovaWidthLimitedLabel* label) {
    label->maximumWidth = -1;
    label->layoutTextReplaced = FALSE;
    label->cutByLineLimit = FALSE;
}

} // namespace

namespace kestrova::platform::gtk {

GtkWidget* widthLimitedLabelNew() {
    return GTK_WIDGET(g_object_new(kestrova_width_limited_label_get_type(), nullptr));
}

void widthLimitedLabelSetMaximumWidth(GtkWidget* label, int maximumWidth) {
    auto* limited = asLimited(label);
    if (limited->maximumWidth == maximumWidth) return;
    limited->maximumWidth = maximumWidth;
    // The line-limited text depends on the width: setting the attributes again makes GtkLabel
    // start a fresh layout from its text, which is limited anew.
    gtk_label_set_attributes(GTK_LABEL(label), gtk_label_get_attributes(GTK_LABEL(label)));
    gtk_widget_queue_resize(label);
}

} // namespace kestrova::platform::gtk
