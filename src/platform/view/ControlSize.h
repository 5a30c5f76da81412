/*
 * Names four sizes for controls, with regular as value zero.
 */
#pragma once

namespace kestrova::platform {

enum class ControlSize { regular = 0, small = 1, mini = 2, large = 3 };

} // namespace kestrova::platform
