/*
 * Shows a set of leaderboards as pages, one board at a time, and lets the player turn pages, pick
 * a row to watch or close. Show stores the boards and asks the ModalScreen base to open or
 * refresh; Build creates the elements and keeps references to them; Refresh fills them from the
 * current page. _shown links data and rows: Refresh sets it to the entries on display, and
 * RowPressed and ShownRows look entries up in it by row index. It must therefore change only
 * together with the rows.
 */
#include "games_screens/LeaderboardsOverlay.h"

#include <algorithm>
#include <utility>

#include "games_screens/ScreenKit.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace bw {
namespace {

using screens::Place;

constexpr float RowHeight = 96.0f; // canvas units
// Measured from the panel's top edge, negative downwards: row i sits at -370 - 96 * i, so the
// third row is at -562.
constexpr float FirstRowY = -370.0f;
constexpr int NameChars = 15; // what the name column holds at the row's size; longer names end in "…"

// The first `count` characters of a UTF-8 name and an ellipsis, or the name when it fits.
std::string Ellipsized(const std::string& name, int count) {
    int seen = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Skipping them counts characters
        // instead of bytes and keeps the cut from falling inside one.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        if (seen++ == count) {
            // Here i is at the first character past count. With count 15, a name of 16 characters
            // has one left and is returned whole; a name of 17 has two left and becomes its first
            // 15 and the ellipsis.
            size_t rest = i, more = 0;
            for (; rest < name.size(); ++rest) more += (static_cast<unsigned char>(name[rest]) & 0xC0) != 0x80;
            if (more <= 1) return name; // one more character fits where the ellipsis would go
            return name.substr(0, i) + "\u2026";
        }
    }
    return name;
}

} // namespace

LeaderboardsOverlay::LeaderboardsOverlay(LeaderboardsOverlayDef def)
    : ModalScreen(std::move(def.Style)), _playerName(std::move(def.PlayerName)), _watchRun(std::move(def.WatchRun)),
      _boardTitle(std::move(def.BoardTitle)) {}

std::vector<BoardView::Entry> LeaderboardsOverlay::RowsOf(const BoardView& board) {
    // A board with fewer than Rows entries is taken whole; the minimum keeps the end iterator
    // inside Top.
    std::vector<BoardView::Entry> rows(board.Top.begin(), board.Top.begin() + std::min<size_t>(board.Top.size(), Rows));
    // A player below the top ten: the top seven, then the player between their neighbours.
    if (board.PlayerRank <= Rows || board.Around.empty()) return rows;
    // The player is found in Around by rank and score. Without a match this stays 0 and the window
    // starts at the first entry.
    size_t me = 0;
    for (size_t i = 0; i < board.Around.size(); ++i)
        if (board.Around[i].Rank == board.PlayerRank && board.Around[i].Score == board.PlayerBest) me = i;
    // The window holds up to three entries, starting one before the player. For rank 25 with
    // Around covering 23 to 27, me is 2, first is 1 and last is 4, which gives ranks 24, 25 and
    // 26.
    const size_t first = me > 0 ? me - 1 : 0;
    const size_t last = std::min(board.Around.size(), first + 3);
    // What is left for the top ranks: 10 - 3 = 7 in that example. When the player is the last of
    // Around, the window has two entries and eight top rows stay.
    const size_t keep = size_t(Rows) - (last - first);
    if (rows.size() > keep) rows.resize(keep);
    // An entry is added only if its rank is greater than the last row's, so ranks rise down the
    // page and one already taken from Top does not come twice.
    for (size_t i = first; i < last; ++i)
        if (rows.empty() || board.Around[i].Rank > rows.back().Rank) rows.push_back(board.Around[i]);
    return rows;
}

// A click carries only its row index, and _shown turns that into the entry now on the row. An
// index past the filled rows does nothing, and neither does an entry without a run.
void LeaderboardsOverlay::RowPressed(int index) {
    if (index < 0 || size_t(index) >= _shown.size()) return;
    const BoardView::Entry& e = _shown[size_t(index)];
    if (e.Run > 0 && _watchRun) _watchRun(e);
}

