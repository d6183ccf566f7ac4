// Renders a gallery of scenes through the whole post-processing chain into PNG
// files, so anyone can look at the game's picture without playing: the title
// background, every enemy kind (materialising, flashing, telegraphing), a big
// explosion, the three bosses in real fights, the TWIN PRISMS beam, a busy level, and
// the same volleys of both ships as the online host and the online guest see them.
//
// With "compare" every scene is also drawn through the reduced effects chain: the
// program writes that picture and both side by side, and prints the mean absolute
// difference per channel between the two (0..255).
//
// Usage: bench_render_gallery [output-prefix] [full|reduced|compare]   (needs a display; Xvfb works)
// Writes <prefix>_<scene>.png, default prefix "gallery", default mode full; "compare"
// adds <prefix>_<scene>_reduced.png and <prefix>_<scene>_side.png.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "bench_window.h"
#include "render/draw_frame.h"
#include "ui/screen.h"

namespace {

using bench::Duel;
using bench::Idle;
using bench::kStep;
using bench::NewGame;
using bench::Simulate;

enum class GalleryMode { Full, Reduced, Compare };
GalleryMode mode = GalleryMode::Full;
double differenceSum[3] = {};  // over the compared scenes, per channel
int comparedScenes = 0;

// The frame through the current chain, as the window would show it.
Image Render(bench::DrawnGame& scene, const RenderTexture2D& capture) {
    BeginDrawing();
    scene.postfx.BeginScene();
    DrawFrame({scene.game, scene.menu, scene.prefs});
    scene.postfx.EndScene();
    const float shake = scene.game.fx.shake;
    scene.postfx.Composite(0.02f * shake * shake + 0.0015f, scene.game.fx.flash, scene.game.clock, &capture);
    EndDrawing();
    Image image = LoadImageFromTexture(capture.texture);
    ImageFlipVertical(&image);
    return image;
}

void Write(const Image& image, const std::string& path) {
    std::printf("%s %s\n", ExportImage(image, path.c_str()) ? "wrote" : "FAILED", path.c_str());
}

void Save(bench::DrawnGame& scene, const RenderTexture2D& capture, const std::string& prefix, const char* name) {
    const std::string base = prefix + "_" + name;
    scene.postfx.SetReduced(mode == GalleryMode::Reduced);
    Image first = Render(scene, capture);
    Write(first, base + ".png");
    if (mode == GalleryMode::Compare) {
        scene.postfx.SetReduced(true);
        Image reduced = Render(scene, capture);
        Write(reduced, base + "_reduced.png");
        const auto* a = static_cast<const unsigned char*>(first.data);
        const auto* b = static_cast<const unsigned char*>(reduced.data);
        const size_t pixels = static_cast<size_t>(first.width) * static_cast<size_t>(first.height);
        double sum[3] = {};
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) sum[c] += std::abs(int(a[4 * i + size_t(c)]) - int(b[4 * i + size_t(c)]));
        std::printf("  %-18s mean absolute difference full vs reduced: R %.2f  G %.2f  B %.2f\n", name,
                    sum[0] / double(pixels), sum[1] / double(pixels), sum[2] / double(pixels));
        for (int c = 0; c < 3; ++c) differenceSum[c] += sum[c] / double(pixels);
        ++comparedScenes;
        // Full on the left, reduced on the right.
        const size_t row = 4 * static_cast<size_t>(first.width);
        std::vector<unsigned char> both(2 * row * static_cast<size_t>(first.height));
        for (size_t y = 0; y < static_cast<size_t>(first.height); ++y) {
            std::memcpy(&both[2 * row * y], a + row * y, row);
            std::memcpy(&both[2 * row * y + row], b + row * y, row);
        }
        Image side = first;
        side.data = both.data();
        side.width = 2 * first.width;
        Write(side, base + "_side.png");
        UnloadImage(reduced);
    }
    UnloadImage(first);
}

Enemy MakeEnemy(EnemyKind kind, Vector2 pos, float age, float angle) {
    const EnemyKindInfo& info = kEnemyKinds[static_cast<int>(kind)];
    Enemy e;
    e.kind = kind;
    e.pos = pos;
    e.radius = info.radius;
    e.color = info.color;
    e.hp = info.hp;
    e.age = age;
    e.clock = age;
    e.angle = angle;
    return e;
}

