// The toplevel that a widget lies in, watched while the widget is realized, and what its events
// say while the toolkit still counts every widget in it as mapped: a window manager unmaps it on
// another workspace, or (compositing ones) leaves it mapped there and only stops showing it; it
// iconifies it when it is minimised.
#pragma once

#include "platform/gtk/x11/RootPropertyWatch.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova::platform::gtk {

class ToplevelWatch {
public:
    // `changed` is called whenever hidesContent() may have changed.
    ToplevelWatch(GtkWidget* toplevel, std::function<void()> changed);
    ~ToplevelWatch();
    ToplevelWatch(const ToplevelWatch&) = delete;
    ToplevelWatch& operator=(const ToplevelWatch&) = delete;

    bool hidesContent() const { return unmapped_ || iconified_ || onOtherWorkspace_; }

private:
    static gboolean mapped(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean unmappedEvent(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean stateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data);
    static gboolean propertyChanged(GtkWidget*, GdkEventProperty* event, gpointer data);
    bool onOtherWorkspace() const;
    void workspacesMayHaveChanged();

    GtkWidget* toplevel_;
    std::function<void()> changed_;
    std::unique_ptr<RootPropertyWatch> currentWorkspace_;
    gulong handlers_[4] = {};
    bool unmapped_ = false;
    bool iconified_ = false;
    bool onOtherWorkspace_ = false;
};

} // namespace kestrova::platform::gtk
