// The notifications are plain accessible objects, not widgets: they take no part in layout or
// drawing, have no extents, and no text is measured for them.
#include "platform/gtk/accessibility/AnnouncementArea.h"

#include <gtk/gtk-a11y.h>

namespace {

// Gives screen readers short texts to speak through a widget that shows nothing. Each call of
// announcementAreaAnnounce builds one KestrovaAnnouncement with a KestrovaAnnouncementLine per
// string and appends it to the widget's array, and signals report the change. Assistive
// technologies reach these objects through the area's accessible, which keeps no list of its own
// but reads the widget's array. Ownership runs downwards, from area to notifications to lines, and
// a line's pointer back is weak.
struct KestrovaAnnouncement {
    AtkObject parent;
    gboolean showing;
    GPtrArray* lines;
};

struct KestrovaAnnouncementClass {
    AtkObjectClass parentClass;
};

// Someone else may hold a line after its notification is gone, so code using `owner` must allow
// null. A counted reference back would form a cycle with the notification's `lines` and keep both
// alive.
struct KestrovaAnnouncementLine {
    AtkObject parent;
    // Weak: cleared when the notification goes.
    KestrovaAnnouncement* owner;
};

struct KestrovaAnnouncementLineClass {
    AtkObjectClass parentClass;
};

struct KestrovaAnnouncementArea {
    GtkWidget parent;
    // Oldest first; the last one is showing.
    GPtrArray* announcements;
};

struct KestrovaAnnouncementAreaClass {
    GtkWidgetClass parentClass;
};

struct KestrovaAnnouncementAreaAccessible {
    GtkWidgetAccessible parent;
};

struct KestrovaAnnouncementAreaAccessibleClass {
    GtkWidgetAccessibleClass parentClass;
};

// Each macro declares the init functions defined further down and provides the get_type function
// and the parent_class pointer that the overrides use to call their base class.
G_DEFINE_TYPE(KestrovaAnnouncementLine, kestrova_announcement_line, ATK_TYPE_OBJECT)
G_DEFINE_TYPE(KestrovaAnnouncement, kestrova_announcement, ATK_TYPE_OBJECT)
G_DEFINE_TYPE(KestrovaAnnouncementArea, kestrova_announcement_area, GTK_TYPE_WIDGET)
G_DEFINE_TYPE(KestrovaAnnouncementAreaAccessible, kestrova_announcement_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

KestrovaAnnouncement* asAnnouncement(gpointer object) { return reinterpret_cast<KestrovaAnnouncement*>(object); }
KestrovaAnnouncementLine* asLine(gpointer object) { return reinterpret_cast<KestrovaAnnouncementLine*>(object); }
KestrovaAnnouncementArea* asArea(gpointer widget) { return reinterpret_cast<KestrovaAnnouncementArea*>(widget); }

// Compares pointers, not texts. A missing array or item gives -1, which ATK reads as having no
// index.
int indexIn(const GPtrArray* items, gconstpointer item) {
    for (guint index = 0; items && index < items->len; ++index) {
        if (g_ptr_array_index(items, index) == item) return static_cast<int>(index);
    }
    return -1;
}

// ATK's ref_child hands the caller a reference of its own, hence the g_object_ref. An index out of
// range gives null.
AtkObject* refItem(const GPtrArray* items, int index) {
    if (!items || index < 0 || static_cast<guint>(index) >= items->len) return nullptr;
    return ATK_OBJECT(g_object_ref(g_ptr_array_index(items, static_cast<guint>(index))));
}

// The area of an accessible, or null once the widget is gone.
KestrovaAnnouncementArea* areaOf(AtkObject* accessible) {
    // Also covers a parent that is not set yet. An accessible can outlive its widget, and GTK then
    // returns null for the widget.
    if (!accessible || !GTK_IS_ACCESSIBLE(accessible)) return nullptr;
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    return widget ? asArea(widget) : nullptr;
}

// Adds to the set it is given and returns that same set, so the reference from the parent's
// ref_state_set passes on to the caller.
AtkStateSet* statesShowingIf(AtkStateSet* states, bool showing) {
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (showing) atk_state_set_add_state(states, ATK_STATE_SHOWING);
    return states;
}

// Line

AtkObject* lineParent(AtkObject* line) { return asLine(line)->owner ? ATK_OBJECT(asLine(line)->owner) : nullptr; }

int lineIndex(AtkObject* line) {
    const KestrovaAnnouncement* owner = asLine(line)->owner;
    return owner ? indexIn(owner->lines, line) : -1;
}

AtkStateSet* lineStates(AtkObject* line) {
    AtkStateSet* states = ATK_OBJECT_CLASS(kestrova_announcement_line_parent_class)->ref_state_set(line);
    const KestrovaAnnouncement* owner = asLine(line)->owner;
    // A line stores no showing state of its own; it follows its notification, and an orphaned line
    // is not showing.
    return statesShowingIf(states, owner && owner->showing);
}

void lineFinalize(GObject* object) {
    KestrovaAnnouncementLine* line = asLine(object);
    // If the notification outlives the line, GObject would later write null into the line's freed
    // memory unless the weak pointer is removed here.
    if (line->owner) g_object_remove_weak_pointer(G_OBJECT(line->owner), reinterpret_cast<gpointer*>(&line->owner));
    G_OBJECT_CLASS(kestrova_announcement_line_parent_class)->finalize(object);
}

void kestrova_announcement_line_class_init(KestrovaAnnouncementLineClass* lineClass) {
    G_OBJECT_CLASS(lineClass)->finalize = lineFinalize;
    auto* objectClass = ATK_OBJECT_CLASS(lineClass);
    // The parent comes from the weak `owner` because atk_object_set_parent would take a reference
    // on the notification and close the cycle.
    objectClass->get_parent = lineParent;
    objectClass->get_index_in_parent = lineIndex;
    objectClass->ref_state_set = lineStates;
}

void kestrova_announcement_line_init(KestrovaAnnouncementLine* line) {
    line->owner = nullptr;
    // The role screen readers read a notification's body from, besides "label".
    ATK_OBJECT(line)->role = ATK_ROLE_STATIC;
}

// Notification

int announcementChildCount(AtkObject* announcement) { return static_cast<int>(asAnnouncement(announcement)->lines->len); }

AtkObject* announcementChild(AtkObject* announcement, int index) {
    return refItem(asAnnouncement(announcement)->lines, index);
}

// Found through the parent set in announcementAreaAnnounce. A notification already dropped from
// the array, but still held elsewhere, gets -1.
int announcementIndex(AtkObject* announcement) {
    const KestrovaAnnouncementArea* area = areaOf(atk_object_get_parent(announcement));
    return area ? indexIn(area->announcements, announcement) : -1;
}

AtkStateSet* announcementStates(AtkObject* announcement) {
    AtkStateSet* states = ATK_OBJECT_CLASS(kestrova_announcement_parent_class)->ref_state_set(announcement);
    return statesShowingIf(states, asAnnouncement(announcement)->showing);
}

void announcementFinalize(GObject* object) {
    // Releases the array's reference on each line. The weak pointers were cleared when the
    // notification was disposed, so lines freed here have a null owner and skip the removal in
    // lineFinalize.
    g_ptr_array_unref(asAnnouncement(object)->lines);
    G_OBJECT_CLASS(kestrova_announcement_parent_class)->finalize(object);
}

void kestrova_announcement_class_init(KestrovaAnnouncementClass* announcementClass) {
    G_OBJECT_CLASS(announcementClass)->finalize = announcementFinalize;
    auto* objectClass = ATK_OBJECT_CLASS(announcementClass);
    objectClass->get_n_children = announcementChildCount;
    objectClass->ref_child = announcementChild;
    objectClass->get_index_in_parent = announcementIndex;
    objectClass->ref_state_set = announcementStates;
}

void kestrova_announcement_init(KestrovaAnnouncement* announcement) {
    // Starts hidden so that the later setShowing(true) is a real change and sends its
    // notification.
    announcement->showing = FALSE;
    announcement->lines = g_ptr_array_new_with_free_func(g_object_unref);
    ATK_OBJECT(announcement)->role = ATK_ROLE_NOTIFICATION;
}

KestrovaAnnouncement* announcementNew(const std::vector<std::string>& lines) {
    auto* announcement = asAnnouncement(g_object_new(kestrova_announcement_get_type(), nullptr));
    for (const std::string& text : lines) {
        auto* line = asLine(g_object_new(kestrova_announcement_line_get_type(), nullptr));
        atk_object_set_name(ATK_OBJECT(line), text.c_str());
        line->owner = announcement;
        g_object_add_weak_pointer(G_OBJECT(announcement), reinterpret_cast<gpointer*>(&line->owner));
        // The array takes over the reference from g_object_new and releases it through its free
        // function, so no unref follows here.
        g_ptr_array_add(announcement->lines, line);
    }
    // No name and no description: screen readers fall back on either in place of the lines,
    // and would then speak the texts twice or drop them from braille.
    return announcement;
}

void setShowing(KestrovaAnnouncement* announcement, bool showing) {
    if (static_cast<bool>(announcement->showing) == showing) return;
    // Stored before the notification goes out, so that a listener asking for the states during the
    // signal gets the new value. An unchanged value sends nothing.
    announcement->showing = showing;
    atk_object_notify_state_change(ATK_OBJECT(announcement), ATK_STATE_SHOWING, showing);
}

// Area

int areaChildCount(AtkObject* accessible) {
    const KestrovaAnnouncementArea* area = areaOf(accessible);
    return area ? static_cast<int>(area->announcements->len) : 0;
}

AtkObject* areaChild(AtkObject* accessible, int index) {
    const KestrovaAnnouncementArea* area = areaOf(accessible);
    return area ? refItem(area->announcements, index) : nullptr;
}

void areaAccessibleInitialize(AtkObject* accessible, gpointer data) {
    ATK_OBJECT_CLASS(kestrova_announcement_area_accessible_parent_class)->initialize(accessible, data);
    // Set after the parent's initialize, so that this role is the one that remains.
    accessible->role = ATK_ROLE_FILLER;
}

void kestrova_announcement_area_accessible_class_init(KestrovaAnnouncementAreaAccessibleClass* accessibleClass) {
    auto* objectClass = ATK_OBJECT_CLASS(accessibleClass);
    objectClass->initialize = areaAccessibleInitialize;
    objectClass->get_n_children = areaChildCount;
    objectClass->ref_child = areaChild;
}

void kestrova_announcement_area_accessible_init(KestrovaAnnouncementAreaAccessible*) {}

void areaFinalize(GObject* object) {
    g_ptr_array_unref(asArea(object)->announcements);
    G_OBJECT_CLASS(kestrova_announcement_area_parent_class)->finalize(object);
}

void kestrova_announcement_area_class_init(KestrovaAnnouncementAreaClass* areaClass) {
    G_OBJECT_CLASS(areaClass)->finalize = areaFinalize;
    auto* widgetClass = GTK_WIDGET_CLASS(areaClass);
    // Makes gtk_widget_get_accessible create our accessible type, through which the notifications
    // become children of the area.
    gtk_widget_class_set_accessible_type(widgetClass, kestrova_announcement_area_accessible_get_type());
}

void kestrova_announcement_area_init(KestrovaAnnouncementArea* area) {
    // The class has no realize handler of its own, and GTK's default one accepts only widgets
    // without a window.
    gtk_widget_set_has_window(GTK_WIDGET(area), FALSE);
    gtk_widget_set_can_focus(GTK_WIDGET(area), FALSE);
    area->announcements = g_ptr_array_new_with_free_func(g_object_unref);
}

} // namespace

namespace kestrova::platform::gtk {

GtkWidget* announcementAreaNew() { return GTK_WIDGET(g_object_new(kestrova_announcement_area_get_type(), nullptr)); }

// The widget must come from announcementAreaNew, as the cast is unchecked. An empty list changes
// nothing: the previous notification stays showing.
void announcementAreaAnnounce(GtkWidget* widget, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    KestrovaAnnouncementArea* area = asArea(widget);
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    GPtrArray* announcements = area->announcements;

    // Only the newest notification may be showing, so the last one is hidden before its successor
    // arrives.
    if (announcements->len > 0) {
        setShowing(asAnnouncement(g_ptr_array_index(announcements, announcements->len - 1)), false);
    }
    // Leaves room for the new notification beside the retained ones. With a retained count of 2,
    // an array of A, B, C loses A here and becomes B, C, D.
    while (announcements->len >= announcementAreaRetainedCount + 1) {
        gpointer oldest = g_ptr_array_index(announcements, 0);
        // Removing the item releases the array's reference, perhaps the last one. The extra
        // reference keeps the object alive while the signal carries it, and the signal follows the
        // removal so that listeners already see the shorter list.
        g_object_ref(oldest);
        g_ptr_array_remove_index(announcements, 0);
        g_signal_emit_by_name(accessible, "children-changed::remove", 0, oldest);
        g_object_unref(oldest);
    }

    KestrovaAnnouncement* announcement = announcementNew(lines);
    // The parent and the array entry must be in place before the signal, because a listener may
    // ask at once for the new child's parent or index. The array takes over the reference from
    // announcementNew.
    atk_object_set_parent(ATK_OBJECT(announcement), accessible);
    g_ptr_array_add(announcements, announcement);
    g_signal_emit_by_name(accessible, "children-changed::add", announcements->len - 1, announcement);
    // Screen readers speak a notification when it starts showing.
    setShowing(announcement, true);
}

} // namespace kestrova::platform::gtk
