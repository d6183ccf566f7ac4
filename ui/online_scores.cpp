// Index: rows and layout, replies, input, drawing, the submission line.
#include "ui/online_scores.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "input/input.h"
#include "core/palette.h"
#include "net/lobby_protocol.h"
#include "render/stroke_font.h"
#include "replay/replay_check.h"
#include "replay/replay_codec.h"
#include "ui/hud.h"
#include "ui/menu.h"
#include "ui/title_menu.h"

namespace {

// Canvas y positions of the page's rows and state lines; listed lines start at kFirstLineY and
// step by kLineStep, so line i sits at 262 + 30 * i.
constexpr float kModeRowY = 148;
constexpr float kTableRowY = 190;
constexpr float kFirstLineY = 262;
constexpr float kLineStep = 30;
constexpr float kStateY = 320;
constexpr float kRankY = 574;
constexpr float kNoteY = 604;
constexpr float kBackY = 640;

// Indexed by the ScoresTable value (Local 0, AllTime 1, Week 2), so its order must follow the
// enum.
constexpr const char* kTableNames[3] = {"THIS PC", "ONLINE - ALL TIME", "ONLINE - LAST 7 DAYS"};

bool Online(const ScoresPage& page) { return page.table != ScoresTable::Local; }

// The mode and table rows, one row per listed line, and BACK last: five local scores give 2 + 5 +
// 1 = 8 rows, with BACK as row 7.
int32_t RowCount(const ScoresPage& page, const HighScores& local) {
    return kScoresFirstLine + ScoresLineCount(page, local) + 1;
}

// Drops the old table's results first, so the entries of another mode or table are never shown
// while the new list loads. The local table needs no fetch, so its call is forgotten and the state
// goes back to Idle. An online table starts the list call with "week" or "all" and the player's
// name, which the lobby uses for the rank.
void RequestList(ScoresPage& page, const ScoresContext& context) {
    page.entries.clear();
    page.rank = 0;
    page.fetchError.clear();
    if (!Online(page)) {
        page.listCall.forget();
        page.fetch = ScoresFetch::Idle;
        return;
    }
    page.fetch = ScoresFetch::Loading;
    page.listCall.start(context.lobbyUrl,
                        LeaderboardScoresFields(LeaderboardMode(page.mode),
                                                page.table == ScoresTable::Week ? "week" : "all", context.playerName));
}

// The state follows reply.ok, but the entries and the error are copied either way. Entries are cut
// to kShownScores, and a missing or negative "rank" field becomes 0, which means not on the table.
void TakeList(ScoresPage& page, const LobbyReply& reply) {
    page.fetch = reply.ok ? ScoresFetch::Ready : ScoresFetch::Failed;
    page.fetchError = reply.error;
    page.entries = ReadLeaderboardEntries(reply);
    if (page.entries.size() > static_cast<size_t>(kShownScores)) page.entries.resize(kShownScores);
    auto rank = reply.fields.find("rank");
    page.rank = rank == reply.fields.end() ? 0 : std::max(0, std::atoi(rank->second.c_str()));
}

// The mode row toggles between Solo and Coop whatever the step. The table row steps through the
// three tables and wraps: Week (2) with step +1 gives (2 + 3 + 1) % 3 = 0, Local, and Local with
// -1 gives 2, Week. Either change clears the WATCH note and asks for the new list.
void Cycle(ScoresPage& page, const ScoresContext& context, int32_t row, int step) {
    if (row == kScoresModeRow) {
        page.mode = page.mode == GameMode::Solo ? GameMode::Coop : GameMode::Solo;
    } else {
        page.table = static_cast<ScoresTable>((static_cast<int>(page.table) + 3 + step) % 3);
    }
    page.note.clear();
    RequestList(page, context);
}

// Confirm on a row. The mode and table rows cycle forward, and rows at or past the listed lines
// are BACK. A local line asks to watch that score. An online line starts the replay download
// unless one is already running, in which case nothing happens; the result arrives in a later
// frame through RunScoresPage.
ScoresRequest Activate(ScoresPage& page, const ScoresContext& context, int32_t row) {
    ScoresRequest request;
    const int32_t lines = ScoresLineCount(page, *context.local);
    if (row == kScoresModeRow || row == kScoresTableRow) {
        Cycle(page, context, row, 1);
    } else if (row >= kScoresFirstLine + lines) {
        request.action = ScoresAction::Back;
    } else if (!Online(page)) {
        request.action = ScoresAction::WatchLocal;
        request.score = ScoreTable(*context.local, page.mode)[row - kScoresFirstLine];
    } else if (!page.downloadCall.busy()) {
        page.note.clear();
        page.downloadCall.start(context.lobbyUrl, LeaderboardReplayFields(page.entries[row - kScoresFirstLine].id),
                                kReplayReplyCap);
    }
    return request;
}

// A row counts when it lies within half a line step of the pointer's y and within 330 of the
// centre x. Rows are checked in order, so if two overlapped the later one would win; -1 means no
// row is under the pointer.
int32_t HoveredRow(const ScoresPage& page, const HighScores& local, Vector2 mouse) {
    int32_t hovered = -1;
    for (int32_t i = 0; i < RowCount(page, local); ++i) {
        if (std::fabs(mouse.y - ScoresRowY(page, local, i)) < kLineStep / 2 && std::fabs(mouse.x - 640) < 330)
            hovered = i;
    }
    return hovered;
}

}  // namespace

