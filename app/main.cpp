#include "platform/raylib.h"

int main() {
    InitWindow(1280, 720, "Lumivex");
    if (!IsWindowReady()) return 1;
    while (!WindowShouldClose()) {
        BeginDrawing();
        ClearBackground(BLACK);
        EndDrawing();
    }
    CloseWindow();
    return 0;
}
