// The presenter's one window: icon, title, detail, progress bar, footer and the hidden row of
// two buttons, in one centred column on the window's translucent background.
#include "app/PresenterAppDelegate.h"
#include "platform/view/Button.h"
#include "platform/view/ImageView.h"
#include "platform/view/VisualEffectView.h"
#include "ui/FooterText.h"
#include "ui/WindowFonts.h"
#include "ui/WindowTexts.h"

namespace kestrova::app {

using namespace platform;

namespace {
// Used for both the window and its background view, so the two start at the same size. Widths
// further down depend on it: 430 less the 28-point margins on each side leaves 374 for the column,
// enough for the detail label's limit of 340 and the bar's 286.
constexpr Size windowSize{430, 260};
} // namespace

// Builds the whole view tree in locals and hands the parts that change later to the fields at the
// end. The delegate must already be owned by a shared_ptr when this runs: weak_from_this() would
// otherwise give the buttons an empty target. The window is not put on screen here.
void PresenterAppDelegate::buildWindow() {
    auto newWindow = application_.makeWindow(Rect{{0, 0}, windowSize},
                                             WindowStyle::titled | WindowStyle::fullSizeContentView,
                                             BackingStore::buffered, Deferral::immediate);
    // No window can be made (no display): the fields stay empty and launching ends the program.
    if (!newWindow) return;
    newWindow->setTitle(std::string(ui::windowTitle));
    newWindow->setTitleVisibility(TitleVisibility::hidden);
    // Together with fullSizeContentView this lets the background run up under the title bar, so
    // the window reads as one surface.
    newWindow->setTitlebarAppearsTransparent(true);
    newWindow->setMovableByWindowBackground(true);
    // The window field shares ownership, so closing must not release the window underneath it.
    newWindow->setReleasedWhenClosed(false);
    newWindow->setCollectionBehavior(CollectionBehavior::moveToActiveSpace | CollectionBehavior::fullScreenAuxiliary);
    for (const auto button : {WindowButton::close, WindowButton::miniaturize, WindowButton::zoom}) {
        // A window may lack one of these buttons, hence the null check.
        if (View* standardButton = newWindow->standardWindowButton(button)) standardButton->setHidden(true);
    }

    auto backgroundView = VisualEffectView::make(Rect{{0, 0}, windowSize});
    backgroundView->setMaterial(VisualEffectMaterial::underWindowBackground);
    backgroundView->setBlendingMode(VisualEffectBlendingMode::behindWindow);
    // Keeps the material in its active look even when another window has the focus.
    backgroundView->setState(VisualEffectState::active);
    newWindow->setContentView(backgroundView);

    auto iconView = ImageView::make();
    // Otherwise constraints derived from the view's frame would conflict with the fixed 64 by 64
    // size below.
    iconView->setTranslatesAutoresizingMaskIntoConstraints(false);
    iconView->setImage(application_.applicationIconImage());
    iconView->setImageScaling(ImageScaling::proportionallyUpOrDown);
    // The layer has to be requested before it is asked for; without one the icon simply keeps
    // square corners.
    iconView->setWantsLayer(true);
    if (Layer* layer = iconView->layer()) {
        layer->cornerRadius = 14;
        layer->masksToBounds = true;
    }
    iconView->setAccessibilityLabel(std::string(ui::iconAccessibilityLabel));
    LayoutConstraint::activateConstraints({
        iconView->widthAnchor().constraintEqualToConstant(64),
        iconView->heightAnchor().constraintEqualToConstant(64),
    });

    auto title = TextField::labelWithString(std::string(ui::initialTitle));
    title->setFont(ui::titleFont);
    title->setTextColor(LabelColor::label);
    title->setAlignment(TextAlignment::center);
    title->setAccessibilityRole(AccessibilityRole::staticText);

    auto detail = TextField::labelWithString(std::string(ui::initialDetail));
    detail->setFont(ui::detailFont);
    detail->setTextColor(LabelColor::secondaryLabel);
    detail->setAlignment(TextAlignment::center);
    detail->setMaximumNumberOfLines(2);
    detail->setLineBreakMode(LineBreakMode::wordWrapping);
    detail->setTranslatesAutoresizingMaskIntoConstraints(false);
    // An upper limit, not a fixed width: short text keeps its natural width, longer text wraps at
    // 340 onto a second line.
    LayoutConstraint::activateConstraints({detail->widthAnchor().constraintLessThanOrEqualToConstant(340)});

    auto progress = ProgressIndicator::make();
    progress->setTranslatesAutoresizingMaskIntoConstraints(false);
    progress->setStyle(ProgressIndicatorStyle::bar);
    progress->setControlSize(ControlSize::small);
    // No measured progress is fed in here, so the bar only shows that work goes on.
    progress->setIndeterminate(true);
    progress->setUsesThreadedAnimation(true);
    progress->startAnimation();
    progress->setAccessibilityLabel(std::string(ui::progressAccessibilityLabel));
    LayoutConstraint::activateConstraints({
        progress->widthAnchor().constraintEqualToConstant(286),
        progress->heightAnchor().constraintEqualToConstant(6),
    });

    auto footer = TextField::labelWithString(ui::footerText(arguments.sourceVersion, arguments.targetVersion));
    footer->setFont(ui::footerFont);
    footer->setTextColor(LabelColor::tertiaryLabel);
    footer->setAlignment(TextAlignment::center);

    // The action holds the delegate weakly. A strong reference would form a cycle, since the
    // delegate owns the window and the window's views own the button.
    auto reopenButton = Button::buttonWithTitle(std::string(ui::reopenButtonTitle),
                                                weakAction(weak_from_this(), &PresenterAppDelegate::retryOpenApp));
    reopenButton->setBezelStyle(BezelStyle::push);
    reopenButton->setControlSize(ControlSize::regular);
    auto logsButton = Button::buttonWithTitle(std::string(ui::logsButtonTitle),
                                              weakAction(weak_from_this(), &PresenterAppDelegate::openLogs));
    logsButton->setBezelStyle(BezelStyle::push);
    logsButton->setControlSize(ControlSize::regular);

    auto actions = StackView::stackViewWithViews({reopenButton, logsButton});
    actions->setOrientation(Orientation::horizontal);
    actions->setAlignment(StackAlignment::centerY);
    actions->setSpacing(10);
    // Hiding the row hides both buttons at once; actionStack is the one handle kept for them.
    actions->setHidden(true);

    auto contentStack = StackView::stackViewWithViews({iconView, title, detail, progress, footer, actions});
    contentStack->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentStack->setOrientation(Orientation::vertical);
    contentStack->setAlignment(StackAlignment::centerX);
    contentStack->setSpacing(10);
    // Each custom gap follows the view it names: 13 between icon and title, 4 between title and
    // detail, 15 before the bar, 12 before the footer. The footer has none, so the row of buttons
    // comes after the general 10.
    contentStack->setCustomSpacing(13, *iconView);
    contentStack->setCustomSpacing(4, *title);
    contentStack->setCustomSpacing(15, *detail);
    contentStack->setCustomSpacing(12, *progress);
    // Must precede the constraints below, which need both views in one hierarchy.
    backgroundView->addSubview(contentStack);
    // The side constraints are inequalities, so the column stays centred at its own width and is
    // only kept from coming closer than 28 to either edge.
    LayoutConstraint::activateConstraints({
        contentStack->centerXAnchor().constraintEqualToAnchor(backgroundView->centerXAnchor()),
        contentStack->centerYAnchor().constraintEqualToAnchor(backgroundView->centerYAnchor(), 5),
        contentStack->leadingAnchor().constraintGreaterThanOrEqualToAnchor(backgroundView->leadingAnchor(), 28),
        contentStack->trailingAnchor().constraintLessThanOrEqualToAnchor(backgroundView->trailingAnchor(), -28),
    });

    // The icon, the column and the two buttons get no field; they are reached only through the
    // view tree.
    window = std::move(newWindow);
    titleLabel = std::move(title);
    detailLabel = std::move(detail);
    footerLabel = std::move(footer);
    progressIndicator = std::move(progress);
    actionStack = std::move(actions);
}

} // namespace kestrova::app
