/*
 * Gives buttons and progress bars one shared type for their size setters.
 */
#pragma once

namespace kestrova::platform {

enum class ControlSize { regular, small };

} // namespace kestrova::platform
