// Declarations of cross-folder operations that have no home header yet. Each
// moves to its owner's header when the owner lands it (see game/pending.cpp).
#pragma once

struct Game;

// fx/ (particles and grid): the per-frame ambient emitters and grid disturbances.
void EmitterStep(Game& game, float dt);
// fx/ (particles and grid): title ripples, black-hole attractors and updateParticles.
void ParticleStep(Game& game, float dt);
// render/: DrawFrame into the scene texture, then bloom and composite into the window.
void RenderFrame(Game& game);