void TitleScene(const RenderTexture2D& capture, const std::string& prefix) {
    auto scene = NewGame();
    Simulate(scene->game, 4.0f, Idle);
    Save(*scene, capture, prefix, "title");
}

void EnemiesScene(const RenderTexture2D& capture, const std::string& prefix) {
    auto scene = NewGame();
    scene->game.StartGame(GameMode::Solo, NetRole::None);
    Simulate(scene->game, 0.5f, Idle);
    scene->game.match.world.enemies.clear();
    scene->game.match.world.markers.clear();
    scene->game.floatingTexts.clear();
    scene->game.match.world.players[0].pos = {640, 640};
    scene->game.match.world.players[0].invulnerable = 0;
    clearParticles(scene->game.particles);
    // Row 1: every kind fully formed; row 2: materialising; row 3: hit flash and telegraphs.
    for (int k = 0; k < kEnemyKindCount; ++k) {
        const float x = 140 + 167 * static_cast<float>(k);
        const EnemyKind kind = static_cast<EnemyKind>(k);
        scene->game.match.world.enemies.push_back(MakeEnemy(kind, {x, 120}, 2.0f, 0.3f));
        scene->game.match.world.enemies.push_back(MakeEnemy(kind, {x, 270}, 0.35f, 0.3f));
        Enemy flashed = MakeEnemy(kind, {x, 420}, 2.0f, 1.1f);
        if (kind == EnemyKind::Gunner) {
            flashed.state = 1;  // volley imminent
        } else if (kind != EnemyKind::Dasher) {
            flashed.hitFlash = 0.05f;
        }
        flashed.aim = {0.6f, 0.8f};
        scene->game.match.world.enemies.push_back(flashed);
    }
    // A child splitter, bullets of both kinds and a ring of shots.
    Enemy child = MakeEnemy(EnemyKind::Splitter, {640, 520}, 2.0f, 0.2f);
    child.isChild = true;
    child.radius = 11;
    scene->game.match.world.enemies.push_back(child);
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * 0.5236f;
        EnemyBullet b;
        b.pos = {1000 + 60 * std::cos(a), 560 + 60 * std::sin(a)};
        b.vel = {std::cos(a) * 100, std::sin(a) * 100};
        b.radius = i % 4 == 0 ? 9 : 6;
        b.kind = i % 4 == 0 ? 2 : 0;
        b.age = 0.5f;
        scene->game.match.world.bullets.push_back(b);
        PlayerShot s;
        s.pos = {280 + 60 * std::cos(a), 560 + 60 * std::sin(a)};
        s.vel = {std::cos(a) * 950, std::sin(a) * 950};
        s.owner = static_cast<uint8_t>(i % 2);
        scene->game.match.world.shots.push_back(s);
    }
    addFloatingText(scene->game.floatingTexts, "+250", {640, 470}, 14, Color{225, 235, 255, 229}, 0.7f);
    scene->game.grid.hue = scene->game.match.world.plan.hue;
    // Let the black hole's inflow and attraction run while the scene stands still.
    for (int i = 0; i < 60; ++i) {
        scene->game.clock += kStep;
        EmitterStep(PresentationOf(scene->game), kStep);
        ParticleStep(PresentationOf(scene->game), kStep);
    }
    Save(*scene, capture, prefix, "enemies");

    // The same field a moment after a black hole dies next to a destroyed ship.
    GameEvent hole;
    hole.op = EventOp::EnemyDestroyed;
    hole.type = static_cast<uint8_t>(EnemyKind::BlackHole);
    hole.pos = {640, 360};
    applyEvent(PresentationOf(scene->game), hole);
    GameEvent ship;
    ship.op = EventOp::PlayerDestroyed;
    ship.type = 0;
    ship.pos = {760, 420};
    applyEvent(PresentationOf(scene->game), ship);
    for (int i = 0; i < 14; ++i) {
        scene->game.clock += kStep;
        ParticleStep(PresentationOf(scene->game), kStep);
        scene->game.fx.flash = std::max(0.0f, scene->game.fx.flash - 3.0f * kStep);
        scene->game.fx.shake = std::max(0.0f, scene->game.fx.shake - 1.7f * kStep);
    }
    Save(*scene, capture, prefix, "explosion");
}

