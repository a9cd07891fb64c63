/*
 * Hands each English text to bw::Tr and returns its answer.
 */
#include "frontend/UiStrings.h"

#include "platform/core/Translation.h"

namespace bladewheel {

std::string UiText(std::string_view english) { return bw::Tr(english); }

} // namespace bladewheel