void LeaderboardsOverlay::Show(std::vector<BoardView> boards, const std::string& current) {
    _boards = std::move(boards);
    // The first page is the fallback when current matches none of the boards.
    _page = 0;
    for (size_t i = 0; i < _boards.size(); ++i)
        if (_boards[i].Board == current) _page = int(i);
    if (IsOpen()) RequestRefresh();
    else RequestOpen();
}

void LeaderboardsOverlay::Turn(int step) {
    if (_boards.empty()) return;
    const int n = int(_boards.size());
    // In C++ the remainder keeps the sign of its left operand, so n is added before the second
    // one: on page 0 of 3, a step of -1 gives -1, then 2, the last page.
    _page = ((_page + step) % n + n) % n;
    Refresh();
}

void LeaderboardsOverlay::Build(Engine& engine, GameObject& canvas) {
    using namespace screens;
    const ScreensStyle& style = Style();
    GameObject* panel = AddPanel(engine, canvas, "LeaderboardsPanel",
                                 {.AnchorMin = Vec2(0.5f), .AnchorMax = Vec2(0.5f), .Size = {960, 1620}},
                                 style.PanelColor, style.PanelRadius);
    const Vec2 top{0.5f, 1.0f};
    AddText(engine, style, *panel, "LeaderboardsHeading",
            {.AnchorMin = top, .AnchorMax = top, .Size = {800, 100}, .Position = {0, -85}}, N_("LEADERBOARDS"), 64,
            style.SoftTextColor);
    _title = AddText(engine, style, *panel, "LeaderboardsTitle",
                     {.AnchorMin = top, .AnchorMax = top, .Size = {560, 110}, .Position = {0, -200}}, "", 76,
                     style.TextColor);
    _title->AutoShrink = true;
    _previous = AddButton(engine, style, *panel, "LeaderboardsPrevious",
                          {.AnchorMin = top, .AnchorMax = top, .Size = {120, 120}, .Position = {-360, -200}}, "<",
                          style.SecondaryButtonColor, 64);
    _next = AddButton(engine, style, *panel, "LeaderboardsNext",
                      {.AnchorMin = top, .AnchorMax = top, .Size = {120, 120}, .Position = {360, -200}}, ">",
                      style.SecondaryButtonColor, 64);
    _pageText = AddText(engine, style, *panel, "LeaderboardsPage",
                        {.AnchorMin = top, .AnchorMax = top, .Size = {300, 50}, .Position = {0, -280}}, "", 34,
                        style.HintColor, true);

    // Emptied so that after a further Build index i again means row i of this canvas, not of an
    // earlier one.
    _rows.clear();
    for (int i = 0; i < Rows; ++i) {
        const std::string name = "LeaderboardsRow" + std::to_string(i + 1);
        Row row;
        GameObject* obj = AddElement(engine, *panel, name,
                                     {.AnchorMin = top,
                                      .AnchorMax = top,
                                      .Size = {860, RowHeight - 8},
                                      .Position = {0, FirstRowY - RowHeight * float(i)}});
        Image* background = obj->AddComponent<Image>();
        background->Color = style.AccentRowColor;
        background->CornerRadius = NonNegativeFloat{24.0f};
        // Rows take no touches by default; this is turned on again below only when there is a
        // _watchRun to call.
        background->RaycastTarget = false;
        row.Object = obj;
        row.Background = background;
        Text* rank = AddText(
            engine, style, *obj, name + "Rank",
            {.AnchorMin = {0, 0}, .AnchorMax = {0, 1}, .Size = {110, 0}, .Position = {30, 0}, .Pivot = {0, 0.5f}}, "",
            44, style.TextColor);
        rank->AlignX = TextAlignX::Left;
        // The anchors span the row, so the negative size is taken off its width: 860 - 400 leaves
        // 460 for the name, between rank and score.
        Text* player = AddText(engine, style, *obj, name + "Name",
                               {.AnchorMin = {0, 0}, .AnchorMax = {1, 1}, .Size = {-400, 0}, .Position = {-20, 0}}, "",
                               44, style.TextColor, true);
        player->AlignX = TextAlignX::Left;
        player->AutoShrink = true;
        Text* score = AddText(
            engine, style, *obj, name + "Score",
            {.AnchorMin = {1, 0}, .AnchorMax = {1, 1}, .Size = {220, 0}, .Position = {-30, 0}, .Pivot = {1, 0.5f}}, "",
            44, style.TextColor);
        score->AlignX = TextAlignX::Right;
        row.Rank = rank;
        row.Name = player;
        row.Score = score;
        if (_watchRun) {
            // The whole row is the button that watches its run.
            background->RaycastTarget = true;
            Button* pick = obj->AddComponent<Button>();
            pick->NormalColor = Color(1.0f);
            pick->PressedColor = Color(0.8f, 0.8f, 0.85f, 1.0f);
            row.Pick = pick;
            // The index is captured by value, since the loop variable is gone by the time a click
            // comes.
            OnClick(pick, [this, i] { RowPressed(i); });
        }
        _rows.push_back(row);
    }
    // Placed at the height of the third row; Refresh shows it only while the board's Top is empty.
    _empty =
        AddText(engine, style, *panel, "LeaderboardsEmpty",
                {.AnchorMin = top, .AnchorMax = top, .Size = {800, 100}, .Position = {0, FirstRowY - RowHeight * 2}},
                N_("No scores yet"), 48, style.SoftTextColor, true);
    // Placed below the last row, at -370 - 960 - 20 = -1350 with ten rows.
    _playerLine = AddText(
        engine, style, *panel, "LeaderboardsPlayer",
        {.AnchorMin = top, .AnchorMax = top, .Size = {860, 80}, .Position = {0, FirstRowY - RowHeight * Rows - 20}}, "",
        44, style.AccentColor);
    _playerLine->AutoShrink = true;
    const Vec2 bottom{0.5f, 0.0f};
    _note = AddText(engine, style, *panel, "LeaderboardsNote",
                    {.AnchorMin = bottom, .AnchorMax = bottom, .Size = {860, 60}, .Position = {0, 215}}, "", 36,
                    style.HintColor, true);
    _note->AutoShrink = true;
    _close = AddButton(engine, style, *panel, "LeaderboardsCloseButton",
                       {.AnchorMin = bottom, .AnchorMax = bottom, .Size = {400, 120}, .Position = {0, 110}},
                       N_("CLOSE"), style.PrimaryButtonColor, 54);
    _close->DefaultFocus = true;
    OnClick(_close.Get(), [this] { ClosePressed(); });
    OnClick(_previous.Get(), [this] { Turn(-1); });
    OnClick(_next.Get(), [this] { Turn(1); });
}

