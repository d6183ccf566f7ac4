// Window, GL context, frame pacing and the small system services of the platform
// layer (logging, text formatting, clipboard, monitors).
//
// Index: start-up and shutdown, frame, window control, monitors and cursor, timing,
// logging and text, clipboard.
#include <SDL.h>
#include <malloc.h>
#include <sys/mman.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform_internal.h"
#include "platform/raylib.h"

namespace platform {

CoreState core;

double MonotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

namespace {

// Heap settings that keep the GL driver's large per-frame buffers on the heap instead
// of fresh mmap'd pages (and never hand memory back), so frames do not pay page faults.
void TuneAllocator() {
    // 32 MiB is the largest mmap threshold glibc accepts on 64-bit; larger values are refused.
    if (!mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024) || !mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024))
        TraceLog(LOG_WARNING, "SYSTEM: could not tune the allocator's thresholds");
}

// Before the first frame the heap grows by 40 MiB and more (the GLSL compiler, the driver's
// textures and vertex buffers, the batch, the game's tables), one page fault per 4 KiB page
// touched, and page faults are what start-up spends most on. The heap's next 60 MiB are taken
// and given back at once, asked for as transparent huge pages: each fault there then maps
// 2 MiB. Nothing is touched here, so where the system has no huge pages nothing changes.
void PrepareHeap() {
    constexpr size_t kBlock = 30u << 20;  // below the mmap threshold: it comes from the heap
    constexpr int kBlocks = 2;
    constexpr uintptr_t kHugePage = 2u << 20;
    void* blocks[kBlocks] = {};
    for (void*& block : blocks) {
        block = std::malloc(kBlock);
        if (block == nullptr) break;
        const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + kBlock) & ~(kHugePage - 1);
        if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
    // Given back newest first: each joins the top of the heap, where the next allocations come from.
    for (int i = kBlocks - 1; i >= 0; --i) std::free(blocks[i]);
}

void UpdateDrawableSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(core.window, &w, &h);
    core.screenWidth = w;
    core.screenHeight = h;
    SDL_GL_GetDrawableSize(core.window, &w, &h);
    core.renderWidth = w;
    core.renderHeight = h;
}

void FailInit(const char* what) {
    std::fprintf(stderr, "ERROR: cannot open the window: %s: %s\n", what, SDL_GetError());
    if (core.glContext) SDL_GL_DeleteContext(core.glContext);
    if (core.window) SDL_DestroyWindow(core.window);
    core.glContext = nullptr;
    core.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

}  // namespace

}  // namespace platform

using namespace platform;

// ---- Start-up and shutdown -------------------------------------------------------------

void InitWindow(int width, int height, const char* title) {
    if (core.ready) return;
    TuneAllocator();
    PrepareHeap();
    core.timeOrigin = MonotonicSeconds();
    // GLFW reads gamepads whether or not the window has focus; so does raylib, so do we.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const bool videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
    // The window owns the video subsystem from here: CloseWindow's one release ends it.
    if (core.videoForMonitors) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        core.videoForMonitors = false;
    }
    if (!videoStarted) {
        FailInit("no display available");
        return;
    }
    // Without any display SDL falls back to drawing off screen; a game nobody can see is
    // a failure, unless someone asked for that driver by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!SDL_getenv("SDL_VIDEODRIVER") && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_SetError("only the '%s' video driver is available", driver);
        FailInit("no display available");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Nothing is depth-tested; without a depth buffer a software driver neither clears nor
    // carries one through every tile of the window (about a fifth of the composite's time).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    if (core.flags & FLAG_MSAA_4X_HINT) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    }

    Uint32 windowFlags = SDL_WINDOW_OPENGL;
    if (core.flags & FLAG_WINDOW_RESIZABLE) windowFlags |= SDL_WINDOW_RESIZABLE;
    if (core.flags & FLAG_WINDOW_HIDDEN) windowFlags |= SDL_WINDOW_HIDDEN;
    if (core.flags & FLAG_WINDOW_UNDECORATED) windowFlags |= SDL_WINDOW_BORDERLESS;
    if (core.flags & FLAG_WINDOW_MAXIMIZED) windowFlags |= SDL_WINDOW_MAXIMIZED;
    if (core.flags & FLAG_WINDOW_MINIMIZED) windowFlags |= SDL_WINDOW_MINIMIZED;
    if (core.flags & FLAG_WINDOW_TOPMOST) windowFlags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (core.flags & FLAG_WINDOW_HIGHDPI) windowFlags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (core.flags & FLAG_FULLSCREEN_MODE) windowFlags |= SDL_WINDOW_FULLSCREEN;
    if (core.flags & FLAG_BORDERLESS_WINDOWED_MODE) windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    core.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   windowFlags);
    if (!core.window) {
        FailInit("SDL window");
        return;
    }
    TraceLog(LOG_INFO, "DISPLAY: SDL window open at %.3f ms", MonotonicSeconds() * 1000.0);
    core.glContext = SDL_GL_CreateContext(core.window);
    if (!core.glContext) {
        FailInit("OpenGL 3.3 core context");
        return;
    }
    SDL_GL_MakeCurrent(core.window, core.glContext);
    TraceLog(LOG_INFO, "GL: context ready at %.3f ms", MonotonicSeconds() * 1000.0);
    SDL_GL_SetSwapInterval((core.flags & FLAG_VSYNC_HINT) ? 1 : 0);
    UpdateDrawableSize();
    if (!InitRenderer()) {
        ShutdownRenderer();
        FailInit("default shader");
        return;
    }
    InitInput();
    core.ready = true;
    core.borderless = false;
    core.shouldClose = false;
    core.previousTime = GetTime();
    TraceLog(LOG_INFO, "DISPLAY: window created: %d x %d", core.screenWidth, core.screenHeight);
}