void BossScene(const RenderTexture2D& capture, const std::string& prefix, int level, float seconds, const char* name) {
    auto scene = bench::BossGame(level, seconds);
    Save(*scene, capture, prefix, name);
}

void BeamScene(const RenderTexture2D& capture, const std::string& prefix) {
    auto scene = NewGame();
    scene->game.StartGame(GameMode::Coop, NetRole::None);
    startLevel(scene->game.match.world, 12);
    for (int i = 0; i < 60 * 40 && !(scene->game.match.world.boss.active && scene->game.match.world.boss.beamState == 2 && scene->game.match.world.boss.beamTimer < 1.5f);
         ++i) {
        Simulate(scene->game, kStep, Duel);
    }
    Save(*scene, capture, prefix, "boss_prisms_beam");
}

void LevelScene(const RenderTexture2D& capture, const std::string& prefix) {
    auto scene = bench::BusyCoopGame();
    Save(*scene, capture, prefix, "level");
}

// Two rows of volleys, the host's ship above and the guest's below, as each side
// of an online match draws them: the guest shows its own row from its prediction
// and hides the host's copies of it, so both rows should look the same on both sides.
void ShotsScene(const RenderTexture2D& capture, const std::string& prefix, NetRole role) {
    auto scene = NewGame();
    scene->game.screen = Screen::Playing;
    scene->game.netRole = role;
    scene->game.localSlot = role == NetRole::Guest ? 1 : 0;
    for (int owner = 0; owner < 2; ++owner) {
        for (int i = 0; i < 8; ++i) {
            const float a = -0.35f + 0.1f * static_cast<float>(i);
            const Vector2 pos{340 + 90 * static_cast<float>(i), 260 + 200 * static_cast<float>(owner)};
            const Vector2 vel{950 * std::cos(a), 950 * std::sin(a)};
            PlayerShot s;
            s.pos = pos;
            s.vel = vel;
            s.owner = static_cast<uint8_t>(owner);
            (role == NetRole::Guest ? scene->game.guestView.shots : scene->game.match.world.shots).push_back(s);
            if (role == NetRole::Guest && owner == 1) {
                PredictedShot p;
                p.pos = pos;
                p.vel = vel;
                p.owner = 1;
                scene->game.net.sync.predictedShots.push_back(p);
            }
        }
    }
    Save(*scene, capture, prefix, role == NetRole::Guest ? "shots_guest" : "shots_host");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string prefix = argc > 1 ? argv[1] : "gallery";
    if (argc > 2 && std::strcmp(argv[2], "reduced") == 0) mode = GalleryMode::Reduced;
    if (argc > 2 && std::strcmp(argv[2], "compare") == 0) mode = GalleryMode::Compare;
    if (!OpenBenchWindow("Lumivex gallery")) return 1;
    const RenderTexture2D capture = LoadRenderTexture(1280, 720);
    TitleScene(capture, prefix);
    EnemiesScene(capture, prefix);
    BossScene(capture, prefix, 4, 9.0f, "boss_hexacore");
    BossScene(capture, prefix, 8, 9.0f, "boss_serpent");
    BossScene(capture, prefix, 12, 9.0f, "boss_prisms");
    BeamScene(capture, prefix);
    LevelScene(capture, prefix);
    ShotsScene(capture, prefix, NetRole::Host);
    ShotsScene(capture, prefix, NetRole::Guest);
    if (comparedScenes > 0) {
        std::printf("mean absolute difference over %d scenes: R %.2f  G %.2f  B %.2f\n", comparedScenes,
                    differenceSum[0] / comparedScenes, differenceSum[1] / comparedScenes,
                    differenceSum[2] / comparedScenes);
    }
    UnloadRenderTexture(capture);
    CloseWindow();
    return 0;
}
