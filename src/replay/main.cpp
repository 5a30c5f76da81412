// The replay's entry: the presenter's core on the headless backend, in real time, printing each
// change of its display on standard output.
#include "platform/Process.h"
#include "replay/RunReplay.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    kestrova::platform::prepareStandardStreams();
    const std::vector<std::string_view> words(argv, argv + argc);
    kestrova::replay::SteadyRealClock realClock;
    return kestrova::replay::runReplay(words, std::cout, realClock);
}
