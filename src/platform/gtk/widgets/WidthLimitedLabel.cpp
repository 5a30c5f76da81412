// The label's text stays whole (its accessible text is all of it); only the Pango layout that
// GtkLabel measures and draws with is given the line-limited text, and a height for a width (which
// GtkLabel measures from a fresh layout of its whole text) comes from that layout.
//
// The tooltip is a window of the label's own, which GTK shows and hides as it does its own
// tooltips. GTK asks for a tooltip whenever one is set and whenever the window is entered, also
// with the pointer resting where it was: this label answers only once the pointer has moved since
// its tooltip was set or it was mapped, so a failure arriving under a still pointer brings up no
// full message by itself. GTK would put it below the label, over the bar and the buttons that the
// user has to see; it goes above the label instead, or below the whole window where the screen
// has no room above.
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
    // The window the tooltip shows in, made when first asked for; the label destroys it.
    GtkWidget* tooltipWindow;
    // Whether the pointer is still where it was when the tooltip was set or the label mapped, and
    // where that was on the screen.
    gboolean pointerUnmoved;
    int unmovedX;
    int unmovedY;
};

struct KestrovaWidthLimitedLabelClass {
    GtkLabelClass parentClass;
};

G_DEFINE_TYPE(KestrovaWidthLimitedLabel, kestrova_width_limited_label, GTK_TYPE_LABEL)

KestrovaWidthLimitedLabel* asLimited(GtkWidget* widget) { return reinterpret_cast<KestrovaWidthLimitedLabel*>(widget); }

// The tooltip's window: a popup styled and announced as GTK's tooltips are, that places itself
// next to the label it belongs to each time GTK shows it.
struct KestrovaLabelTooltip {
    GtkWindow parent;
    GtkWidget* text;
    // The label; it outlives the window, which it destroys.
    GtkWidget* owner;
};

struct KestrovaLabelTooltipClass {
    GtkWindowClass parentClass;
};

G_DEFINE_TYPE(KestrovaLabelTooltip, kestrova_label_tooltip, GTK_TYPE_WINDOW)

KestrovaLabelTooltip* asTooltip(GtkWidget* widget) { return reinterpret_cast<KestrovaLabelTooltip*>(widget); }

// Above the label, centred on it and kept on the screen sideways; where the screen has no room
// above, below the label's window, so that nothing under the label is ever covered.
void placeTooltip(GtkWidget* window) {
    GtkWidget* owner = asTooltip(window)->owner;
    GdkWindow* surface = gtk_widget_get_window(window);
    if (!owner || !surface) return;
    GtkWidget* toplevel = gtk_widget_get_toplevel(owner);
    int x = 0;
    int y = 0;
    if (!gtk_widget_is_toplevel(toplevel) || !gtk_widget_translate_coordinates(owner, toplevel, 0, 0, &x, &y)) return;
    constexpr int gap = 4;
    GdkRectangle anchor{x - gap, y - gap, gtk_widget_get_allocated_width(owner) + 2 * gap, 0};
    anchor.height = std::max(1, gtk_widget_get_allocated_height(toplevel) - anchor.y);
    gdk_window_move_to_rect(surface, &anchor, GDK_GRAVITY_NORTH, GDK_GRAVITY_SOUTH,
                            static_cast<GdkAnchorHints>(GDK_ANCHOR_FLIP_Y | GDK_ANCHOR_SLIDE_X), 0, 0);
}

// GTK has placed the window by then, under the label; this runs before it is mapped.
void showTooltip(GtkWidget* window) {
    placeTooltip(window);
    GTK_WIDGET_CLASS(kestrova_label_tooltip_parent_class)->show(window);
}

void kestrova_label_tooltip_class_init(KestrovaLabelTooltipClass* tooltipClass) {
    auto* widgetClass = GTK_WIDGET_CLASS(tooltipClass);
    widgetClass->show = showTooltip;
    gtk_widget_class_set_css_name(widgetClass, "tooltip");
    gtk_widget_class_set_accessible_role(widgetClass, ATK_ROLE_TOOL_TIP);
}

void kestrova_label_tooltip_init(KestrovaLabelTooltip* tooltip) {
    tooltip->owner = nullptr;
    tooltip->text = gtk_label_new(nullptr);
    // As wide as GTK's own tooltips before they wrap, with their margin.
    gtk_container_set_border_width(GTK_CONTAINER(tooltip), 6);
    gtk_label_set_line_wrap(GTK_LABEL(tooltip->text), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(tooltip->text), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(tooltip->text), 70);
    gtk_label_set_xalign(GTK_LABEL(tooltip->text), 0);
    gtk_widget_show(tooltip->text);
    gtk_container_add(GTK_CONTAINER(tooltip), tooltip->text);
}

