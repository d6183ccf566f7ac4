// Pieces of the frame step that tests reach directly.
#pragma once

struct App;
struct Game;
struct HighScores;
struct MenuKeys;
struct PlayerInput;

// The real frame time: negative becomes 0, anything above 1/15 s becomes 1/15 s.
float ClampFrameTime(float dt);
// Decays shake, flash and the multiplier highlights by the real dt.
void AdvanceFeedback(Game& game, float dt);
// The screens Playing and GameOver after the inputs are read: pause, the match's frame (or the
// guest's step) and the entry of a run it ended in `scores`, the end-of-game keys and the
// effect steps. dt is the real frame time: hit-stop
// and slow motion are the match's own (see match/time_scale.h).
void RunMatchScreen(Game& game, HighScores& scores, float dt, const MenuKeys& keys, PlayerInput inputs[2]);
// BeginDrawing, DrawFrame into the scene texture, bloom and composite, EndDrawing. In a
// frame of an automated run that writes a screenshot, or with the flash check, the
// composite goes through the capture texture.
void RenderFrame(App& app);
