// The window's alpha: its opacity on X11, and on Wayland, where the compositor ignores a toplevel's
// opacity, its content drawn at the alpha.
#include "platform/gtk/window/GtkWindowPeer.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <algorithm>

namespace kestrova::platform::gtk {

void GtkWindowPeer::alphaDidChange(Window& window) {
    if (window_) setAlpha(window.alphaValue());
}

void GtkWindowPeer::setAlpha(double alpha) {
    if (onX11_) {
        gtk_widget_set_opacity(window_, alpha);
        return;
    }
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    // A region the window once declared opaque would be shown without blending.
    if (GdkWindow* native = gtk_widget_get_window(window_); native && alpha_ < 1) {
        gdk_window_set_opaque_region(native, nullptr);
    }
    gtk_widget_queue_draw(window_);
}

gboolean GtkWindowPeer::onDrawWithAlpha(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* peer = static_cast<GtkWindowPeer*>(data);
    if (peer->alpha_ >= 1) return FALSE;
    // The window's own drawing, composed apart and laid on a cleared surface at the alpha.
    cairo_push_group(cr);
    GTK_WIDGET_GET_CLASS(widget)->draw(widget, cr);
    cairo_pop_group_to_source(cr);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_paint_with_alpha(cr, peer->alpha_);
    return TRUE;
}
} // namespace kestrova::platform::gtk
