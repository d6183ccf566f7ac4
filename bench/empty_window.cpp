// The yardstick of bench_startup: the least a program with a window must do before
// it shows a frame. An SDL2 window of the game's size with an OpenGL 3.3 core context, one
// clear and one buffer swap, and nothing else (it links SDL2 alone, not the game's libraries). It
// logs its steps as the game does under LUMIVEX_STARTUP_TRACE, then waits to be ended.
//
// Usage: bench_empty_window   (needs a display; Xvfb works)
#include <SDL.h>
#include <time.h>

#include <cstdio>

namespace {

void Mark(const char* step) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("INFO: STARTUP: %s at %.3f ms\n", step,
                static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) * 1e-6);
    std::fflush(stdout);
}

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned int);
constexpr unsigned int kColorBufferBit = 0x4000;

}  // namespace

int main(int, char**) {
    Mark("main");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The size the game opens at on this display (1600x900 on one of at least 1900x1000), so
    // both first frames fill as many pixels.
    SDL_DisplayMode desktop;
    const bool large = SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 1899 && desktop.h > 999;
    SDL_Window* window = SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, large ? 1600 : 1280,
                                          large ? 900 : 720, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    Mark("window");
    auto clearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    clear(kColorBufferBit);
    SDL_GL_SwapWindow(window);
    Mark("first frame");
    // Stay up like the game until bench_startup ends the run.
    for (bool quit = false; !quit;) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_QUIT) quit = true;
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
