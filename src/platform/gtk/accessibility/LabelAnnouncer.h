// What assistive technology hears of a window's labels: each change of what they show, without
// a key being pressed. Screen readers present text changes only on what has the focus, and the
// labels of a status window never have it. When the window first shows, the text of every label
// that shows is announced, in reading order; afterwards each label whose text changed, in reading
// order, gathered into one announcement per turn of the main loop, so the texts that one step sets
// are heard together. A text changed and changed back within one turn is not announced, nor is a
// hidden label, nor a label shown or hidden without a change of text.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace kestrova::platform::gtk {

class LabelAnnouncer {
public:
    LabelAnnouncer() = default;
    LabelAnnouncer(const LabelAnnouncer&) = delete;
    LabelAnnouncer& operator=(const LabelAnnouncer&) = delete;
    ~LabelAnnouncer();

    // Labels are watched in the order they are read, which is the order of these calls.
    void watch(GtkWidget* label);
    // Puts the announcements into the root, a box as every container's and stack's widget is,
    // and starts announcing once the root is first mapped.
    void attach(GtkWidget* root);
    void labelTextDidChange(GtkWidget* label);
    // Lets go of every widget and of the pending announcement.
    void reset();

private:
    struct Watched {
        GtkWidget* label;
        std::string announced;
    };

    void schedule();
    void announceChanges();
    static void onRootMapped(GtkWidget* root, gpointer announcer);
    static gboolean onIdle(gpointer announcer);

    std::vector<Watched> labels_;
    GtkWidget* root_ = nullptr;
    GtkWidget* area_ = nullptr;
    gulong mapHandler_ = 0;
    guint idleSource_ = 0;
};

} // namespace kestrova::platform::gtk
