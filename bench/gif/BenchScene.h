// A deterministic stand-in for a run, rendered in software: a tilted wooden wheel spinning at
// a changing speed with knives stuck in its rim, a knife thrown up into it every so often
// (a recoil, sparks and the score ticking up on each hit), and a softly lit backdrop with
// drifting bokeh. Frames are sRGB RGBA, top row first, supersampled 2x2.
#pragma once

#include <cstdint>
#include <vector>

namespace bw::bench {

// Renders frame index of a clip at fps frames per second into width x height RGBA.
std::vector<uint8_t> RenderSceneFrame(int index, double fps, int width, int height);

} // namespace bw::bench
