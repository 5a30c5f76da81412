// Every widget is referenced by the binding until it unbinds, so a change arriving late never
// reaches a freed widget; a text change that leaves the text as it was costs no relayout.
#include "platform/gtk/binding/ViewTreeBinding.h"

#include "platform/gtk/binding/ButtonFocusOnShow.h"
#include "platform/gtk/fonts/FontChoice.h"
#include "platform/gtk/widgets/IconRendering.h"
#include "platform/layout/LayoutTranslation.h"
#include "platform/drawing/Palette.h"
#include "platform/gtk/widgets/ProgressBarWidget.h"
#include "platform/gtk/fonts/StrongTextFontMap.h"
#include "platform/gtk/look/StyleSheet.h"
#include "platform/gtk/widgets/WidthLimitedLabel.h"
#include "platform/ProgrammingError.h"
#include "platform/view/Button.h"
#include "platform/view/ImageView.h"
#include "platform/view/ProgressIndicator.h"
#include "platform/view/TextField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrova::platform::gtk {
namespace {

// All four enumerators are named and there is no default, so fill leaves by the break and shares
// the final return with any value outside the enumeration.
GtkAlign gtkAlign(layout::AxisAlignment alignment) {
    switch (alignment) {
    case layout::AxisAlignment::start: return GTK_ALIGN_START;
    case layout::AxisAlignment::center: return GTK_ALIGN_CENTER;
    case layout::AxisAlignment::end: return GTK_ALIGN_END;
    case layout::AxisAlignment::fill: break;
    }
    return GTK_ALIGN_FILL;
}

// Pango takes 16-bit channels. The clamp comes first because a value above 1 would wrap around in
// the cast: 1.2 gives 65535, and 0.5 gives 32767.5, rounded to 32768.
guint16 colorChannel(double value) { return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535)); }

// The locked pointer holds the button until performClick returns, even if the click makes the
// model drop it.
void onButtonClicked(GtkButton*, gpointer data) {
    // The model's button may be gone while its widget waits for destruction.
    if (const auto button = static_cast<std::weak_ptr<Button>*>(data)->lock()) button->performClick();
}

// GLib calls this when the signal closure is finalised, after a disconnect or with the widget. It
// pairs with the new in buildView, so nothing else may delete the pointer.
void releaseButton(gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Button>*>(data); }

// An empty label is skipped, so that it does not overwrite the name the accessible object has by
// itself.
void setAccessibleName(GtkWidget* widget, const std::string& name) {
    if (!name.empty()) atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

} // namespace

// The state is shared, not copied: each apply method reads the values of the moment. After a
// change to it, the matching DidChange method has to be called for the widgets to follow.
ViewTreeBinding::ViewTreeBinding(std::shared_ptr<const SharedWindowState> settings)
    : settings_(std::move(settings)) {}

// Without this the views would keep a pointer to a destroyed observer, and the widget references
// would leak.
ViewTreeBinding::~ViewTreeBinding() { unbind(); }

// The scale factor is stored before the tree is built because applyImage renders with it. The
// returned widget is borrowed: the reference belongs to the binding and goes with unbind, so the
// caller has to put the widget into a container or take its own reference before that.
GtkWidget* ViewTreeBinding::build(View& root, int scaleFactor) {
    scaleFactor_ = std::max(1, scaleFactor);
    GtkWidget* widget = buildView(root);
    announcer_.attach(widget);
    return widget;
}

void ViewTreeBinding::unbind() {
    announcer_.reset();
    for (auto& [key, binding] : bindings_) {
        // A view that has since been given another observer keeps it; only this binding's own
        // registration is taken back.
        if (const auto view = binding.view.lock(); view && view->observer() == this) view->setObserver(nullptr);
        // This drops the binding's reference only: a widget still packed in a container lives on
        // until the container lets go of it.
        g_object_unref(binding.widget);
    }
    bindings_.clear();
}