GtkWidget* newTooltipWindow(GtkWidget* owner) {
    GtkWidget* window = GTK_WIDGET(g_object_new(kestrova_label_tooltip_get_type(), "type", GTK_WINDOW_POPUP,
                                                "type-hint", GDK_WINDOW_TYPE_HINT_TOOLTIP, "resizable", FALSE,
                                                nullptr));
    asTooltip(window)->owner = owner;
    gtk_window_set_screen(GTK_WINDOW(window), gtk_widget_get_screen(owner));
    // Rounded corners where a compositor can show through them.
    GdkScreen* screen = gtk_widget_get_screen(owner);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual && gdk_screen_is_composited(screen)) {
        gtk_widget_set_visual(window, visual);
    }
    return window;
}

bool pointerPosition(GtkWidget* widget, int* x, int* y) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    gdk_device_get_position(pointer, nullptr, x, y);
    return true;
}

void rememberPointer(GtkWidget* widget) {
    auto* limited = asLimited(widget);
    limited->pointerUnmoved = pointerPosition(widget, &limited->unmovedX, &limited->unmovedY);
}

// Whether the pointer has moved since it was remembered; once it has, it counts as moved until
// it is remembered again.
bool pointerHasMoved(GtkWidget* widget) {
    auto* limited = asLimited(widget);
    if (!limited->pointerUnmoved) return true;
    int x = 0;
    int y = 0;
    if (pointerPosition(widget, &x, &y) && x == limited->unmovedX && y == limited->unmovedY) return false;
    limited->pointerUnmoved = FALSE;
    return true;
}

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

GtkWidgetClass* parentClass() { return GTK_WIDGET_CLASS(kestrova_width_limited_label_parent_class); }

// The text on hover when the label shows only part of it (as much as a tooltip can hold).
void updateTooltip(GtkWidget* widget) {
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(widget));
    const bool cut = asLimited(widget)->cutByLineLimit || pango_layout_is_ellipsized(layout);
    const std::string tooltip = cut ? tooltipText(gtk_label_get_text(GTK_LABEL(widget))) : std::string();
    gchar* current = gtk_widget_get_tooltip_text(widget);
    const bool changed = cut ? (current == nullptr || tooltip != current) : current != nullptr;
    g_free(current);
    if (!changed) return;
    // The tooltip text is kept on the widget as well: GTK gives it as the accessible description.
    gtk_widget_set_tooltip_text(widget, cut ? tooltip.c_str() : nullptr);
    if (!cut) return;
    rememberPointer(widget);
    auto* limited = asLimited(widget);
    if (!limited->tooltipWindow) {
        limited->tooltipWindow = newTooltipWindow(widget);
        gtk_widget_set_tooltip_window(widget, GTK_WINDOW(limited->tooltipWindow));
    }
}

gboolean queryTooltip(GtkWidget* widget, int, int, gboolean keyboardMode, GtkTooltip*) {
    auto* limited = asLimited(widget);
    if (!limited->tooltipWindow || (!keyboardMode && !pointerHasMoved(widget))) return FALSE;
    gchar* text = gtk_widget_get_tooltip_text(widget);
    if (text) gtk_label_set_text(GTK_LABEL(asTooltip(limited->tooltipWindow)->text), text);
    const gboolean shown = text != nullptr;
    g_free(text);
    return shown;
}

void map(GtkWidget* widget) {
    parentClass()->map(widget);
    rememberPointer(widget);
}

void dispose(GObject* object) {
    auto* limited = asLimited(GTK_WIDGET(object));
    if (GtkWidget* window = limited->tooltipWindow) {
        limited->tooltipWindow = nullptr;
        gtk_widget_set_tooltip_window(GTK_WIDGET(object), nullptr);
        gtk_widget_destroy(window);
    }
    G_OBJECT_CLASS(kestrova_width_limited_label_parent_class)->dispose(object);
}

void capWidths(GtkWidget* widget, int* minimum, int* natural) {
    const int limit = asLimited(widget)->maximumWidth;
    if (limit < 0) return;
    *minimum = std::min(*minimum, limit);
    *natural = std::min(*natural, limit);
}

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
    widgetClass->query_tooltip = queryTooltip;
    widgetClass->map = map;
    G_OBJECT_CLASS(labelClass)->dispose = dispose;
}

void kestrova_width_limited_label_init(KestrovaWidthLimitedLabel* label) {
    label->maximumWidth = -1;
    label->layoutTextReplaced = FALSE;
    label->cutByLineLimit = FALSE;
    label->tooltipWindow = nullptr;
    label->pointerUnmoved = FALSE;
    label->unmovedX = 0;
    label->unmovedY = 0;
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