// Finds the row to highlight, or -1 when the player has no rank or is not among the rows. Rank and
// score must both match; the name, when known, tells apart entries that tie on both.
int LeaderboardsOverlay::PlayerRow(const BoardView& board, const std::vector<BoardView::Entry>& rows) const {
    if (board.PlayerRank <= 0) return -1;
    const std::string player = _playerName ? _playerName() : std::string();
    for (size_t i = 0; i < rows.size(); ++i) {
        const BoardView::Entry& e = rows[i];
        if (e.Rank == board.PlayerRank && e.Score == board.PlayerBest && (player.empty() || e.Name == player))
            return int(i);
    }
    return -1;
}

void LeaderboardsOverlay::Refresh() {
    // Without built elements there is nothing to fill. _boards and _page keep their values, so a
    // Refresh after Build shows them.
    if (!_title.Get()) return;
    const bool any = !_boards.empty();
    // Used when there are no boards, so the code below reads one board either way and _boards is
    // not indexed while empty.
    const BoardView empty;
    const BoardView& board = any ? _boards[size_t(_page)] : empty;
    if (any) _title->SetText(_boardTitle ? _boardTitle(board.Board) : board.Board);
    else _title->SetMessage(N_("Leaderboards"));
    _pageText->SetText(any ? std::to_string(_page + 1) + " / " + std::to_string(_boards.size()) : std::string());
    // With one board or none there is nowhere to turn, so both arrows are hidden.
    const bool paging = _boards.size() > 1;
    _previous->GetGameObject()->SetActive(paging);
    _next->GetGameObject()->SetActive(paging);

    // Set before the rows are filled, because PlayerRow, the loop below and later clicks must all
    // index the same entries.
    _shown = RowsOf(board);
    const int mine = PlayerRow(board, _shown);
    bool watchable = false;
    // Covers the unused rows as well as the filled ones: those left from a longer board must be
    // hidden.
    for (int i = 0; i < Rows; ++i) {
        Row& row = _rows[size_t(i)];
        const bool used = size_t(i) < _shown.size();
        row.Object->SetActive(used);
        if (!used) continue;
        const BoardView::Entry& e = _shown[size_t(i)];
        // An entry without a run keeps its row on display, but the row cannot be pressed.
        if (Button* pick = row.Pick.Get()) pick->Interactable = e.Run > 0;
        // Becomes true once a shown row can be watched, and then allows the hint at the end.
        watchable = watchable || (e.Run > 0 && row.Pick.Get());
        const bool highlighted = i == mine;
        const Color color = highlighted ? Style().AccentColor : Style().TextColor;
        row.Background->Color = highlighted ? Style().AccentRowColor : Color(0.0f);
        row.Rank->SetText(std::to_string(e.Rank) + ".");
        row.Name->SetText(Ellipsized(e.Name, NameChars));
        row.Score->SetText(std::to_string(e.Score));
        for (Text* t : {row.Rank.Get(), row.Name.Get(), row.Score.Get()}) t->Color = color;
    }
    _empty->GetGameObject()->SetActive(board.Top.empty());
    // A rank of 0 or less means the player has no score on this board. With no boards at all, the
    // line is left blank.
    if (board.PlayerRank > 0)
        _playerLine->SetMessage(N_("Your best: {0}   Rank {1}"),
                                {std::to_string(board.PlayerBest), std::to_string(board.PlayerRank)});
    else if (any) _playerLine->SetMessage(N_("No score of yours here yet"));
    else _playerLine->SetText("");
    // There is a single note line, so the offline notice takes precedence over the hint to choose
    // a score.
    if (board.Offline) _note->SetMessage(N_("Offline: showing the scores on this device"));
    else if (watchable) _note->SetMessage(N_("Choose a score to watch its run"));
    else _note->SetText("");
}

