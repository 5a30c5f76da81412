#pragma once

#include "app/PresenterAppDelegate.h"
#include "micro/SessionDirectory.h"
#include "platform/headless/HeadlessApplication.h"

#include <memory>

namespace kestrova::bench {

// A presenter launched on the headless backend with an empty session directory, its virtual
// clock moved to `elapsed` seconds after the start. Nothing moves the clock afterwards, so every
// tick a benchmark runs sees the same elapsed time.
struct PresenterFixture {
    explicit PresenterFixture(platform::Seconds elapsed);

    SessionDirectory session;
    platform::headless::HeadlessApplication application;
    std::shared_ptr<app::PresenterAppDelegate> delegate;
};

} // namespace kestrova::bench
