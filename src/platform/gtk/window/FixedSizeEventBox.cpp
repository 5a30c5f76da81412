#include "platform/gtk/window/FixedSizeEventBox.h"

namespace {

struct KestrovaFixedSizeEventBox {
    GtkEventBox parent;
    int width;
    int height;
};

struct KestrovaFixedSizeEventBoxClass {
    GtkEventBoxClass parentClass;
};

G_DEFINE_TYPE(KestrovaFixedSizeEventBox, kestrova_fixed_size_event_box, GTK_TYPE_EVENT_BOX)

KestrovaFixedSizeEventBox* asBox(GtkWidget* widget) { return reinterpret_cast<KestrovaFixedSizeEventBox*>(widget); }

void preferredWidth(GtkWidget* widget, int* minimum, int* natural) { *minimum = *natural = asBox(widget)->width; }

void preferredHeight(GtkWidget* widget, int* minimum, int* natural) { *minimum = *natural = asBox(widget)->height; }

void preferredWidthForHeight(GtkWidget* widget, int, int* minimum, int* natural) {
    preferredWidth(widget, minimum, natural);
}

void preferredHeightForWidth(GtkWidget* widget, int, int* minimum, int* natural) {
    preferredHeight(widget, minimum, natural);
}

void kestrova_fixed_size_event_box_class_init(KestrovaFixedSizeEventBoxClass* boxClass) {
    auto* widgetClass = GTK_WIDGET_CLASS(boxClass);
    widgetClass->get_preferred_width = preferredWidth;
    widgetClass->get_preferred_height = preferredHeight;
    widgetClass->get_preferred_width_for_height = preferredWidthForHeight;
    widgetClass->get_preferred_height_for_width = preferredHeightForWidth;
}

void kestrova_fixed_size_event_box_init(KestrovaFixedSizeEventBox* box) {
    box->width = 0;
    box->height = 0;
}

} // namespace

namespace kestrova::platform::gtk {

GtkWidget* fixedSizeEventBoxNew(int width, int height) {
    auto* box = asBox(GTK_WIDGET(g_object_new(kestrova_fixed_size_event_box_get_type(), nullptr)));
    box->width = width;
    box->height = height;
    return GTK_WIDGET(box);
}

void fixedSizeEventBoxSetSize(GtkWidget* widget, int width, int height) {
    auto* box = asBox(widget);
    if (box->width == width && box->height == height) return;
    box->width = width;
    box->height = height;
    gtk_widget_queue_resize(widget);
}

} // namespace kestrova::platform::gtk
