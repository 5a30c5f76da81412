// What the window manager keeps of a window and of the desktop, read and asked on X11.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdk.h>

namespace kestrova::platform::gtk {

enum class StateChange : long { remove = 0, add = 1 };

// Asks the window manager to change a state of a mapped window. Once a window is mapped its
// _NET_WM_STATE belongs to the window manager; with none running the request is lost.
void changeWindowManagerState(GdkWindow* window, StateChange change, const char* state);

// Whether the desktop is being shown: windows are put away for that at the user's request, which
// is no minimizing, and they come back when it ends.
bool showingDesktop(GdkWindow* window);

// Whether a window manager runs: it names its check window on the root window, and the check
// window names itself. A name left by one that has gone names a window that no longer exists.
bool windowManagerRunning(GdkWindow* window);

// Whether a panel runs that decides to list a window only when the window is first managed, and
// never looks at a dropped skip-taskbar state again: lxqt-panel, ukui-panel and budgie-panel, each
// a dock window of its own, and Cinnamon, whose panels are drawn by its window manager. The panels
// of the other desktops (xfce4-panel, mate-panel, Plasma's) follow the state as it changes.
bool panelListsOnlyNewWindows(GdkWindow* window);

// Takes the listed states out of _NET_WM_STATE itself, where no window manager runs to be asked:
// one that starts later reads the property of the windows it takes in.
void writeListedState(GdkWindow* window);

// The child of the root window that holds the window: its frame where the window manager gave it
// one.
::Window topAncestor(Display* display, ::Window window);

// Window managers measured to raise a window that asks for it without handing it the keyboard
// focus. Of the others some refuse and mark the window as demanding attention (metacity, mutter,
// KWin, marco, muffin) and some take the request for an activation (xfwm4), which would send the
// user's next keystrokes, a space or a return among them, to our buttons.
bool raisesWithoutFocus(GdkScreen* screen);

} // namespace kestrova::platform::gtk