bool IsWindowReady() { return core.ready; }

void CloseWindow() {
    if (!core.ready) return;
    ShutdownInput();
    ShutdownRenderer();
    SDL_GL_DeleteContext(core.glContext);
    SDL_DestroyWindow(core.window);
    core.glContext = nullptr;
    core.window = nullptr;
    core.ready = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    // The last one out releases SDL's global state (its D-Bus connection among it).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    TraceLog(LOG_INFO, "Window closed successfully");
}

// Reports a close request once, as raylib does; a window that never opened asks to close.
bool WindowShouldClose() {
    if (!core.ready) return true;
    bool close = core.shouldClose;
    core.shouldClose = false;
    return close;
}

void SetConfigFlags(unsigned int flags) { core.flags |= flags; }

// ---- Frame ------------------------------------------------------------------------------

void BeginDrawing() {
    double now = GetTime();
    core.updateTime = now - core.previousTime;
    core.previousTime = now;
    if (core.ready) BeginFrameRendering();
}

void EndDrawing() {
    if (!core.ready) return;
    FlushBatch();
    SDL_GL_SwapWindow(core.window);

    double now = GetTime();
    double drawTime = now - core.previousTime;
    core.previousTime = now;
    core.frameTime = core.updateTime + drawTime;
    if (core.frameTime < core.targetFrameTime) {
        WaitTime(core.targetFrameTime - core.frameTime);
        now = GetTime();
        core.frameTime += now - core.previousTime;
        core.previousTime = now;
    }
    core.fpsHistory[core.fpsIndex] = core.frameTime;
    core.fpsIndex = (core.fpsIndex + 1) % 30;
    PollInputEvents();
}

// ---- Window control ----------------------------------------------------------------------

void SetWindowMinSize(int width, int height) {
    if (core.window) SDL_SetWindowMinimumSize(core.window, width, height);
}

void SetWindowSize(int width, int height) {
    if (!core.window) return;
    SDL_SetWindowSize(core.window, width, height);
    UpdateDrawableSize();
    WindowResized();
}

void SetWindowPosition(int x, int y) {
    if (core.window) SDL_SetWindowPosition(core.window, x, y);
}

// Like raylib: remember the window's place, then cover the monitor with an undecorated
// window; the second call puts the decorated window back. This needs no window manager.
void ToggleBorderlessWindowed() {
    if (!core.window) return;
    if (!core.borderless) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(GetCurrentMonitor(), &bounds) != 0) {
            TraceLog(LOG_WARNING, "DISPLAY: cannot read the monitor's bounds: %s", SDL_GetError());
            return;
        }
        SDL_GetWindowPosition(core.window, &core.windowedX, &core.windowedY);
        SDL_GetWindowSize(core.window, &core.windowedWidth, &core.windowedHeight);
        SDL_SetWindowBordered(core.window, SDL_FALSE);
        SDL_SetWindowPosition(core.window, bounds.x, bounds.y);
        SDL_SetWindowSize(core.window, bounds.w, bounds.h);
        core.borderless = true;
    } else {
        SDL_SetWindowBordered(core.window, SDL_TRUE);
        SDL_SetWindowSize(core.window, core.windowedWidth, core.windowedHeight);
        SDL_SetWindowPosition(core.window, core.windowedX, core.windowedY);
        core.borderless = false;
    }
    UpdateDrawableSize();
    WindowResized();
}

void SetExitKey(int key) { core.exitKey = key; }

int GetScreenWidth() { return core.screenWidth; }
int GetScreenHeight() { return core.screenHeight; }

void platform::HandleWindowSizeChanged() {
    if (!core.window) return;
    UpdateDrawableSize();
    WindowResized();
}