// Checks run in order: a cut reply is refused before anything is parsed, then a refused call, then
// a missing or undecodable "replay" field, then the decode, and last whether the run can be
// watched.
bool ReadReplayDownload(const LobbyReply& reply, Replay& replay, std::string& problem) {
    if (reply.cut) {
        problem = "THIS REPLAY IS TOO LARGE TO DOWNLOAD";
        return false;
    }
    if (!reply.ok) {
        problem = "NO REPLAY: " + LeaderboardErrorText(reply.error);
        return false;
    }
    auto text = reply.fields.find("replay");
    const std::optional<std::string> bytes =
        text == reply.fields.end() ? std::nullopt : Base64UrlDecode(text->second);
    if (!bytes) {
        problem = "THE DOWNLOADED REPLAY IS DAMAGED";
        return false;
    }
    const ReplayError decoded = DecodeReplay(*bytes, replay);
    if (decoded != ReplayError::None) {
        problem = UpperCaseCode(std::string("REPLAY: ") + DescribeReplayError(decoded));
        return false;
    }
    if (const char* reason = ReplayNotReplayable(replay)) {
        problem = UpperCaseCode(std::string("REPLAY: ") + reason);
        return false;
    }
    problem.clear();
    return true;
}

// Versus falls back to Solo, since only Solo and Coop tables are listed. The page always opens on
// the local table, so no lobby call starts until the player switches table; both calls are
// forgotten along with the old results.
void OpenScoresPage(ScoresPage& page, GameMode mode) {
    page.mode = mode == GameMode::Coop ? GameMode::Coop : GameMode::Solo;
    page.table = ScoresTable::Local;
    page.selection = kScoresModeRow;
    page.fetch = ScoresFetch::Idle;
    page.entries.clear();
    page.rank = 0;
    page.note.clear();
    page.listCall.forget();
    page.downloadCall.forget();
}

// Local lines are capped at kShownScores. Online lines count only once the list is Ready, so while
// it loads or after a failure the page has just its two rows and BACK.
int32_t ScoresLineCount(const ScoresPage& page, const HighScores& local) {
    if (!Online(page)) return static_cast<int32_t>(std::min<size_t>(ScoreTable(local, page.mode).size(), kShownScores));
    return page.fetch == ScoresFetch::Ready ? static_cast<int32_t>(page.entries.size()) : 0;
}

// Any index past the listed lines maps to BACK's y, 640, however many lines there are; index 3,
// for example, gives 262 + 30 = 292.
float ScoresRowY(const ScoresPage& page, const HighScores& local, int32_t index) {
    if (index == kScoresModeRow) return kModeRowY;
    if (index == kScoresTableRow) return kTableRowY;
    if (index < kScoresFirstLine + ScoresLineCount(page, local)) return kFirstLineY + kLineStep * (index - kScoresFirstLine);
    return kBackY;
}

