// GamesScreensLook: the games service's screens (sign-in, leaderboards) in the
// game's own look: the palette, corner radii and fonts of the menu and its
// popups, which the content generator (tools/content/make_data.py) writes into
// the scenes from the same values.
#pragma once

#include "games_screens/ScreenKit.h"

namespace bw::app {

// The style InstallGame gives the games screens.
ScreensStyle GamesScreensLook();

} // namespace bw::app
