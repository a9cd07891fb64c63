/*
 * Supplies the single style value that InstallGame hands to the sign-in and leaderboard screens,
 * with colours written as 8-bit hex channels.
 */
#include "app/GamesScreensLook.h"

namespace bw::app {
namespace {

// An alpha left out means opaque. Dividing by 255 maps 0xff to 1.0 and 0xcc to 0.8.
constexpr Color Rgba(unsigned r, unsigned g, unsigned b, unsigned a = 0xff) {
    return Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f);
}

} // namespace

// Designated initialisers must keep the order in which ScreensStyle declares its fields.
ScreensStyle GamesScreensLook() {
    return {
        .PanelColor = Rgba(0x2a, 0x29, 0x50),
        .DimColor = Rgba(0x0c, 0x0b, 0x1a, 0xcc),
        .FieldColor = Rgba(0x1c, 0x1b, 0x33),
        .AccentColor = Rgba(0xf5, 0xc5, 0x42),
        .AccentRowColor = Rgba(0xf5, 0xc5, 0x42, 0x26),
        .TextColor = Rgba(0xff, 0xff, 0xff),
        .SoftTextColor = Rgba(0xc9, 0xc9, 0xe0),
        .HintColor = Rgba(0x8a, 0x89, 0xb0),
        .ErrorColor = Rgba(0xff, 0x6f, 0x61),
        .PrimaryButtonColor = Rgba(0xd5, 0x5e, 0x00),
        .SecondaryButtonColor = Rgba(0xff, 0xff, 0xff, 0x22),
        .PressedTint = Rgba(0xc8, 0xc8, 0xd0),
        .PanelRadius = 48.0f,
        .ButtonRadius = 36.0f,
        .BoldFont = "fonts/DejaVuSans-Bold.ttf",
        .RegularFont = "fonts/DejaVuSans.ttf",
    };
}

} // namespace bw::app