void LeaderboardsOverlay::OnKeys(Engine&, Input& input) {
    if (input.GetKeyDown(Key::Escape)) {
        ClosePressed();
        return;
    }
    // Left and Right page through the boards wherever the focus is; Up and Down
    // (and Tab, and scanning) move the focus over the arrows, the rows to watch and CLOSE.
    for (auto [key, step] : {std::pair{Key::Left, -1}, std::pair{Key::Right, 1}}) {
        if (!input.GetKeyDown(key)) continue;
        // Consumed so that the press that turns the page is not read again by code that runs later
        // in the frame.
        input.ConsumeKey(key);
        // In a mirrored layout Left and Right trade meaning: Left turns forward there, its step of
        // -1 becoming 1.
        Turn(MirroredLayout() ? -step : step);
    }
}

// Lists more keys than OnKeys handles: Return, Space, Up, Down and Tab, which serve the focus, are
// included as well.
std::vector<Key> LeaderboardsOverlay::TakenKeys() const {
    return {Key::Escape, Key::Return, Key::Space, Key::Left, Key::Right, Key::Up, Key::Down, Key::Tab};
}

// Gives an empty string while the title element does not exist; ShownNote and ShownPlayerLine do
// the same for theirs.
std::string LeaderboardsOverlay::ShownTitle() const {
    const Text* t = _title.Get();
    return t ? t->GetText() : std::string();
}

std::vector<LeaderboardsOverlay::ShownRow> LeaderboardsOverlay::ShownRows() const {
    std::vector<ShownRow> rows;
    for (const Row& row : _rows) {
        const GameObject* obj = row.Object.Get();
        if (!obj || !obj->ActiveSelf()) continue;
        // Refresh activates rows from the top without gaps, so the number collected so far is also
        // this row's index in _shown.
        const size_t i = rows.size();
        // The highlight is not stored anywhere; it is read back from the name colour that Refresh
        // set. The bounds test gives Run 0 if _shown is shorter than the active rows.
        rows.push_back({row.Rank->GetText(), row.Name->GetText(), row.Score->GetText(),
                        row.Name->Color == Style().AccentColor, i < _shown.size() ? _shown[i].Run : 0});
    }
    return rows;
}

std::string LeaderboardsOverlay::ShownNote() const {
    const Text* t = _note.Get();
    return t ? t->GetText() : std::string();
}

std::string LeaderboardsOverlay::ShownPlayerLine() const {
    const Text* t = _playerLine.Get();
    return t ? t->GetText() : std::string();
}

} // namespace bw
