// Every widget it keeps is referenced until reset, so a late idle never reaches a freed one.
#include "platform/gtk/accessibility/LabelAnnouncer.h"

#include "platform/gtk/accessibility/AnnouncementArea.h"
#include "platform/gtk/text/LineLimitedText.h"

namespace kestrova::platform::gtk {

LabelAnnouncer::~LabelAnnouncer() { reset(); }

void LabelAnnouncer::watch(GtkWidget* label) { labels_.push_back(Watched{GTK_WIDGET(g_object_ref(label)), {}}); }

void LabelAnnouncer::attach(GtkWidget* root) {
    if (root_) return;
    GtkWidget* area = announcementAreaNew();
    gtk_box_pack_end(GTK_BOX(root), area, FALSE, FALSE, 0);
    gtk_widget_show(area);
    area_ = GTK_WIDGET(g_object_ref(area));
    root_ = GTK_WIDGET(g_object_ref(root));
    mapHandler_ = g_signal_connect(root_, "map", G_CALLBACK(onRootMapped), this);
}

void LabelAnnouncer::labelTextDidChange(GtkWidget*) {
    if (root_ && gtk_widget_get_mapped(root_)) schedule();
}

void LabelAnnouncer::reset() {
    if (idleSource_ != 0) g_source_remove(idleSource_);
    idleSource_ = 0;
    if (root_) {
        if (mapHandler_ != 0) g_signal_handler_disconnect(root_, mapHandler_);
        g_object_unref(root_);
    }
    root_ = nullptr;
    mapHandler_ = 0;
    if (area_) g_object_unref(area_);
    area_ = nullptr;
    for (const Watched& watched : labels_) g_object_unref(watched.label);
    labels_.clear();
}

void LabelAnnouncer::schedule() {
    // After the step that changes the texts has run to its end: its texts form one announcement.
    if (idleSource_ == 0) idleSource_ = g_idle_add(onIdle, this);
}

void LabelAnnouncer::announceChanges() {
    std::vector<std::string> lines;
    for (Watched& watched : labels_) {
        const char* text = gtk_label_get_text(GTK_LABEL(watched.label));
        if (!gtk_widget_is_visible(watched.label) || watched.announced == text) continue;
        watched.announced = text;
        // As much as a tooltip shows: a megabyte of failure report is not for speaking out, and
        // the whole text stays the label's to read.
        if (*text != '\0') lines.push_back(tooltipText(text));
    }
    announcementAreaAnnounce(area_, lines);
}

void LabelAnnouncer::onRootMapped(GtkWidget*, gpointer data) {
    auto* announcer = static_cast<LabelAnnouncer*>(data);
    // Only the first showing reads everything out; later maps come with new changes or none.
    g_signal_handler_disconnect(announcer->root_, announcer->mapHandler_);
    announcer->mapHandler_ = 0;
    announcer->schedule();
}

gboolean LabelAnnouncer::onIdle(gpointer data) {
    auto* announcer = static_cast<LabelAnnouncer*>(data);
    announcer->idleSource_ = 0;
    if (announcer->area_) announcer->announceChanges();
    return G_SOURCE_REMOVE;
}

} // namespace kestrova::platform::gtk
