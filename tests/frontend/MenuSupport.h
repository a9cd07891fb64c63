// Content for the menu tests: a catalogue of n wheel materials, knives and
// targets, colour schemes, and the scenes "main" (wheel, launcher, GameMan,
// the catalogue), "menu" and "gameover" around MenuControls.
#pragma once

#include <string>
#include <vector>

#include "frontend/FrontendFixture.h"

namespace bladewheel {
class MenuControls;
}

namespace bladewheel::testing {

struct MenuContent {
    int Wheels = 4;
    int Knives = 4;
    int Targets = 4;
    int Schemes = 3;
    std::vector<int> SafeSchemes{}; // schemes marked colour-blind safe
    bool KnifeUi = true;            // the menu has a "KnifeUI" with a 3D-in-UI view
    bool FullMain = false;          // "main" also carries the game controller and everything it finds
};

class MenuFixture : public FrontendFixture {
protected:
    // Writes the catalogue and the three scenes.
    void WriteContent(const MenuContent& content = {});
    // Loads "main" and "menu" and runs the first frame (the menu's start).
    MenuControls& OpenMenu();
    // Loads "gameover" and runs a frame (the overlay's start).
    MenuControls& OpenOverlay();
    MenuControls* Menu(const char* object = "MenuRoot");

    // The colours of scheme k, as written by WriteContent.
    static bw::Color SchemeColor(int k, int channel);
};

} // namespace bladewheel::testing