ScoresRequest RunScoresPage(ScoresPage& page, const ScoresContext& context, const MenuKeys& keys,
                            const MenuRawInput& raw) {
    const HighScores& local = *context.local;
    LobbyReply reply;
    // Replies are taken before input, so the row count and the lines match what arrived this
    // frame. A finished good download returns WatchReplay at once and the frame's input is
    // ignored; a bad one leaves its problem in page.note.
    if (page.listCall.poll(reply)) TakeList(page, reply);
    ScoresRequest request;
    if (page.downloadCall.poll(reply) && ReadReplayDownload(reply, request.replay, page.note)) {
        request.action = ScoresAction::WatchReplay;
        return request;
    }

    const int32_t rows = RowCount(page, local);
    // The row count can shrink when a list arrives or the table changes, so the selection is
    // pulled back into range before it moves. Up and down then wrap: up from row 0 of 8 rows gives
    // (0 + 7) % 8 = 7, which is BACK.
    page.selection = std::clamp(page.selection, 0, rows - 1);
    if (keys.up) page.selection = (page.selection + rows - 1) % rows;
    if (keys.down) page.selection = (page.selection + 1) % rows;
    // Left and right change only the mode and table rows; right steps forward and left steps back.
    if (page.selection <= kScoresTableRow && (keys.left || keys.right))
        Cycle(page, context, page.selection, keys.right ? 1 : -1);

    const int32_t hovered = HoveredRow(page, local, raw.mouse);
    // Hovering moves the selection only when the pointer moved, so the keys keep control while the
    // mouse rests over a row. A click selects and activates at once, before any key is read.
    if (hovered >= 0 && raw.mouseMoved) page.selection = hovered;
    if (hovered >= 0 && raw.click) {
        page.selection = hovered;
        return Activate(page, context, hovered);
    }
    if (keys.confirm) return Activate(page, context, page.selection);
    if (keys.back) request.action = ScoresAction::Back;
    return request;
}

// Known lobby codes map to fixed texts. Any other code is shown in capitals after "LOBBY SAID:",
// so the player still sees what came back.
std::string LeaderboardErrorText(const std::string& error) {
    static const struct {
        const char* code;
        const char* text;
    } kTexts[] = {
        {"network", "LOBBY UNREACHABLE"},
        {"noleaderboard", "THIS LOBBY KEEPS NO ONLINE SCORES"},
        {"notfound", "NOT ON THE LOBBY ANY MORE"},
        {"version", "THE LOBBY RUNS ANOTHER VERSION"},
        {"ratelimit", "TOO MANY REQUESTS - TRY AGAIN LATER"},
        {"busy", "THE LOBBY IS BUSY - TRY AGAIN LATER"},
        {"ticketused", "THIS RUN WAS SENT ALREADY"},
        {"expired", "THE RUN TICKET HAS EXPIRED"},
        {"toolarge", "THE REPLAY IS TOO LARGE"},
    };
    for (const auto& t : kTexts) {
        if (error == t.code) return t.text;
    }
    return UpperCaseCode("LOBBY SAID: " + error);
}

// ---- Drawing ----------------------------------------------------------------------

