// Lumivex entry point: options, window, the one App, the frame loop, shutdown.
#include <cstdio>
#include <memory>

#include "app/options.h"
#include "app/startup.h"
#include "core/version.h"
#include "app/app.h"
#include "render/canvas.h"

int main(int argc, char** argv) {
    const GameOptions options = ParseCommandLine(argc, argv);
    // Answered before anything opens: packagers and bug reports ask it on machines without a display.
    if (options.printVersion) {
        std::printf("%s\n", kVersionLine);
        return 0;
    }

    SetTraceLogLevel(StartupTraceEnabled() ? LOG_INFO : LOG_WARNING);
    StartupMark("main");
    // The window opens at its final size, centred: moving it afterwards waits on the window system.
    const int monitor = GetCurrentMonitor();
    const int w = GetMonitorWidth(monitor);
    const int h = GetMonitorHeight(monitor);
    const bool large = w > 1899 && h > 999 && !options.autotest;
    SetConfigFlags(FLAG_VSYNC_HINT | FLAG_WINDOW_RESIZABLE);
    InitWindow(large ? 1600 : kCanvasWidth, large ? 900 : kCanvasHeight, "Lumivex");
    SetWindowMinSize(640, 360);
    SetExitKey(0);  // Escape belongs to the game: back and pause
    SetTargetFPS(240);
    StartupMark("window");

    // Two automated instances sit side by side: the host on the left, the guest on the right.
    if (options.autotest && !options.join.empty()) SetWindowPosition(w / 2, 40);
    if (options.autotest && !options.host.empty()) SetWindowPosition(0, 40);

    // The App holds large arrays; keep it off the stack.
    auto app = std::make_unique<App>();
    app->Init(options);
    StartupTrace trace;
    while (!WindowShouldClose() && !app->game.quitRequested) {
        app->Frame();
        trace.AfterFrame(app->game);
    }
    app->Shutdown();
    CloseWindow();
    return 0;
}
