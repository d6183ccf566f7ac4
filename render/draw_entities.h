// Drawing of the arena's entities, used by DrawWorld in its fixed order.
#pragma once

#include "platform/raylib.h"

struct Game;
struct Enemy;
struct Boss;
struct EnemyBullet;
struct FloatingText;
struct PlayerShot;

void DrawPlayerShot(const PlayerShot& shot);
// A shot streak from its position, velocity and owner slot (also the guest's predicted shots).
void DrawShotStreak(Vector2 pos, Vector2 vel, int owner);
void DrawEnemyBullet(const EnemyBullet& bullet, float clock);
void DrawEnemy(const Enemy& enemy, float clock);
void DrawBoss(const Boss& boss, float clock);
void DrawPlayers(const Game& game);
void DrawFloatingText(const FloatingText& text);
void DrawCrosshair(Vector2 m);
// The mouse pointer of the menu pages, an arrow whose tip is at m (canvas units).
void DrawMenuPointer(Vector2 m);