// ---- Monitors and cursor ------------------------------------------------------------------

int GetCurrentMonitor() {
    if (!core.window) return 0;
    int index = SDL_GetWindowDisplayIndex(core.window);
    return index < 0 ? 0 : index;
}

namespace {

bool MonitorMode(int monitor, SDL_DisplayMode* mode) {
    if (!core.window && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // InitWindow reports the missing display; one line says it.
            TraceLog(LOG_INFO, "DISPLAY: no display to ask for monitors: %s", SDL_GetError());
            return false;
        }
        core.videoForMonitors = true;
    }
    if (monitor < 0 || monitor >= SDL_GetNumVideoDisplays() || SDL_GetCurrentDisplayMode(monitor, mode) != 0) {
        TraceLog(LOG_WARNING, "DISPLAY: failed to find selected monitor");
        return false;
    }
    return true;
}

}  // namespace

int GetMonitorWidth(int monitor) {
    SDL_DisplayMode mode;
    return MonitorMode(monitor, &mode) ? mode.w : 0;
}

int GetMonitorHeight(int monitor) {
    SDL_DisplayMode mode;
    return MonitorMode(monitor, &mode) ? mode.h : 0;
}

void HideCursor() { SDL_ShowCursor(SDL_DISABLE); }

// ---- Timing ----------------------------------------------------------------------------------

void SetTargetFPS(int fps) { core.targetFrameTime = fps > 0 ? 1.0 / fps : 0.0; }

// Before the first frame has ended, the time since the window opened, so a first
// frame's step is not empty (a run of zero seconds still ends after one frame).
float GetFrameTime() {
    if (core.frameTime == 0 && core.ready) return (float)(GetTime() - core.previousTime);
    return (float)core.frameTime;
}

double GetTime() { return MonotonicSeconds() - core.timeOrigin; }

int GetFPS() {
    double sum = 0;
    int count = 0;
    for (double t : core.fpsHistory)
        if (t > 0) {
            sum += t;
            count++;
        }
    if (count == 0 || sum <= 0) return 0;
    return (int)std::lround(count / sum);
}

// Sleeps for most of the wait and spins through the last stretch, which sleeping
// would overshoot by the scheduler's granularity.
void WaitTime(double seconds) {
    if (seconds <= 0) return;
    constexpr double kSpin = 0.0005;
    double end = MonotonicSeconds() + seconds;
    double sleep = seconds - kSpin;
    if (sleep > 0) {
        timespec ts;
        ts.tv_sec = (time_t)sleep;
        ts.tv_nsec = (long)((sleep - (double)ts.tv_sec) * 1e9);
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
    while (MonotonicSeconds() < end) {
    }
}

// ---- Logging and text ------------------------------------------------------------------------

void SetTraceLogLevel(int logLevel) { core.logLevel = logLevel; }

void TraceLog(int logLevel, const char* text, ...) {
    if (logLevel < core.logLevel || !text) return;
    const char* prefix = "";
    switch (logLevel) {
        case LOG_TRACE: prefix = "TRACE: "; break;
        case LOG_DEBUG: prefix = "DEBUG: "; break;
        case LOG_INFO: prefix = "INFO: "; break;
        case LOG_WARNING: prefix = "WARNING: "; break;
        case LOG_ERROR: prefix = "ERROR: "; break;
        case LOG_FATAL: prefix = "FATAL: "; break;
        default: break;
    }
    char line[1024];
    va_list args;
    va_start(args, text);
    std::vsnprintf(line, sizeof line, text, args);
    va_end(args);
    std::printf("%s%s\n", prefix, line);
    std::fflush(stdout);
}

// Four rotating buffers: up to four results may be alive at once, as with raylib.
const char* TextFormat(const char* text, ...) {
    constexpr int kBuffers = 4;
    constexpr int kLength = 1024;
    static char buffers[kBuffers][kLength];
    static int next = 0;
    char* buffer = buffers[next];
    next = (next + 1) % kBuffers;
    if (!text) {
        buffer[0] = '\0';
        return buffer;
    }
    va_list args;
    va_start(args, text);
    int needed = std::vsnprintf(buffer, kLength, text, args);
    va_end(args);
    if (needed >= kLength) std::memcpy(buffer + kLength - 4, "...", 4);  // mark the cut, as raylib
    return buffer;
}

// ---- Clipboard -----------------------------------------------------------------------------------

void SetClipboardText(const char* text) {
    if (core.ready) SDL_SetClipboardText(text ? text : "");
}

// Valid until the next call, like raylib's.
const char* GetClipboardText() {
    static char* last = nullptr;
    if (!core.ready) return nullptr;
    if (last) SDL_free(last);
    last = SDL_GetClipboardText();
    return last;
}