void DrawScoresPage(const ScoresPage& page, const HighScores& local, float clock) {
    const int32_t sel = page.selection;
    DrawCentredText("SCORES", 57.6f, 52, kGold, 1.2f);
    const std::string mode = std::string("MODE  < ") + (page.mode == GameMode::Coop ? "CO-OP" : "SOLO") + " >";
    DrawMenuItem(mode.c_str(), kModeRowY, sel == kScoresModeRow, clock, kCyan);
    const std::string table = std::string("< ") + kTableNames[static_cast<int>(page.table)] + " >";
    DrawMenuItem(table.c_str(), kTableRowY, sel == kScoresTableRow, clock, kLime);

    // Lines are numbered from 1. Online lines show the name, score and level; local lines show
    // only the score.
    const int32_t lines = ScoresLineCount(page, local);
    for (int32_t i = 0; i < lines; ++i) {
        std::string text = std::to_string(i + 1) + ".   ";
        if (Online(page)) {
            const LeaderboardEntry& e = page.entries[i];
            text += e.name + "   " + FormatScore(e.score) + "   " + LevelLabel(e.level);
        } else {
            text += FormatScore(ScoreTable(local, page.mode)[i]);
        }
        DrawMenuItem(text.c_str(), kFirstLineY + kLineStep * i, sel == kScoresFirstLine + i, clock, kTextWhite);
    }

    // With no lines, one state message explains why: no local scores, a failed fetch with its
    // error text, an empty verified table, or LOADING for Idle and Loading.
    if (lines == 0) {
        if (!Online(page)) {
            DrawCentredText("NO HIGH SCORES ON THIS PC YET", kStateY, 16, kMuted);
        } else if (page.fetch == ScoresFetch::Failed) {
            DrawCentredText("ONLINE SCORES UNAVAILABLE", kStateY, 20, kAlarmRed, 1.15f);
            DrawCentredText(LeaderboardErrorText(page.fetchError), kStateY + 40, 14, kTextWhite);
        } else if (page.fetch == ScoresFetch::Ready) {
            DrawCentredText("NO VERIFIED SCORES YET - SUBMIT ONE!", kStateY, 16, kMuted);
        } else {
            DrawCentredText("LOADING...", kStateY, 16, kMuted);
        }
    }
    // The rank line appears only for a Ready online list; rank 0 means the player is not on it.
    if (Online(page) && page.fetch == ScoresFetch::Ready) {
        if (page.rank > 0)
            DrawCentredText("YOUR RANK #" + std::to_string(page.rank), kRankY, 16, kGold, 1.2f);
        else
            DrawCentredText("YOU ARE NOT ON THIS TABLE YET", kRankY, 13, kMuted);
    }
    // A running download hides the last WATCH problem until it ends.
    if (page.downloadCall.busy())
        DrawCentredText("DOWNLOADING THE REPLAY...", kNoteY, 14, kCyan);
    else if (!page.note.empty())
        DrawCentredText(page.note, kNoteY, 14, kAlarmRed);

    // BACK lights up for any selection past the lines, which matches the row Activate treats as
    // BACK.
    DrawMenuItem("BACK", kBackY, sel >= kScoresFirstLine + lines, clock, kTextWhite);
    DrawCentredText("ENTER WATCH   LEFT/RIGHT CHANGE TABLE   ESC BACK", 676.8f, 12, kMuted);
}

// ---- The submission line ------------------------------------------------------------

std::string SubmitLineText(const SubmitLine& line, bool& bad) {
    // bad is reset first, so callers can read it whatever state is shown.
    bad = false;
    switch (line.state) {
        case SubmitState::None:
            // With nothing sent yet, the line offers the U key only when a submission is offered.
            // Otherwise it is empty and DrawSubmitLine draws nothing.
            return line.offered ? "U SUBMIT TO THE ONLINE SCORES" : "";
        case SubmitState::Sending:
            return "SENDING THE RUN...";
        case SubmitState::Queued:
            return "QUEUED - THE LOBBY IS CHECKING THE RUN";
        case SubmitState::Verified:
            return line.rank > 0 ? "VERIFIED - ONLINE RANK #" + std::to_string(line.rank) : "VERIFIED";
        case SubmitState::Rejected:
            bad = true;
            return UpperCaseCode("REJECTED: " + (line.reason.empty() ? std::string("no reason given") : line.reason));
        case SubmitState::Failed:
            bad = true;
            // A failed send shows the lobby error's text, and offers U again only while the run is
            // still offered.
            return "NOT SENT: " + LeaderboardErrorText(line.reason) + (line.offered ? "   U TRY AGAIN" : "");
    }
    // Reached only by a state outside the listed ones, which gives no line.
    return "";
}

void DrawSubmitLine(const SubmitLine& line, float clock) {
    bool bad = false;
    const std::string text = SubmitLineText(line, bad);
    if (text.empty()) return;
    // Bad news is red, Verified is green and other progress is cyan. The offer in state None
    // instead pulses gold, its alpha swinging between 0.5 and 1.0 about every 1.57 seconds (2π /
    // 4).
    Color color = bad ? kAlarmRed : line.state == SubmitState::Verified ? kClearGreen : kCyan;
    if (line.state == SubmitState::None) color = WithAlpha(kGold, 0.75f + 0.25f * std::sin(4 * clock));
    DrawCentredText(text, 489.6f, 15, color);
}
