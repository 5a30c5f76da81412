// A model window made real as a toplevel through GTK, on X11 or Wayland. What it does with each
// property and request is listed in ../Honoured.md.
#pragma once

#include "platform/gtk/binding/SharedWindowState.h"
#include "platform/gtk/binding/ViewTreeBinding.h"
#include "platform/gtk/x11/RootPropertyWatch.h"
#include "platform/screen/WindowPlacement.h"
#include "platform/view/Window.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <vector>

namespace kestrova::platform::gtk {

class GtkWindowPeer final : public WindowPeer {
public:
    explicit GtkWindowPeer(std::shared_ptr<SharedWindowState> settings);
    GtkWindowPeer(const GtkWindowPeer&) = delete;
    GtkWindowPeer& operator=(const GtkWindowPeer&) = delete;
    ~GtkWindowPeer() override;

    void center(Window& window) override;
    void orderFront(Window& window) override;
    void alphaDidChange(Window& window) override;

    bool isOnScreen() const;
    // Raises the window and gives it the keyboard focus, even from another application.
    void activate();
    void requestAttention();
    void appearanceDidChange();
    void textScaleDidChange();
    // The monitors or the screen's size changed: a window on screen is centred again where the
    // monitors or heads it is centred among changed.
    void screenDidChange();
    // The largest text scale up to the desktop's at which the window fits the work area it is on,
    // or is about to be placed on.
    double textScaleThatFits(double desktopScale) const;
    // Listing a shown window maps it again; leaving the list later goes through the window manager.
    void activationPolicyDidChange();

private:
    void realize(Window& window);
    void buildContent(Window& window);
    void moveToCenter();
    screen::ScreenPoint windowCentre() const;
    screen::ScreenPoint centringPoint() const;
    // The work area of the head that holds the window's centre, or, where that is on no monitor,
    // the one it would be centred on.
    screen::ScreenArea workAreaHolding(screen::ScreenPoint centre) const;
    // Moves the window to `origin` once it has the size width × height.
    void moveOnceResized(screen::ScreenPoint origin, int width, int height);
    void setAlpha(double alpha);
    // The model's content size in pixels at the present text scale.
    int scaledWidth() const;
    int scaledHeight() const;
    // A window that cannot be minimized shows itself again when the window manager iconified it.
    void comeBackIfIconified();
    // Withdraws the window and maps it again, once it is shown, for panels to list it.
    void manageAfreshWhenShown();
    // A pending fresh map, looked at again once the event being handled is done with.
    void scheduleManageAfresh();
    // Calls `method` once from the main loop after `milliseconds` (0: once it is idle), its source
    // in `source` until then.
    template <guint GtkWindowPeer::*source, void (GtkWindowPeer::*method)()>
    void callLater(guint milliseconds);
    // Looks at the root window's properties until the desktop is no longer shown.
    void watchShowingDesktop(GdkWindow* native);
    void stopWatchingShowingDesktop();
    // The second half of a fresh map: shown again once the window manager has let the window go.
    bool windowManagerLetGo() const;
    static GdkFilterReturn onWithdrawnWindowEvent(GdkXEvent* xevent, GdkEvent* event, gpointer peer);
    // Maps the withdrawn window again soon where the window manager has let it go (its WM_STATE
    // or the root window's _NET_CLIENT_LIST changed).
    void withdrawalMayHaveEnded();
    void mapAfterWithdrawal();
    void stopWaitingForWithdrawal();
    // The withdrawal of a fresh map, once the window has drawn what it shows.
    static void onAfterPaint(GdkFrameClock* clock, gpointer peer);
    void withdrawUnderCover();
    // A picture of the window over it while it is mapped afresh.
    void showCover(GdkWindow* native);
    void hideCoverLater(guint milliseconds);
    void hideCover();
    // The urgency hint and the demands-attention state; a raise where that keeps the focus.
    void askWindowManagerForAttention();

    static void onRealize(GtkWidget* widget, gpointer peer);
    static gboolean onDelete(GtkWidget* widget, GdkEvent* event, gpointer peer);
    static gboolean onFocusIn(GtkWidget* widget, GdkEvent* event, gpointer peer);
    static gboolean onWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer peer);
    static gboolean onUnmap(GtkWidget* widget, GdkEvent* event, gpointer peer);
    static gboolean onMap(GtkWidget* widget, GdkEvent* event, gpointer peer);
    static gboolean onBackgroundPress(GtkWidget* widget, GdkEventButton* event, gpointer peer);
    static void onScaleFactor(GObject* object, GParamSpec* property, gpointer peer);
    static gboolean onDrawWithAlpha(GtkWidget* widget, cairo_t* cr, gpointer peer);
    static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer peer);

    std::shared_ptr<SharedWindowState> settings_;
    ViewTreeBinding binding_;
    GtkWidget* window_ = nullptr;
    GtkWidget* background_ = nullptr;
    bool centerRequested_ = false;
    // The monitors or heads the window was last centred among.
    std::vector<screen::ScreenArea> centredOnLayout_;
    Size contentSize_;
    bool onX11_ = true;
    struct PendingMove {
        screen::ScreenPoint origin;
        int width = 0;
        int height = 0;
    };
    // A move that waits for the window to take its new size.
    std::optional<PendingMove> pendingMove_;
    // Wayland compositors take no opacity from a client: there the window draws at alpha_ itself.
    double alpha_ = 1;
    // First mapped out of the taskbar, so panels that decide at the first map have not listed it.
    bool mappedUnlisted_ = false;
    // Listed since, and to be mapped afresh when it is next shown.
    bool managedAfreshPending_ = false;
    guint manageAfreshSource_ = 0;
    // The root window's _NET_SHOWING_DESKTOP, watched while a fresh map waits for the desktop to
    // stop being shown.
    std::unique_ptr<RootPropertyWatch> showingDesktopWatch_;
    // Withdrawn and shown again, until the map arrives.
    bool mappingAfresh_ = false;
    // The window withdrawn for a fresh map, until it is mapped again, and where it was.
    GdkWindow* withdrawnForFreshMap_ = nullptr;
    std::unique_ptr<RootPropertyWatch> clientListWatch_;
    screen::ScreenPoint withdrawnAt_;
    guint withdrawalSource_ = 0;
    guint mapAfterWithdrawalSource_ = 0;
    static constexpr guint withdrawalWaitMilliseconds = 5000;
    // How long it stays withdrawn once the window manager has let it go.
    static constexpr guint withdrawnMilliseconds = 250;
    // Waiting for the paint before the withdrawal, on this clock.
    bool waitForPaint_ = false;
    GdkFrameClock* afterPaintClock_ = nullptr;
    gulong afterPaintHandler_ = 0;
    guint withdrawSource_ = 0;
    // It was the active window when it was withdrawn.
    bool refocusAfterFreshMap_ = false;
    // The cover's X window, the picture it shows and its colormap, while it is there.
    unsigned long cover_ = 0;
    unsigned long coverPixmap_ = 0;
    unsigned long coverColormap_ = 0;
    guint coverSource_ = 0;
    // Longer than the open animations of the compositing window managers measured (Cinnamon's and
    // Budgie's, up to 0.2 s).
    static constexpr guint coverHoldMilliseconds = 600;
};

} // namespace kestrova::platform::gtk
