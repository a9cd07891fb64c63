// LeaderboardsOverlay: the games service's leaderboards screen in the game.
// Show(boards) opens a panel over the game with one board at a time (under the
// title the game gives its board id, "board_cat" -> "Cat"), its best ten, and the
// player's own best and rank; the player's row is drawn in the accent colour.
// The arrows (or the Left and Right keys, swapped when the layout is mirrored
// for a right-to-left language) page through the boards; CLOSE or Escape
// closes it. The arrows, the rows to watch and CLOSE are in the UI's focus
// (Up, Down, Tab, one-switch scanning; Return, Space or the throw key, or
// controller A press), which starts on CLOSE. Online boards show the top ten, or, for a player below them,
// the top seven and the player between their neighbours; a row whose run has a
// replay on the server is a button that watches it. A board that could not be
// fetched shows this device's scores and says the game is offline. Owns its UI
// objects (in the scene "games_screens"); the games service holds it as its
// leaderboards screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "games_screens/ModalScreen.h"
#include "platform/services/LeaderboardScreen.h"

namespace bw {

class Text;
class Image;

struct LeaderboardsOverlayDef {
    std::function<std::string()> PlayerName{}; // the signed-in player ("" when unknown): their row among equal scores
    std::function<void(const BoardView::Entry&)>
        WatchRun{}; // a row with a run was picked (unset: rows are not buttons)
    std::function<std::string(std::string_view)>
        BoardTitle{};     // a board id as the player reads it (unset: the id as it is)
    ScreensStyle Style{}; // the screen's look
};

class LeaderboardsOverlay : public LeaderboardScreen, public ModalScreen {
public:
    static constexpr int Rows = 10; // entries shown per board

    // One row as drawn.
    struct ShownRow {
        std::string Rank;
        std::string Name;
        std::string Score;
        bool Highlighted = false; // the player's row
        int64_t Run = 0;          // the server's run behind it (0: none to watch)
    };

    explicit LeaderboardsOverlay(LeaderboardsOverlayDef def = {});

    void Show(std::vector<BoardView> boards, const std::string& current) override;

    // The board shown (index into the last Show's boards) and how many there are.
    int Page() const { return _page; }
    int PageCount() const { return int(_boards.size()); }
    // Shows the next (+1) or previous (-1) board, wrapping around.
    void Turn(int step);
    // What the screen shows: the board's title, its rows, and the line about the player.
    std::string ShownTitle() const;
    std::vector<ShownRow> ShownRows() const;
    std::string ShownPlayerLine() const;
    // The line under the rows: "Offline ..." for a board from this device, a hint to watch online ("" otherwise).
    std::string ShownNote() const;
    // Picks row `index` (0-based, as shown): watches its run when it has one.
    void RowPressed(int index);
    // The buttons (null until the screen is built).
    Button* CloseButton() const { return _close.Get(); }
    Button* NextButton() const { return _next.Get(); }
    Button* PreviousButton() const { return _previous.Get(); }

    void ClosePressed() { Close(); }

protected:
    void Build(Engine& engine, GameObject& canvas) override;
    void Refresh() override;
    void OnKeys(Engine& engine, Input& input) override;
    std::vector<Key> TakenKeys() const override;
    std::string CanvasName() const override { return "LeaderboardsCanvas"; }
    int CanvasOrder() const override { return 0; }

private:
    struct Row {
        Ref<GameObject> Object;
        Ref<Image> Background;
        Ref<Text> Rank;
        Ref<Text> Name;
        Ref<Text> Score;
        Ref<Button> Pick;
    };
    std::function<std::string()> _playerName;
    std::function<void(const BoardView::Entry&)> _watchRun;
    std::function<std::string(std::string_view)> _boardTitle;
    std::vector<BoardView::Entry> _shown; // the entries of the rows as drawn
    std::vector<BoardView> _boards;
    int _page = 0;
    std::vector<Row> _rows;
    Ref<Text> _title;
    Ref<Text> _pageText;
    Ref<Text> _empty;
    Ref<Text> _playerLine;
    Ref<Text> _note;
    Ref<Button> _close;
    Ref<Button> _next;
    Ref<Button> _previous;

    int PlayerRow(const BoardView& board, const std::vector<BoardView::Entry>& rows) const;
    // The entries the rows show for `board`.
    static std::vector<BoardView::Entry> RowsOf(const BoardView& board);
};

} // namespace bw