// Null means that the view was not built here, and callers then do nothing. The key is an address
// used for lookup alone; the view itself is reached through the weak pointer in the binding.
GtkWidget* ViewTreeBinding::widgetFor(const View& view) const {
    const auto found = bindings_.find(&view);
    return found == bindings_.end() ? nullptr : found->second.widget;
}

// Makes the widget for the view's type, then does the steps common to all types. Stacks and plain
// containers come back here for each of their children, so a subtree is complete and recorded
// before its parent is. A view of no listed type is treated as a container.
GtkWidget* ViewTreeBinding::buildView(View& view) {
    GtkWidget* widget = nullptr;
    if (auto* stack = dynamic_cast<StackView*>(&view)) {
        widget = buildStack(*stack);
    } else if (auto* field = dynamic_cast<TextField*>(&view)) {
        widget = widthLimitedLabelNew();
        GtkLabel* label = GTK_LABEL(widget);
        // With markup and underlines off, characters such as < and _ in a text are shown as they
        // are.
        gtk_label_set_use_markup(label, FALSE);
        gtk_label_set_use_underline(label, FALSE);
        gtk_label_set_selectable(label, FALSE);
        // The text has to be in the label before applyLabelStyle, which reads it back to place the
        // font attributes.
        gtk_label_set_text(label, field->stringValue().c_str());
        applyLabelStyle(view, widget);
        announcer_.watch(widget);
    } else if (dynamic_cast<ImageView*>(&view)) {
        widget = gtk_image_new();
    } else if (dynamic_cast<ProgressIndicator*>(&view)) {
        widget = progressBarNew(drawing::paletteFor(settings_->increasedContrast));
    } else if (auto* button = dynamic_cast<Button*>(&view)) {
        widget = gtk_button_new_with_label(button->title().c_str());
        gtk_button_set_use_underline(GTK_BUTTON(widget), FALSE);
        if (GtkWidget* title = gtk_bin_get_child(GTK_BIN(widget)); title && GTK_IS_LABEL(title)) {
            // The style sheet sets the title's size and weight; its Chinese needs its language.
            PangoAttrList* attributes = pango_attr_list_new();
            insertChineseAttributes(attributes, button->title(), buttonFont.weight);
            gtk_label_set_attributes(GTK_LABEL(title), attributes);
            pango_attr_list_unref(attributes);
        }
        // Push buttons keep the keyboard focus where it was when clicked with the pointer.
        gtk_widget_set_focus_on_click(widget, FALSE);
        // The handler owns a weak pointer on the heap, so the widget does not keep the model's
        // button alive. The button must be owned by a shared_ptr, or shared_from_this throws.
        g_signal_connect_data(widget, "clicked", G_CALLBACK(onButtonClicked),
                              new std::weak_ptr<Button>(std::static_pointer_cast<Button>(button->shared_from_this())),
                              releaseButton, GConnectFlags{});
    } else {
        widget = buildContainer(view);
    }

    // A new widget has a floating reference. Sinking it makes that reference the binding's own,
    // and the container adds another when the widget is packed. Otherwise the container would take
    // the only one, and the unref in unbind would release a reference the binding does not hold.
    g_object_ref_sink(widget);
    // Recorded before the parent goes on: applyPlacement and applyStackSpacing find a child's
    // widget through this map. A view may be built only once until unbind, since a second entry
    // would replace the first without releasing its widget.
    bindings_[&view] = Binding{view.weak_from_this(), widget};
    view.setObserver(this);

    applyOwnLayout(view, widget);
    if (dynamic_cast<ImageView*>(&view)) applyImage(view, widget);
    if (dynamic_cast<ProgressIndicator*>(&view)) applyProgress(view, widget);
    setAccessibleName(widget, view.accessibilityLabel());
    // Visibility is set widget by widget. A gtk_widget_show_all on an ancestor would also reveal
    // the views that the model hides.
    gtk_widget_set_visible(widget, !view.isHidden());
    return widget;
}

