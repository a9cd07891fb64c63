#include "frontend/UiStrings.h"

namespace bladewheel {

std::string UiText(std::string_view english) { return std::string(english); }

} // namespace bladewheel
