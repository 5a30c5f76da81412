// The comparison point: what a plain GTK 3 program of the presenter's shape costs, written the
// obvious way (no tuning of GDK, no custom drawing), so that the presenter's figures can be read
// against it.
#include <gtk/gtk.h>

namespace {

constexpr int windowWidth = 430;
constexpr int windowHeight = 260;
constexpr guint pulseIntervalMs = 100;

gboolean pulse(gpointer bar)
{
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Updating");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), windowWidth, windowHeight);
    gtk_widget_set_size_request(window, windowWidth, windowHeight);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(box), 24);
    gtk_container_add(GTK_CONTAINER(window), box);

    GtkWidget* label = gtk_label_new("Installing the new version, please wait…");
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);

    GtkWidget* bar = gtk_progress_bar_new();
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    g_timeout_add(pulseIntervalMs, pulse, bar);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
