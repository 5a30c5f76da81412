// The view model's tree as GTK widgets, kept in step with the model's changes. What each view and
// property becomes is listed in ../Honoured.md.
#pragma once

#include "platform/gtk/binding/SharedWindowState.h"
#include "platform/gtk/accessibility/LabelAnnouncer.h"
#include "platform/view/StackView.h"
#include "platform/view/View.h"

#include <gtk/gtk.h>

#include <memory>
#include <unordered_map>

namespace kestrova::platform::gtk {

class ViewTreeBinding final : public ViewObserver {
public:
    explicit ViewTreeBinding(std::shared_ptr<const SharedWindowState> settings);
    ViewTreeBinding(const ViewTreeBinding&) = delete;
    ViewTreeBinding& operator=(const ViewTreeBinding&) = delete;
    ~ViewTreeBinding() override;

    // The widgets for the view and everything below it, each shown or hidden as its view is; the
    // root is left for the caller to show. The binding observes every view it built.
    GtkWidget* build(View& root, int scaleFactor);
    // Stops observing and lets go of the widgets.
    void unbind();

    void viewDidChange(View& view, ViewProperty property) override;
    void appearanceDidChange();
    void scaleFactorDidChange(int scaleFactor);
    // Lays every view out again at the settings' text scale.
    void textScaleDidChange();
    // Gives every label the font map its weight is laid out with, once the maps are made.
    void fontMapsDidChange();

private:
    struct Binding {
        std::weak_ptr<View> view;
        GtkWidget* widget;
    };

    GtkWidget* buildView(View& view);
    GtkWidget* buildContainer(View& container);
    GtkWidget* buildStack(StackView& stack);
    GtkWidget* widgetFor(const View& view) const;
    void applyOwnLayout(View& view, GtkWidget* widget);
    void applyPlacement(View& view);
    void applyStackSpacing(const StackView& stack);
    void applyLabelStyle(View& view, GtkWidget* widget);
    void applyImage(View& view, GtkWidget* widget);
    void applyProgress(View& view, GtkWidget* widget);

    std::shared_ptr<const SharedWindowState> settings_;
    std::unordered_map<const View*, Binding> bindings_;
    LabelAnnouncer announcer_;
    int scaleFactor_ = 1;
};

} // namespace kestrova::platform::gtk
