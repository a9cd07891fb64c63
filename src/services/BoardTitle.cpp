#include "services/BoardTitle.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Translation.h"

namespace bladewheel {

using bw::N_; // marks a text for the translation template

std::string BoardTitle(std::string_view boardId) {
    std::string_view id = boardId;
    if (id.starts_with(BoardIdPrefix) && id.size() > BoardIdPrefix.size()) id.remove_prefix(BoardIdPrefix.size());
    // Capitals where every letter has one here (ASCII); other ids keep their own case.
    const bool ascii = std::all_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string title;
    for (char c : id) {
        if (c == '_' || c == '-' || c == ' ') {
            if (!title.empty() && title.back() != ' ') title += ' ';
            continue;
        }
        title += ascii ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    }
    while (!title.empty() && title.back() == ' ') title.pop_back();
    // The target's name as the menu shows it, which the catalogues translate.
    return bw::Tr(title.empty() ? std::string_view(N_("LEADERBOARD")) : std::string_view(title));
}

} // namespace bladewheel
