// Pieces of the frame step that tests reach directly.
#pragma once

struct Game;
struct MenuKeys;
struct PlayerInput;

// The real frame time: negative becomes 0, anything above 1/15 s becomes 1/15 s.
float ClampFrameTime(float dt);
// Decays shake, flash and the multiplier highlights by the real dt, runs slow
// motion and hit-stop, and returns the world time step (online: always dt).
float AdvanceFeedback(Game& game, float dt);
// The screens Playing and GameOver after the inputs are read: pause, the world
// step (or the guest's step), the end-of-game keys and the effect steps.
void RunMatchScreen(Game& game, float dt, float worldDt, const MenuKeys& keys, PlayerInput inputs[2]);
