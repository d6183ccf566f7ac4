// State shared between the files of the platform layer (window, input, renderer).
// Game code never includes this header; it talks to platform/raylib.h only.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform {

struct CoreState {
    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    bool ready = false;
    bool shouldClose = false;
    unsigned int flags = 0;  // ConfigFlags given before InitWindow
    int screenWidth = 0, screenHeight = 0;
    int renderWidth = 0, renderHeight = 0;  // drawable size in pixels
    int exitKey = 256;                      // KEY_ESCAPE
    bool borderless = false;                // ToggleBorderlessWindowed is covering the monitor
    int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;  // place to return to
    int logLevel = 3;                       // LOG_INFO
    bool videoForMonitors = false;          // SDL video started by a monitor query before InitWindow

    double timeOrigin = 0;  // seconds of the monotonic clock at InitWindow
    double previousTime = 0, updateTime = 0, frameTime = 0, targetFrameTime = 0;
    double fpsHistory[30] = {};
    int fpsIndex = 0;
};

extern CoreState core;

double MonotonicSeconds();
void HandleWindowSizeChanged();  // re-reads the window and drawable sizes after a resize event

// Input: called once from InitWindow / CloseWindow, and from EndDrawing after the swap.
void InitInput();
void ShutdownInput();
void PollInputEvents();

// Renderer: GL objects created once the context exists, released before it goes.
bool InitRenderer();
void ShutdownRenderer();
void BeginFrameRendering();  // viewport and projection of the window, identity camera
void FlushBatch();           // submits everything appended so far
void WindowResized();        // the drawable size may have changed

}  // namespace platform
