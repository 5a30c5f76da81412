/*
 * Pairs the window's texts with their label fonts, taking the footer from footerText so that the
 * sample has the same characters as the label.
 */
#include "ui/WindowFonts.h"

#include "ui/FooterText.h"
#include "ui/WindowTexts.h"

namespace kestrova::ui {

std::vector<platform::TextSample> windowTextSamples(std::string_view sourceVersion, std::string_view targetVersion) {
    // The button titles carry no font, since buildWindow sets none on the buttons.
    return {
        {std::string(initialTitle), titleFont},
        {std::string(initialDetail), detailFont},
        {footerText(sourceVersion, targetVersion), footerFont},
        {std::string(reopenButtonTitle), std::nullopt},
        {std::string(logsButtonTitle), std::nullopt},
    };
}

} // namespace kestrova::ui