GtkWidget* ViewTreeBinding::buildContainer(View& container) {
    const auto& subviews = container.subviews();
    // A container holds at most one subview (the window's background holds the column): how
    // several would lie against each other, no constraint of ours says.
    if (subviews.size() > 1) programmingError("a container view with more than one subview");
    // The subview fills a window-less box and places itself within it by alignment and margins.
    GtkWidget* widget = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    for (const auto& subview : subviews) {
        gtk_box_pack_start(GTK_BOX(widget), buildView(*subview), TRUE, TRUE, 0);
        // Comes after buildView, because the placement is set on the widget that buildView has
        // just recorded.
        applyPlacement(*subview);
    }
    return widget;
}

// The box's own spacing is 0. Gaps are leading margins on the children, so each can differ, and a
// hidden child takes its gap away with it.
GtkWidget* ViewTreeBinding::buildStack(StackView& stack) {
    const bool vertical = stack.orientation() == Orientation::vertical;
    GtkWidget* box = gtk_box_new(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0);
    for (const auto& view : stack.arrangedSubviews()) {
        GtkWidget* child = buildView(*view);
        // Neither expand nor fill: a child keeps its natural size along the stack and is centred
        // across it below.
        gtk_box_pack_start(GTK_BOX(box), child, FALSE, FALSE, 0);
        if (vertical) {
            gtk_widget_set_halign(child, GTK_ALIGN_CENTER);
        } else {
            gtk_widget_set_valign(child, GTK_ALIGN_CENTER);
        }
    }
    // Only after the loop, when every arranged child has a widget to carry its margin.
    applyStackSpacing(stack);
    return box;
}

// For GTK, -1 means no request, so the widget's natural size counts. A GTK 3 size request is only
// a minimum; the maximum width therefore goes to the label widget separately.
void ViewTreeBinding::applyOwnLayout(View& view, GtkWidget* widget) {
    const layout::SizeRequest request = layout::sizeRequestOf(view, settings_->textScale);
    gtk_widget_set_size_request(widget, request.width.value_or(-1), request.height.value_or(-1));
    if (dynamic_cast<TextField*>(&view)) widthLimitedLabelSetMaximumWidth(widget, request.maximumWidth.value_or(-1));
}

// Does nothing for the root, which has no superview, or for a child of a stack: there buildStack
// sets the alignment and applyStackSpacing the margins, which this would overwrite.
void ViewTreeBinding::applyPlacement(View& view) {
    GtkWidget* widget = widgetFor(view);
    View* container = view.superview();
    if (!widget || !container || dynamic_cast<StackView*>(container)) return;
    const layout::Placement placement = layout::placementInContainer(view, *container, settings_->textScale);
    gtk_widget_set_halign(widget, gtkAlign(placement.horizontal.alignment));
    gtk_widget_set_margin_start(widget, placement.horizontal.marginStart);
    gtk_widget_set_margin_end(widget, placement.horizontal.marginEnd);
    gtk_widget_set_valign(widget, gtkAlign(placement.vertical.alignment));
    gtk_widget_set_margin_top(widget, placement.vertical.marginStart);
    gtk_widget_set_margin_bottom(widget, placement.vertical.marginEnd);
}

// Sets the gaps of all children afresh. A child without a widget is passed over, but the index
// still advances, so the others keep the spacing that belongs to them.
void ViewTreeBinding::applyStackSpacing(const StackView& stack) {
    const auto spacings = layout::leadingSpacings(stack, settings_->textScale);
    const auto& views = stack.arrangedSubviews();
    for (std::size_t index = 0; index < views.size(); ++index) {
        GtkWidget* widget = widgetFor(*views[index]);
        if (!widget) continue;
        if (stack.orientation() == Orientation::vertical) gtk_widget_set_margin_top(widget, spacings[index]);
        else gtk_widget_set_margin_start(widget, spacings[index]);
    }
}

