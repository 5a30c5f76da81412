/*
 * Shares one GDK event filter among all watches of a root window, through a static map from the
 * root to its live watches. The constructor and destructor keep that map, and the filter hands
 * each property change to the watches whose atom matches.
 */
#include "platform/gtk/x11/RootPropertyWatch.h"

#include "platform/gtk/x11/X11Properties.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace kestrova::platform::gtk {
namespace {

std::map<GdkWindow*, std::vector<RootPropertyWatch*>>& watchesByRoot() {
    static std::map<GdkWindow*, std::vector<RootPropertyWatch*>> watches;
    return watches;
}

} // namespace

RootPropertyWatch::RootPropertyWatch(GdkWindow* root, const char* property, std::function<void()> changed)
    : root_(root),
      atom_(gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(root), property)),
      changed_(std::move(changed)) {
    std::vector<RootPropertyWatch*>& watches = watchesByRoot()[root_];
    // Indexing the map has just made an empty list if this is the root's first watch; only then is
    // the filter installed.
    if (watches.empty()) {
        selectRootPropertyChanges(root_);
        gdk_window_add_filter(root_, filter, root_);
    }
    watches.push_back(this);
}

RootPropertyWatch::~RootPropertyWatch() {
    auto found = watchesByRoot().find(root_);
    if (found == watchesByRoot().end()) return;
    std::erase(found->second, this);
    if (found->second.empty()) {
        // GDK finds the filter by function and data together, so both must equal those given when
        // it was added. The map entry goes too, so that a later watch installs the filter afresh.
        gdk_window_remove_filter(root_, filter, root_);
        watchesByRoot().erase(found);
    }
}

GdkFilterReturn RootPropertyWatch::filter(GdkXEvent* native, GdkEvent*, gpointer root) {
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type != PropertyNotify) return GDK_FILTER_CONTINUE;
    auto found = watchesByRoot().find(static_cast<GdkWindow*>(root));
    if (found == watchesByRoot().end()) return GDK_FILTER_CONTINUE;
    // A callback may make or end watches: each one is called only while it is still watching.
    const std::vector<RootPropertyWatch*> watches = found->second;
    for (RootPropertyWatch* watch : watches) {
        const auto live = watchesByRoot().find(static_cast<GdkWindow*>(root));
        if (live == watchesByRoot().end()) break;
        // The copied pointer may belong to a watch that an earlier callback destroyed, so it is
        // only compared here, and dereferenced once it is found in the live list.
        if (std::find(live->second.begin(), live->second.end(), watch) == live->second.end()) continue;
        if (watch->atom_ == event->xproperty.atom) watch->changed_();
    }
    return GDK_FILTER_CONTINUE;
}

} // namespace kestrova::platform::gtk
