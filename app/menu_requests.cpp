// Index: carrying out a request, the Menu screen's frame.
#include "app/menu_requests.h"

#include <utility>

#include "app/option_changes.h"
#include "core/palette.h"
#include "fx/events.h"
#include "game/game.h"
#include "game/leaderboard_runs.h"
#include "game/replay_playback.h"
#include "game/saved_data.h"
#include "persist/preferences.h"
#include "persist/replay_files.h"
#include "ui/menu.h"
#include "ui/options.h"

namespace {

// The replay is found by mode and score. A missing file or a failed start leaves a note on the
// SCORES page, with the error text from StartPlaybackFile.
void WatchLocalScore(Game& game, MenuState& menu, GameMode mode, int32_t score) {
    const std::string path = FindScoreReplay(ReplayFolder(), LeaderboardMode(mode), score);
    std::string error;
    if (path.empty()) {
        menu.scores.note = "NO REPLAY IS STORED FOR THIS SCORE";
    } else if (!StartPlaybackFile(game, path, error)) {
        menu.scores.note = "CANNOT WATCH: " + error;
    } else {
        game.playback.fromScores = true;
    }
}

}  // namespace

// Carries out the single request that RunMenu returned this frame; MenuAction::None does nothing.
void CarryOutMenuRequest(Game& game, Preferences& prefs, MenuState& menu, MenuRequest request) {
    switch (request.action) {
        case MenuAction::None:
            return;
        case MenuAction::StartLocal:
            StartLocalGame(game, request.mode);
            return;
        case MenuAction::HostOnline:
            game.HostOnlineGame(request.mode, prefs.ice);
            return;
        case MenuAction::JoinOnline:
            game.JoinOnlineGame(request.text, prefs.ice);
            return;
        case MenuAction::CloseSession:
            game.CloseOnlineSession(false);
            // The copy notice belongs to the page left; it must not rise over the online menu.
            game.floatingTexts.clear();
            return;
        case MenuAction::CodeCopied:
            addFloatingText(game.floatingTexts, "CODE COPIED", {640, 288}, 16, kGold, 1.2f);
            return;
        // Both copies of the name change, and the settings are saved at once.
        case MenuAction::SetName:
            game.profile.playerName = request.text;
            game.profile.storedName = request.text;
            SaveSettings(game, prefs);
            return;
        case MenuAction::ChangeOption: {
            // Value rows sound on every change (the effects volume previews itself).
            const std::string before = OptionValue(prefs, request.option);
            // Comparing the value's text before and after means a step at a limit makes no sound.
            ChangeOption(prefs, game.audio, request.option, request.step);
            if (OptionValue(prefs, request.option) != before) MenuSound(game.audio, 0.5f, 1.25f);
            return;
        }
        // A rebind only marks the settings dirty; they are written by a later SaveSettings or
        // NoticeSeen request.
        case MenuAction::Rebind:
            Rebind(prefs.keyBindings, request.slot, request.key);
            prefs.settingsDirty = true;
            return;
        case MenuAction::ResetKeys:
            // Resetting keys that are already the defaults does not mark the settings dirty.
            if (!(prefs.keyBindings == KeyBindings{})) prefs.settingsDirty = true;
            prefs.keyBindings = KeyBindings{};
            return;
        case MenuAction::SaveSettings:
            SaveChangedSettings(game, prefs);
            return;
        case MenuAction::NoticeSeen:
            // The flag is set once, so seeing the notice again marks nothing new.
            if (!prefs.settings.noticeSeen) {
                prefs.settings.noticeSeen = true;
                prefs.settingsDirty = true;
            }
            SaveChangedSettings(game, prefs);
            return;
        case MenuAction::WatchLocal:
            WatchLocalScore(game, menu, request.mode, request.score);
            return;
        case MenuAction::WatchReplay:
            // The replay is moved out of the request, and fromScores marks playback that started
            // from the scores page.
            StartPlayback(game, std::move(request.replay));
            game.playback.fromScores = true;
            return;
        case MenuAction::Quit:
            game.quitRequested = true;
            return;
    }
}

void RunMenuScreen(Game& game, Preferences& prefs, MenuState& menu, float dt, const MenuKeys& keys,
                   const MenuRawInput& raw) {
    // A ticket is prefetched whenever the title page names a mode, before the menu runs.
    if (const std::optional<GameMode> mode = TitleTicketMode(menu)) PrefetchRunTicket(game, *mode);
    // The request can start a match or playback and leave the Menu screen in this same frame, so
    // the screen is checked again after it.
    CarryOutMenuRequest(game, prefs, menu, RunMenu(menu, game, prefs, game.audio, dt, keys, raw));
    // Every page ages the floating texts, so none can stand frozen on a menu.
    if (game.screen == Screen::Menu) updateFloatingTexts(game.floatingTexts, dt);
}