// The view must be a TextField, which callers make sure of. The whole attribute list is rebuilt
// each time, so this has to run again after a change of text, contrast or text scale.
void ViewTreeBinding::applyLabelStyle(View& view, GtkWidget* widget) {
    const auto& field = static_cast<const TextField&>(view);
    GtkLabel* label = GTK_LABEL(widget);

    // The alignment centres the block of text in the widget, the justification centres its lines
    // against each other.
    gtk_label_set_xalign(label, 0.5F);
    gtk_label_set_justify(label, GTK_JUSTIFY_CENTER);

    // A field limited to one line does not wrap, whatever its break mode. With word wrapping and a
    // limit of 3, GTK gets 3 lines; a field that does not wrap gets -1, no limit.
    const bool wraps = field.maximumNumberOfLines() != 1 && field.lineBreakMode() == LineBreakMode::wordWrapping;
    gtk_label_set_line_wrap(label, wraps);
    // A word too long for a whole line is broken between characters.
    gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    // An ellipsis keeps a text that does not fit from widening the window; with a line limit it
    // ends the last line.
    gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
    gtk_label_set_lines(label, wraps ? field.maximumNumberOfLines() : -1);

    chooseFontMap(widget, field.font().weight);
    const drawing::Rgba& color = drawing::paletteFor(settings_->increasedContrast).textColor(field.textColor());
    PangoAttrList* attributes = pango_attr_list_new();
    // A font's size is in points, the unit of the window's other sizes: it is taken as pixels at
    // the standard text size and grows with the desktop's text scale like every other size.
    insertFontAttributes(attributes, gtk_label_get_text(label), field.font().pointSize * settings_->textScale,
                         field.font().weight);
    // Pango's foreground colour has no alpha, so opacity needs an attribute of its own. Both cover
    // the whole text by default, and the list takes ownership of them.
    pango_attr_list_insert(attributes, pango_attr_foreground_new(colorChannel(color.red), colorChannel(color.green),
                                                                 colorChannel(color.blue)));
    pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(colorChannel(color.alpha)));
    gtk_label_set_attributes(label, attributes);
    // The label holds its own reference to the list.
    pango_attr_list_unref(attributes);
}

void ViewTreeBinding::applyImage(View& view, GtkWidget* widget) {
    const auto& imageView = static_cast<const ImageView&>(view);
    const layout::SizeRequest request = layout::sizeRequestOf(view, settings_->textScale);
    const auto& image = imageView.image();
    if (!image) {
        // Only the picture goes; a size requested by applyOwnLayout stays, so the space is kept.
        gtk_image_clear(GTK_IMAGE(widget));
        return;
    }
    // Without a width the side is 64 points: 96 pixels at a text scale of 1.5. A missing height
    // follows the width. The tile is square on the shorter side, so 80 by 48 gives a tile of 48.
    const int width = request.width.value_or(static_cast<int>(std::lround(64 * settings_->textScale)));
    const int height = request.height.value_or(width);
    const Layer* layer = imageView.layer();
    cairo_surface_t* tile = renderIconTile(*image, std::min(width, height),
                                           layer ? layer->cornerRadius * settings_->textScale : 0, scaleFactor_);
    gtk_image_set_from_surface(GTK_IMAGE(widget), tile);
    // The image widget keeps its own reference to the surface, so the one from rendering is
    // dropped here.
    cairo_surface_destroy(tile);
}

// The whole state is handed over on each change, so the widget never holds a new value against an
// old range.
void ViewTreeBinding::applyProgress(View& view, GtkWidget* widget) {
    const auto& indicator = static_cast<const ProgressIndicator&>(view);
    progressBarSetState(widget, drawing::ProgressBarState{indicator.isIndeterminate(), indicator.isAnimating(),
                                                 indicator.minValue(), indicator.maxValue(), indicator.doubleValue()});
}

