// Characters: the target characters that sit on the wheel - their feature
// solids, how their dome breaks, and how their faces are painted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TargetShape.h"
#include "common/Canvas.h"

namespace bw::tools::target {

struct Character {
    std::string Name;              // file name part: target_<Name>_...
    int Cells = 10;                // pieces the dome breaks into
    uint64_t Seed = 1;             // fixes where the cracks run
    std::vector<Feature> Features; // each is a piece of its own too
    std::function<Canvas()> Paint; // the face texture
};

// Every character, in a fixed order.
std::vector<Character> AllCharacters();

} // namespace bw::tools::target
