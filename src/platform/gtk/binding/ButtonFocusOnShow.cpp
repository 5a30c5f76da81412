#include "platform/gtk/binding/ButtonFocusOnShow.h"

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

void onWindowActivated(GtkWindow* window, GParamSpec*, gpointer shown);

void offerFocus(GtkWidget* shown) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(shown);
    if (!GTK_IS_WINDOW(toplevel) || !gtk_widget_is_visible(shown)) return;
    GtkWidget* button = firstFocusableButton(shown);
    if (button == nullptr) return;
    GtkWindow* window = GTK_WINDOW(toplevel);
    if (GtkWidget* focus = gtk_window_get_focus(window); focus && gtk_widget_is_visible(focus)) return;
    if (!gtk_window_is_active(window)) {
        // Another application has the keyboard and keeps it; the button gets the focus when the
        // user comes to this window. One wait per row, however often it is shown meanwhile.
        const auto matching = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_FUNC | G_SIGNAL_MATCH_DATA);
        if (g_signal_handler_find(window, matching, 0, 0, nullptr, reinterpret_cast<gpointer>(onWindowActivated),
                                  shown) == 0) {
            g_signal_connect_data(window, "notify::is-active", G_CALLBACK(onWindowActivated), g_object_ref(shown),
                                  [](gpointer data, GClosure*) { g_object_unref(data); }, GConnectFlags{});
        }
        return;
    }
    gtk_widget_grab_focus(button);
}

void onWindowActivated(GtkWindow* window, GParamSpec*, gpointer data) {
    if (!gtk_window_is_active(window)) return;
    auto* shown = GTK_WIDGET(g_object_ref(data));
    // Once: disconnecting releases the handler's own reference.
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(onWindowActivated), data);
    offerFocus(shown);
    g_object_unref(shown);
}

gboolean offerFocusLater(gpointer shown) {
    offerFocus(GTK_WIDGET(shown));
    return G_SOURCE_REMOVE;
}

} // namespace

void focusFirstButtonWhenShown(GtkWidget* shown) {
    // Later than the label announcements, which go out at the next idle: a screen reader that
    // takes focus changes out of its queue before other events (Orca does since version 45) would
    // otherwise name the button before the texts that explain why it appeared. By then it has
    // taken the announcement, and speaks the button after it.
    g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, focusDelayAfterShowMs, offerFocusLater, g_object_ref(shown),
                       g_object_unref);
}

} // namespace kestrova::platform::gtk
