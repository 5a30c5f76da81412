/*
 * Brings a presenter to the state a benchmark starts from, using a fixed command line that names
 * the fixture's own session directory. The delegate is attached before the launch, and the clock
 * moves only after it, so the elapsed time counts from a finished launch. A failed step throws
 * before anything is measured.
 */
#include "micro/PresenterFixture.h"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace kestrova::bench {

PresenterFixture::PresenterFixture(platform::Seconds elapsed)
{
    const std::vector<std::string_view> words{"KestrovaUpdatePresenter", "--session-dir", session.path(),
                                              "--app-path",              session.path() + "/kestrova.app",
                                              "--source-version",        "1.2.0",
                                              "--target-version",        "1.3.0"};
    auto arguments = app::PresenterArguments::parse(words);
    if (!arguments)
        throw std::runtime_error("the benchmark's command line was rejected");
    delegate = std::make_shared<app::PresenterAppDelegate>(*arguments, application);
    application.setDelegate(delegate);
    application.finishLaunching();
    if (!delegate->window || !delegate->pollTimer)
        throw std::runtime_error("the presenter did not launch on the headless backend");
    application.clock().advance(elapsed);
}

} // namespace kestrova::bench
