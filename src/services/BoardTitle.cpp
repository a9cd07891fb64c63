#include "services/BoardTitle.h"

#include <cctype>

namespace bladewheel {

std::string BoardTitle(std::string_view boardId) {
    std::string_view id = boardId;
    if (id.starts_with(BoardIdPrefix) && id.size() > BoardIdPrefix.size()) id.remove_prefix(BoardIdPrefix.size());
    std::string title;
    bool wordStart = true;
    for (char c : id) {
        if (c == '_' || c == '-' || c == ' ') {
            if (!title.empty() && title.back() != ' ') title += ' ';
            wordStart = true;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        title += wordStart && u < 0x80 ? char(std::toupper(u)) : c;
        wordStart = false;
    }
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title.empty() ? std::string("Leaderboard") : title;
}

} // namespace bladewheel
