// The view model's tree as GTK widgets, kept in step with the model's changes.
// [X] stack views as boxes, where a view's leading spacing is its margin, so a hidden view takes
//     its spacing away with it
// [X] containers place their subviews by the constraints to them (alignment and margins)
// [X] labels as plain text (never markup or mnemonics), font and colour as Pango attributes,
//     wrapping by word up to a line limit with an ellipsis after it
// [X] images decoded at the device scale and clipped to the layer's corner radius
// [X] push buttons whose press (also through AT-SPI's "click") performs the model's click
// [X] the custom progress bar, following the model's state
// [X] accessible names from the views' accessibility labels
// [X] every change of a label's text announced to assistive technology, and the texts of the
//     labels when the window first shows
// [X] a group of buttons that appears in the active window takes the keyboard focus on its first
//     button when nothing else has it
// [X] every size, spacing and font size at the desktop's text scale, so large text enlarges the
//     whole layout in proportion
// [ ] clipping a label's last line without an ellipsis: GTK ellipsizes whatever is cut
// [ ] visual effect views below the window's content view: only the window draws the material
#pragma once

#include "platform/gtk/application/SharedWindowState.h"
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
