// BoardView: one leaderboard as the leaderboards screen shows it, read from the games
// service (this device's scores, or the server's when online). Plain data, copied freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

struct BoardView {
    struct Entry {
        std::string Name; // player name
        int64_t Score = 0;
        int Rank = 0;       // 1 for the best; equal scores share a rank (1, 2, 2, 4)
        int64_t Run = 0;    // online: the server's run whose replay made the score (0: none)
        int64_t Player = 0; // online: the server's player id (0: local)
    };

    std::string Board;           // the board id, as the game names it
    std::vector<Entry> Top{};    // the best ten, best first; equal scores in the order they were reached
    int64_t PlayerBest = 0;      // the signed-in player's best on this board (0 when none)
    int PlayerRank = 0;          // that score's rank; 0 when signed out or without a score here
    std::vector<Entry> Around{}; // online: the player and their neighbours, best first (empty: none)
    bool Offline = false;        // the server could not be reached: this device's own scores
};

} // namespace bw
