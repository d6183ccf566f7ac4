/*
 * Draws the two overlays that sit on top of the game canvas: the pause screen and the game-over
 * screen. Both read the Game state and draw centred stroke text over a translucent black
 * rectangle. The pause screen changes wording when a network role is set. The game-over screen
 * shows the winner and round tally in versus, or otherwise the level reached, the score and the
 * high score, and it adds a prompt once the game-over timer has run out.
 */
#include "ui/end_screens.h"

#include "persist/highscores.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/palette.h"
#include "game/game.h"
#include "render/canvas.h"
#include "render/stroke_font.h"
#include "ui/hud.h"

void DrawPauseOverlay(const Game& game) {
    DrawRectangle(0, 0, kCanvasWidth, kCanvasHeight, Color{0, 0, 0, 150});
    // With any network role the overlay asks about leaving and says the game keeps running,
    // instead of showing PAUSED.
    if (game.netRole != NetRole::None) {
        DrawCentredText("LEAVE THE MATCH?", 288, 44, kCyan, 1.2f);
        DrawCentredText("Q LEAVE    ESC STAY", 388.8f, 18, kMuted);
        DrawCentredText("THE GAME KEEPS RUNNING", 432, 12, kMuted);
    } else {
        DrawCentredText("PAUSED", 288, 64, kCyan, 1.2f);
        DrawCentredText("ESC RESUME    Q QUIT TO MENU", 403.2f, 18, kMuted);
    }
}

void DrawGameOverScreen(const Game& game, const HighScores& scores) {
    DrawRectangle(0, 0, kCanvasWidth, kCanvasHeight, Color{0, 0, 0, 130});
    const ShownWorld world = ShownWorldOf(game);

    if (game.mode == GameMode::Versus) {
        int winner = world.level.matchWinner;
        // If matchWinner is not 0 or 1, the winner comes from the round wins, and a tie goes to
        // player 1: at 2 - 2 the winner is 1.
        if (winner != 0 && winner != 1) winner = world.players[1].roundWins >= world.players[0].roundWins ? 1 : 0;
        DrawCentredText(PlayerDisplayName(world.players, winner) + " WINS", 216, 64, PlayerColor(winner), 1.15f);
        DrawCentredText(TextFormat("%d - %d", world.players[0].roundWins, world.players[1].roundWins), 331.2f, 36, kGold);
    } else {
        const int32_t L = world.level.level;
        const bool coop = game.mode == GameMode::Coop;
        DrawCentredText("GAME OVER", 187.2f, 70, Color{255, 50, 190, 255}, 1.15f);
        DrawCentredText("REACHED " + LevelLabel(L), 280.8f, 18, kMuted);
        DrawCentredText(std::string(coop ? "TEAM SCORE " : "SCORE ") + FormatScore(game.TotalScore()), 338.4f, 32, kTextWhite);
        if (coop) {
            std::string left = PlayerDisplayName(world.players, 0) + " " + FormatScore(world.players[0].score);
            std::string right = PlayerDisplayName(world.players, 1) + " " + FormatScore(world.players[1].score);
            DrawStrokeText(left.c_str(), {620, 396}, 16, kCyan, 1, 1);
            DrawStrokeText(right.c_str(), {660, 396}, 16, kLime, 0, 1);
        }
        if (game.newRecord) {
            // The alpha swings between 0.2 and 1.0 as game.clock advances, so the text pulses.
            DrawCentredText("NEW HIGH SCORE!", 446.4f, 26, WithAlpha(kGold, 0.6f + 0.4f * std::sin(6 * game.clock)));
        } else {
            // Taking the max means the high score shown is never below this run's total.
            DrawCentredText("HIGH SCORE " + FormatScore(std::max(BestScore(scores, game.mode), game.TotalScore())), 446.4f, 18, kMuted);
        }
    }

    // The prompt stays hidden until gameOverTimer is zero or below.
    if (game.gameOverTimer <= 0) {
        const char* prompt = game.netRole == NetRole::Guest  ? "WAITING FOR THE HOST    ESC LEAVE"
                             : game.netRole == NetRole::Host ? "ENTER REMATCH    ESC LEAVE"
                                                             : "ENTER TO RETRY   ESC FOR MENU";
        DrawCentredText(prompt, 532.8f, 18, kMuted);
    }
}
