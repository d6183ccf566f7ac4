// The pause overlay (a leave-the-match question online, where the game keeps
// running) and the end-of-game screen. Both only draw over the world and HUD;
// the keys their prompts name are handled by the frame step.
#pragma once

struct Game;
struct HighScores;

void DrawPauseOverlay(const Game& game);
void DrawGameOverScreen(const Game& game, const HighScores& scores);
