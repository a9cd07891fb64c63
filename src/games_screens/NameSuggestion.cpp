#include "games_screens/NameSuggestion.h"

#include <array>
#include <random>

namespace bw {
namespace {

// Chosen by hand to read harmlessly in English, German, Spanish, French,
// Portuguese, Russian, Polish and Arabic transliteration.
constexpr std::array<const char*, 24> Firsts{"Ara",  "Bela", "Cori", "Dano", "Elio", "Faro", "Gali", "Hiro",
                                             "Ilo",  "Juno", "Kira", "Lumo", "Mira", "Nilo", "Oro",  "Rena",
                                             "Sato", "Tavi", "Ulo",  "Vela", "Wren", "Yara", "Zeno", "Tilo"};
constexpr std::array<const char*, 20> Seconds{"Bay", "Dor", "Fen", "Gar",  "Hal", "Arc", "Jet", "Kai", "Lin", "Mar",
                                              "Nor", "Oak", "Pax", "Quin", "Rio", "Sol", "Tor", "Val", "Wyn", "Sky"};

// SplitMix64: a well-mixed 64-bit value from any seed.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

std::string SuggestPlayerName(uint64_t seed) {
    const uint64_t a = Mix(seed), b = Mix(a), c = Mix(b);
    std::string name = Firsts[a % Firsts.size()];
    name += Seconds[b % Seconds.size()];
    name += std::to_string(10 + c % 90);
    return name;
}

std::string SuggestPlayerName() {
    std::random_device device;
    return SuggestPlayerName((uint64_t(device()) << 32) ^ device());
}

} // namespace bw
