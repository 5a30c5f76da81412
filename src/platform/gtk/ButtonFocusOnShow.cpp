// The keyboard focus for a row of buttons that appears.
#include "platform/gtk/ButtonFocusOnShow.h"

namespace kestrova::platform::gtk {
namespace {

GtkWidget* firstFocusableButton(GtkWidget* widget) {
    if (GTK_IS_BUTTON(widget)) {
        return gtk_widget_is_visible(widget) && gtk_widget_is_sensitive(widget) && gtk_widget_get_can_focus(widget)
                   ? widget
                   : nullptr;
    }
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child && !found; child = child->next) {
        found = firstFocusableButton(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    return found;
}

gboolean offerFocus(gpointer data) {
    auto* shown = GTK_WIDGET(data);
    GtkWidget* toplevel = gtk_widget_get_toplevel(shown);
    if (!GTK_IS_WINDOW(toplevel) || !gtk_widget_is_visible(shown)) return G_SOURCE_REMOVE;
    GtkWindow* window = GTK_WINDOW(toplevel);
    // Another application's window has the keyboard: its user keeps it.
    if (!gtk_window_is_active(window)) return G_SOURCE_REMOVE;
    if (GtkWidget* focus = gtk_window_get_focus(window); focus && gtk_widget_is_visible(focus)) return G_SOURCE_REMOVE;
    if (GtkWidget* button = firstFocusableButton(shown)) gtk_widget_grab_focus(button);
    return G_SOURCE_REMOVE;
}

} // namespace

void focusFirstButtonWhenShown(GtkWidget* shown) {
    // An idle of the same priority as the label announcements, queued after them.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, offerFocus, g_object_ref(shown), g_object_unref);
}

} // namespace kestrova::platform::gtk
