// The per-frame effect steps: ambient particle emitters (thrusters, black-hole
// inflow, dasher trails, beam sparks), the per-frame grid disturbances, the
// menu ripples, the black-hole attractors, and the particle and grid integration.
#pragma once

#include <vector>

#include "fx/particles.h"

struct Enemy;
struct Presentation;

// Ambient emitters and per-frame grid disturbances, with the world time step.
// The emitters are skipped when dt <= 0.
void EmitterStep(const Presentation& fx, float dt);
// Menu ripples (screen Menu only), black-hole attractors, updateParticles and updateGrid.
void ParticleStep(const Presentation& fx, float dt);
// The attractors of this frame: one per black hole that is done materialising, the first kMaxAttractors.
void GatherAttractors(const std::vector<Enemy>& enemies, std::vector<Attractor>& out);
