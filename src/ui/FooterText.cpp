/*
 * Appends the two versions to the reopening text, or returns that text alone when the versions
 * would tell the user nothing.
 */
#include "ui/FooterText.h"

#include "platform/TextServices.h"

namespace kestrova::ui {

std::string footerText(std::string_view sourceVersion, std::string_view targetVersion) {
    const std::string reopensText = "完成后将自动重新打开";
    // A version missing on either side would leave the arrow with an empty end.
    if (sourceVersion.empty() || targetVersion.empty() ||
        platform::canonicallyEquivalent(sourceVersion, targetVersion)) {
        return reopensText;
    }
    std::string text = reopensText + "  ·  ";
    text += sourceVersion;
    text += " → ";
    text += targetVersion;
    return text;
}

} // namespace kestrova::ui