// Called by the observed views. A change to a view without a widget here is ignored.
void ViewTreeBinding::viewDidChange(View& view, ViewProperty property) {
    GtkWidget* widget = widgetFor(view);
    if (!widget) return;
    switch (property) {
    case ViewProperty::text:
        if (auto* field = dynamic_cast<TextField*>(&view)) {
            if (std::strcmp(gtk_label_get_text(GTK_LABEL(widget)), field->stringValue().c_str()) != 0) {
                gtk_label_set_text(GTK_LABEL(widget), field->stringValue().c_str());
                // The font attributes cover parts of the text by position.
                applyLabelStyle(view, widget);
                announcer_.labelTextDidChange(widget);
            }
        }
        break;
    case ViewProperty::hidden:
        gtk_widget_set_visible(widget, !view.isHidden());
        // The gaps are worked out again for the whole stack, not just for this view. For the root
        // the cast of a null superview gives null, and nothing is done.
        if (const auto* stack = dynamic_cast<const StackView*>(view.superview())) applyStackSpacing(*stack);
        // The widget may be any view: if it holds no focusable button, nothing happens. The focus
        // moves after a delay and visibility is checked again then, so a row hidden meanwhile
        // takes no focus.
        if (!view.isHidden()) focusFirstButtonWhenShown(widget);
        break;
    case ViewProperty::progress:
        if (dynamic_cast<ProgressIndicator*>(&view)) applyProgress(view, widget);
        break;
    }
}

// Call after increasedContrast has changed. Labels and progress bars are the widgets that this
// binding hands palette colours to.
void ViewTreeBinding::appearanceDidChange() {
    const drawing::Palette& palette = drawing::paletteFor(settings_->increasedContrast);
    for (auto& [key, binding] : bindings_) {
        const auto view = binding.view.lock();
        if (!view) continue;
        if (dynamic_cast<TextField*>(view.get())) applyLabelStyle(*view, binding.widget);
        if (dynamic_cast<ProgressIndicator*>(view.get())) progressBarSetPalette(binding.widget, palette);
    }
}

void ViewTreeBinding::scaleFactorDidChange(int scaleFactor) {
    // Limited as in build before the comparison, so a 0 while the factor is 1 counts as no change
    // and renders nothing.
    scaleFactor = std::max(1, scaleFactor);
    if (scaleFactor == scaleFactor_) return;
    scaleFactor_ = scaleFactor;
    for (auto& [key, binding] : bindings_) {
        const auto view = binding.view.lock();
        // Icon tiles are bitmaps rendered for one scale factor, so they have to be rendered again.
        if (view && dynamic_cast<ImageView*>(view.get())) applyImage(*view, binding.widget);
    }
}

void ViewTreeBinding::fontMapsDidChange() {
    for (auto& [key, binding] : bindings_) {
        const auto view = binding.view.lock();
        // For a view that is gone the cast of a null pointer gives null, so it needs no check of
        // its own.
        if (const auto* field = dynamic_cast<const TextField*>(view.get())) chooseFontMap(binding.widget, field->font().weight);
    }
}

// The order of the map does not matter, since every widget exists by now and sizes are computed
// from the model. Margins of a stack's children are set when the stack's own turn comes, as
// applyPlacement leaves them alone.
void ViewTreeBinding::textScaleDidChange() {
    for (auto& [key, binding] : bindings_) {
        const auto view = binding.view.lock();
        if (!view) continue;
        applyOwnLayout(*view, binding.widget);
        applyPlacement(*view);
        if (const auto* stack = dynamic_cast<const StackView*>(view.get())) applyStackSpacing(*stack);
        // Font sizes are fixed in the attribute list at the scale of the time, so the list has to
        // be made anew.
        if (dynamic_cast<TextField*>(view.get())) applyLabelStyle(*view, binding.widget);
        if (dynamic_cast<ImageView*>(view.get())) applyImage(*view, binding.widget);
    }
}

} // namespace kestrova::platform::gtk
