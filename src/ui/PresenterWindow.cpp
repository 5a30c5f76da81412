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
constexpr Size windowSize{430, 260};
} // namespace

void PresenterAppDelegate::buildWindow() {
    auto newWindow = application_.makeWindow(Rect{{0, 0}, windowSize});
    // No window can be made (no display): the fields stay empty and launching ends the program.
    if (!newWindow) return;
    newWindow->setTitle(std::string(ui::windowTitle));

    auto backgroundView = VisualEffectView::make();
    newWindow->setContentView(backgroundView);

    auto iconView = ImageView::make();
    iconView->setImage(application_.applicationIconImage());
    iconView->setWantsLayer(true);
    if (Layer* layer = iconView->layer()) layer->cornerRadius = 14;
    iconView->setAccessibilityLabel(std::string(ui::iconAccessibilityLabel));
    LayoutConstraint::activateConstraints({
        iconView->widthAnchor().constraintEqualToConstant(64),
        iconView->heightAnchor().constraintEqualToConstant(64),
    });

    auto title = TextField::labelWithString(std::string(ui::initialTitle));
    title->setFont(ui::titleFont);
    title->setTextColor(LabelColor::label);

    auto detail = TextField::labelWithString(std::string(ui::initialDetail));
    detail->setFont(ui::detailFont);
    detail->setTextColor(LabelColor::secondaryLabel);
    detail->setMaximumNumberOfLines(2);
    detail->setLineBreakMode(LineBreakMode::wordWrapping);
    LayoutConstraint::activateConstraints({detail->widthAnchor().constraintLessThanOrEqualToConstant(340)});

    auto progress = ProgressIndicator::make();
    progress->setIndeterminate(true);
    progress->startAnimation();
    progress->setAccessibilityLabel(std::string(ui::progressAccessibilityLabel));
    LayoutConstraint::activateConstraints({
        progress->widthAnchor().constraintEqualToConstant(286),
        progress->heightAnchor().constraintEqualToConstant(6),
    });

    auto footer = TextField::labelWithString(ui::footerText(arguments.sourceVersion, arguments.targetVersion));
    footer->setFont(ui::footerFont);
    footer->setTextColor(LabelColor::tertiaryLabel);

    auto reopenButton = Button::buttonWithTitle(std::string(ui::reopenButtonTitle),
                                                weakAction(weak_from_this(), &PresenterAppDelegate::retryOpenApp));
    auto logsButton = Button::buttonWithTitle(std::string(ui::logsButtonTitle),
                                              weakAction(weak_from_this(), &PresenterAppDelegate::openLogs));

    auto actions = StackView::stackViewWithViews({reopenButton, logsButton});
    actions->setOrientation(Orientation::horizontal);
    actions->setSpacing(10);
    actions->setHidden(true);

    auto contentStack = StackView::stackViewWithViews({iconView, title, detail, progress, footer, actions});
    contentStack->setOrientation(Orientation::vertical);
    contentStack->setSpacing(10);
    contentStack->setCustomSpacing(13, *iconView);
    contentStack->setCustomSpacing(4, *title);
    contentStack->setCustomSpacing(15, *detail);
    contentStack->setCustomSpacing(12, *progress);
    backgroundView->addSubview(contentStack);
    LayoutConstraint::activateConstraints({
        contentStack->centerXAnchor().constraintEqualToAnchor(backgroundView->centerXAnchor()),
        contentStack->centerYAnchor().constraintEqualToAnchor(backgroundView->centerYAnchor(), 5),
        contentStack->leadingAnchor().constraintGreaterThanOrEqualToAnchor(backgroundView->leadingAnchor(), 28),
        contentStack->trailingAnchor().constraintLessThanOrEqualToAnchor(backgroundView->trailingAnchor(), -28),
    });

    window = std::move(newWindow);
    titleLabel = std::move(title);
    detailLabel = std::move(detail);
    footerLabel = std::move(footer);
    progressIndicator = std::move(progress);
    actionStack = std::move(actions);
}

} // namespace kestrova::app
