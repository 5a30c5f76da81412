// A GTK label whose width requests stop at a limit.
// [X] a GtkLabel subclass that caps what get_preferred_width reports
#include "platform/gtk/WidthLimitedLabel.h"

#include <algorithm>

namespace {

// Subclasses GtkLabel so that its width requests never exceed maximumWidth. Both overridden width
// queries let GtkLabel compute its answer first and then lower it in capWidths, while the setter
// stores the limit and asks for a new layout. The parent has to stay the first member, because
// GObject treats a pointer to the instance as a pointer to its parent.
struct KestrovaWidthLimitedLabel {
    GtkLabel parent;
    int maximumWidth;
};

struct KestrovaWidthLimitedLabelClass {
    GtkLabelClass parentClass;
};

G_DEFINE_TYPE(KestrovaWidthLimitedLabel, kestrova_width_limited_label, GTK_TYPE_LABEL)

void capWidths(GtkWidget* widget, int* minimum, int* natural) {
    const int limit = reinterpret_cast<KestrovaWidthLimitedLabel*>(widget)->maximumWidth;
    // One limit for both values keeps the minimum from exceeding the natural width: 120 and 500
    // under a limit of 300 become 120 and 300.
    if (limit < 0) return;
    *minimum = std::min(*minimum, limit);
    *natural = std::min(*natural, limit);
}

void preferredWidth(GtkWidget* widget, int* minimum, int* natural) {
    GTK_WIDGET_CLASS(kestrova_width_limited_label_parent_class)->get_preferred_width(widget, minimum, natural);
    capWidths(widget, minimum, natural);
}

void preferredWidthForHeight(GtkWidget* widget, int height, int* minimum, int* natural) {
    GTK_WIDGET_CLASS(kestrova_width_limited_label_parent_class)
        ->get_preferred_width_for_height(widget, height, minimum, natural);
    capWidths(widget, minimum, natural);
}

void kestrova_width_limited_label_class_init(KestrovaWidthLimitedLabelClass* labelClass) {
    auto* widgetClass = GTK_WIDGET_CLASS(labelClass);
    widgetClass->get_preferred_width = preferredWidth;
    // GTK may ask for the width either way, so overriding only one query would let the uncapped
    // width through the other.
    widgetClass->get_preferred_width_for_height = preferredWidthForHeight;
}

// GObject zeroes new instances, and 0 would count as a limit of no width at all.
void kestrova_width_limited_label_init(KestrovaWidthLimitedLabel* label) { label->maximumWidth = -1; }

} // namespace

namespace kestrova::platform::gtk {

GtkWidget* widthLimitedLabelNew() {
    return GTK_WIDGET(g_object_new(kestrova_width_limited_label_get_type(), nullptr));
}

void widthLimitedLabelSetMaximumWidth(GtkWidget* label, int maximumWidth) {
    auto* limited = reinterpret_cast<KestrovaWidthLimitedLabel*>(label);
    if (limited->maximumWidth == maximumWidth) return;
    // GTK caches size requests, so the new limit takes effect only through the queued resize.
    limited->maximumWidth = maximumWidth;
    gtk_widget_queue_resize(label);
}

} // namespace kestrova::platform::gtk
