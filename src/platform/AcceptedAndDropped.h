#pragma once

namespace kestrova::platform {

// A property that the program sets, as it describes what it builds, but that no backend reads:
// the value is accepted and dropped. Nothing is kept and nothing can be read back.
template <typename Value>
struct AcceptedAndDropped {
    constexpr AcceptedAndDropped& operator=(const Value&) { return *this; }
};

} // namespace kestrova::platform
