// Enemy bullets are bounded: a full list ignores new ones.
#include "world/projectiles.h"

void addEnemyBullet(std::vector<EnemyBullet>& bullets, Vector2 pos, Vector2 vel, float radius, uint8_t kind,
                    float life) {
    if (bullets.size() >= kMaxEnemyBullets) return;
    EnemyBullet b;
    b.pos = pos;
    b.vel = vel;
    b.radius = radius;
    b.life = life;
    b.kind = kind;
    bullets.push_back(b);
}
