// Lumivex platform layer: the subset of raylib's API the game uses, with raylib's
// names, signatures and behaviour, implemented on SDL2 and OpenGL 3.3 core.
//
// Index: types, constants, window and system, input, drawing, textures and
// shaders, images, audio, files.
#pragma once

#include <cstdarg>
#include <cstdbool>

#include "core/color.h"
#include "core/vector2.h"

// ---- Types -----------------------------------------------------------------

struct Vector3 {
    // ColorToHSV returns hue in x, saturation in y and value in z.
    float x = 0, y = 0, z = 0;
};
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};
struct Rectangle {
    float x = 0, y = 0, width = 0, height = 0;
};
struct Camera2D {
    Vector2 offset{};    // displacement from target, in screen space
    Vector2 target{};    // world point shown at offset
    float rotation = 0;  // degrees
    float zoom = 1;
};
// id is the OpenGL texture name the image readers bind; 0 means no texture and makes them return
// failure.
struct Texture2D {
    unsigned int id = 0;
    int width = 0, height = 0, mipmaps = 0, format = 0;
};
using Texture = Texture2D;
struct RenderTexture2D {
    unsigned int id = 0;  // framebuffer object
    Texture2D texture{};
    Texture2D depth{};
};
using RenderTexture = RenderTexture2D;
struct Shader {
    unsigned int id = 0;
    int* locs = nullptr;
};
// Pixels are always RGBA8 in this layer.
struct Image {
    // Allocated with calloc by the image loaders and released with free by UnloadImage; width *
    // height * 4 bytes, indexed row by row.
    void* data = nullptr;
    // Images allocated here get mipmaps 1 and PIXELFORMAT_UNCOMPRESSED_R8G8B8A8; a failed
    // allocation leaves every field zero.
    int width = 0, height = 0, mipmaps = 0, format = 0;
};
struct Wave {
    unsigned int frameCount = 0, sampleRate = 0, sampleSize = 0, channels = 0;
    void* data = nullptr;
};
struct AudioStream {
    void* buffer = nullptr;
    unsigned int sampleRate = 0, sampleSize = 0, channels = 0;
};
struct Sound {
    AudioStream stream{};
    unsigned int frameCount = 0;
};
struct Music {
    AudioStream stream{};
    unsigned int frameCount = 0;
    bool looping = true;
    int ctxType = 0;
    void* ctxData = nullptr;
};

// ---- Constants ---------------------------------------------------------------

#define PI 3.14159265358979323846f
// Float constants: multiply degrees by DEG2RAD for radians, e.g. 90 * DEG2RAD is about 1.5708.
#define DEG2RAD (PI / 180.0f)
#define RAD2DEG (180.0f / PI)

// Channels are listed r, g, b, a, the byte order PackColor copies into a vertex colour.
inline constexpr Color WHITE{255, 255, 255, 255};
inline constexpr Color BLACK{0, 0, 0, 255};
// Fully transparent, the same bytes as the Color{} that GetImageColor returns for a point outside
// the image.
inline constexpr Color BLANK{0, 0, 0, 0};
inline constexpr Color RED{230, 41, 55, 255};
inline constexpr Color GREEN{0, 228, 48, 255};
inline constexpr Color BLUE{0, 121, 241, 255};
inline constexpr Color GRAY{130, 130, 130, 255};

// Single bits, so several flags combine with |; the values are not listed in ascending order, e.g.
// FLAG_VSYNC_HINT is 0x40.
enum ConfigFlags {
    FLAG_VSYNC_HINT = 0x00000040,
    FLAG_FULLSCREEN_MODE = 0x00000002,
    FLAG_WINDOW_RESIZABLE = 0x00000004,
    FLAG_WINDOW_UNDECORATED = 0x00000008,
    FLAG_WINDOW_HIDDEN = 0x00000080,
    FLAG_WINDOW_MINIMIZED = 0x00000200,
    FLAG_WINDOW_MAXIMIZED = 0x00000400,
    FLAG_WINDOW_UNFOCUSED = 0x00000800,
    FLAG_WINDOW_TOPMOST = 0x00001000,
    FLAG_WINDOW_ALWAYS_RUN = 0x00000100,
    FLAG_MSAA_4X_HINT = 0x00000020,
    FLAG_WINDOW_HIGHDPI = 0x00002000,
    FLAG_BORDERLESS_WINDOWED_MODE = 0x00008000,
};

// Ascending severity from LOG_ALL (0) to LOG_NONE (7); core.logLevel starts at 3, LOG_INFO.
enum TraceLogLevel { LOG_ALL = 0, LOG_TRACE, LOG_DEBUG, LOG_INFO, LOG_WARNING, LOG_ERROR, LOG_FATAL, LOG_NONE };

// Printable keys use their ASCII code, e.g. KEY_A is 65, and the others start at 256; every value
// stays below 512, the size of the input key arrays.
enum KeyboardKey {
    // What unmapped scancodes translate to; the key queries reject it.
    KEY_NULL = 0,
    KEY_APOSTROPHE = 39, KEY_COMMA = 44, KEY_MINUS = 45, KEY_PERIOD = 46, KEY_SLASH = 47,
    // KEY_ONE..KEY_NINE follow KEY_ZERO implicitly as 49..57, the run the scancode table's offset
    // loop relies on.
    KEY_ZERO = 48, KEY_ONE, KEY_TWO, KEY_THREE, KEY_FOUR, KEY_FIVE, KEY_SIX, KEY_SEVEN, KEY_EIGHT, KEY_NINE,
    KEY_SEMICOLON = 59, KEY_EQUAL = 61,
    // KEY_B..KEY_Z continue from 65 without gaps, up to 90.
    KEY_A = 65, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
    KEY_LEFT_BRACKET = 91, KEY_BACKSLASH = 92, KEY_RIGHT_BRACKET = 93, KEY_GRAVE = 96,
    // KEY_ESCAPE (256) is also the default exit key in the core state.
    KEY_SPACE = 32, KEY_ESCAPE = 256, KEY_ENTER = 257, KEY_TAB = 258, KEY_BACKSPACE = 259,
    KEY_INSERT = 260, KEY_DELETE = 261, KEY_RIGHT = 262, KEY_LEFT = 263, KEY_DOWN = 264, KEY_UP = 265,
    KEY_PAGE_UP = 266, KEY_PAGE_DOWN = 267, KEY_HOME = 268, KEY_END = 269,
    KEY_CAPS_LOCK = 280, KEY_SCROLL_LOCK = 281, KEY_NUM_LOCK = 282, KEY_PRINT_SCREEN = 283, KEY_PAUSE = 284,
    // KEY_F2..KEY_F12 run implicitly from 291 to 301.
    KEY_F1 = 290, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
    KEY_LEFT_SHIFT = 340, KEY_LEFT_CONTROL = 341, KEY_LEFT_ALT = 342, KEY_LEFT_SUPER = 343,
    KEY_RIGHT_SHIFT = 344, KEY_RIGHT_CONTROL = 345, KEY_RIGHT_ALT = 346, KEY_RIGHT_SUPER = 347, KEY_KB_MENU = 348,
    // Keypad digits take 320..329, directly before KEY_KP_DECIMAL at 330.
    KEY_KP_0 = 320, KEY_KP_1, KEY_KP_2, KEY_KP_3, KEY_KP_4, KEY_KP_5, KEY_KP_6, KEY_KP_7, KEY_KP_8, KEY_KP_9,
    KEY_KP_DECIMAL = 330, KEY_KP_DIVIDE = 331, KEY_KP_MULTIPLY = 332, KEY_KP_SUBTRACT = 333, KEY_KP_ADD = 334,
    KEY_KP_ENTER = 335, KEY_KP_EQUAL = 336,
};

// Values index an 8-entry button array; the SDL mapping yields only LEFT through EXTRA.
enum MouseButton {
    MOUSE_BUTTON_LEFT = 0, MOUSE_BUTTON_RIGHT = 1, MOUSE_BUTTON_MIDDLE = 2,
    MOUSE_BUTTON_SIDE = 3, MOUSE_BUTTON_EXTRA = 4, MOUSE_BUTTON_FORWARD = 5, MOUSE_BUTTON_BACK = 6,
};

enum GamepadButton {
    // Marks an SDL button with no raylib code; the gamepad button queries reject it.
    GAMEPAD_BUTTON_UNKNOWN = 0,
    GAMEPAD_BUTTON_LEFT_FACE_UP, GAMEPAD_BUTTON_LEFT_FACE_RIGHT, GAMEPAD_BUTTON_LEFT_FACE_DOWN, GAMEPAD_BUTTON_LEFT_FACE_LEFT,
    GAMEPAD_BUTTON_RIGHT_FACE_UP, GAMEPAD_BUTTON_RIGHT_FACE_RIGHT, GAMEPAD_BUTTON_RIGHT_FACE_DOWN, GAMEPAD_BUTTON_RIGHT_FACE_LEFT,
    // The two *_TRIGGER_2 buttons are derived from the trigger axes at each poll rather than from
    // SDL buttons.
    GAMEPAD_BUTTON_LEFT_TRIGGER_1, GAMEPAD_BUTTON_LEFT_TRIGGER_2, GAMEPAD_BUTTON_RIGHT_TRIGGER_1, GAMEPAD_BUTTON_RIGHT_TRIGGER_2,
    GAMEPAD_BUTTON_MIDDLE_LEFT, GAMEPAD_BUTTON_MIDDLE, GAMEPAD_BUTTON_MIDDLE_RIGHT,
    GAMEPAD_BUTTON_LEFT_THUMB, GAMEPAD_BUTTON_RIGHT_THUMB,
};

// Same order and values as SDL's controller axes, so the mapping passes the index through; the six
// axes fill the per-pad axis array.
enum GamepadAxis {
    GAMEPAD_AXIS_LEFT_X = 0, GAMEPAD_AXIS_LEFT_Y = 1, GAMEPAD_AXIS_RIGHT_X = 2, GAMEPAD_AXIS_RIGHT_Y = 3,
    GAMEPAD_AXIS_LEFT_TRIGGER = 4, GAMEPAD_AXIS_RIGHT_TRIGGER = 5,  // -1 released .. 1 fully pressed
};

enum BlendMode {
    BLEND_ALPHA = 0, BLEND_ADDITIVE, BLEND_MULTIPLIED, BLEND_ADD_COLORS, BLEND_SUBTRACT_COLORS,
    BLEND_ALPHA_PREMULTIPLY, BLEND_CUSTOM, BLEND_CUSTOM_SEPARATE,
};

enum TextureFilter {
    TEXTURE_FILTER_POINT = 0, TEXTURE_FILTER_BILINEAR, TEXTURE_FILTER_TRILINEAR,
    TEXTURE_FILTER_ANISOTROPIC_4X, TEXTURE_FILTER_ANISOTROPIC_8X, TEXTURE_FILTER_ANISOTROPIC_16X,
};
enum TextureWrap { TEXTURE_WRAP_REPEAT = 0, TEXTURE_WRAP_CLAMP, TEXTURE_WRAP_MIRROR_REPEAT, TEXTURE_WRAP_MIRROR_CLAMP };

enum ShaderUniformDataType {
    SHADER_UNIFORM_FLOAT = 0, SHADER_UNIFORM_VEC2, SHADER_UNIFORM_VEC3, SHADER_UNIFORM_VEC4,
    SHADER_UNIFORM_INT, SHADER_UNIFORM_IVEC2, SHADER_UNIFORM_IVEC3, SHADER_UNIFORM_IVEC4, SHADER_UNIFORM_SAMPLER2D,
};

// The only format images in this layer carry; AllocateImage stamps it on every image.
enum PixelFormat { PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 = 7 };

// ---- Window and system -----------------------------------------------------------

void InitWindow(int width, int height, const char* title);  // on failure IsWindowReady() stays false
bool IsWindowReady();
void CloseWindow();
bool WindowShouldClose();
void SetConfigFlags(unsigned int flags);
void SetWindowMinSize(int width, int height);
void SetWindowSize(int width, int height);
void SetWindowPosition(int x, int y);
void ToggleBorderlessWindowed();
void SetExitKey(int key);
int GetScreenWidth();
int GetScreenHeight();
// Before InitWindow too (the primary monitor), so a window can open at its final size:
// moving or resizing it afterwards costs a round of the window system.
int GetCurrentMonitor();
int GetMonitorWidth(int monitor);
int GetMonitorHeight(int monitor);
void HideCursor();
void SetTargetFPS(int fps);
float GetFrameTime();
double GetTime();
int GetFPS();
void WaitTime(double seconds);
void SetTraceLogLevel(int logLevel);
void TraceLog(int logLevel, const char* text, ...);
const char* TextFormat(const char* text, ...);  // rotating static buffers, as raylib
void SetClipboardText(const char* text);
const char* GetClipboardText();

// ---- Input -------------------------------------------------------------------

bool IsKeyPressed(int key);
// True only in frames that saw an auto-repeat event of the key, not on the initial press.
bool IsKeyPressedRepeat(int key);
bool IsKeyDown(int key);
// Down at the previous poll and up now.
bool IsKeyReleased(int key);
// Also true for invalid key codes, since those never read as down.
bool IsKeyUp(int key);
// Pops from a queue of at most 16 presses that each poll empties, so presses left unread do not
// carry into the next frame.
int GetKeyPressed();
int GetCharPressed();  // Unicode code points typed this frame, one per call; 0 when none left
bool IsMouseButtonPressed(int button);
// Only buttons the SDL mapping produces can ever read as down.
bool IsMouseButtonDown(int button);
Vector2 GetMousePosition();
// The difference between the positions of the last two polls.
Vector2 GetMouseDelta();
// True only while slot 0..3 holds an open controller; slots follow connection order and free up on
// disconnect, so the used indices can have gaps.
bool IsGamepadAvailable(int gamepad);
bool IsGamepadButtonPressed(int gamepad, int button);
bool IsGamepadButtonDown(int gamepad, int button);
// Sticks within 0.1 of centre read 0; triggers run -1 released to 1 pressed; missing pads or axes
// give 0.
float GetGamepadAxisMovement(int gamepad, int axis);

// ---- Drawing -------------------------------------------------------------------

void BeginDrawing();
void EndDrawing();
void ClearBackground(Color color);
void BeginMode2D(Camera2D camera);
void EndMode2D();
void BeginBlendMode(int mode);
void EndBlendMode();
void BeginTextureMode(RenderTexture2D target);
void EndTextureMode();
void BeginShaderMode(Shader shader);
void EndShaderMode();
void BeginScissorMode(int x, int y, int width, int height);
void EndScissorMode();

void DrawLineEx(Vector2 startPos, Vector2 endPos, float thick, Color color);
void DrawCircleV(Vector2 center, float radius, Color color);
void DrawRing(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle, int segments, Color color);
void DrawRectangle(int posX, int posY, int width, int height, Color color);
void DrawRectangleRec(Rectangle rec, Color color);
void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color);  // counter-clockwise on screen, as raylib
void DrawPoly(Vector2 center, int sides, float radius, float rotation, Color color);

// ---- Textures and shaders ------------------------------------------------------------

RenderTexture2D LoadRenderTexture(int width, int height);
bool IsRenderTextureValid(RenderTexture2D target);
void UnloadRenderTexture(RenderTexture2D target);
void SetTextureFilter(Texture2D texture, int filter);
void SetTextureWrap(Texture2D texture, int wrap);
void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint);

// A null vsCode (or fsCode) uses the default shader's stage, whose names are
// vertexPosition, vertexTexCoord, vertexColor, mvp, fragTexCoord, fragColor,
// texture0 and colDiffuse. A failed compile returns the default shader.
Shader LoadShaderFromMemory(const char* vsCode, const char* fsCode);
bool IsShaderValid(Shader shader);
void UnloadShader(Shader shader);
int GetShaderLocation(Shader shader, const char* uniformName);
void SetShaderValue(Shader shader, int locIndex, const void* value, int uniformType);
void SetShaderValueV(Shader shader, int locIndex, const void* value, int uniformType, int count);
void SetShaderValueTexture(Shader shader, int locIndex, Texture2D texture);

// Greys, black and white included, return hue 0 and saturation 0 with value max / 255; pure blue
// (0, 0, 255) gives hue 4 * 60 = 240, saturation 1, value 1.
Vector3 ColorToHSV(Color color);
// Identical to ColorAlpha: alpha is clamped to 0..1 and truncated to a byte, e.g. 0.5 gives 127.
Color Fade(Color color, float alpha);
Color ColorAlpha(Color color, float alpha);

// ---- Images ------------------------------------------------------------------

Image LoadImageFromTexture(Texture2D texture);  // as stored: render textures come out upside down
// Submits pending batched draws first, reads the window at the drawable size core.renderWidth x
// core.renderHeight, and keeps the bound framebuffer.
Image LoadImageFromScreen();
// Does nothing for null, for images without data and for fewer than two rows.
void ImageFlipVertical(Image* image);
// Only names ending in .png, in any letter case; any other name returns false without creating a
// file.
bool ExportImage(Image image, const char* fileName);  // PNG
// An Image with null data is accepted, since free ignores a null pointer.
void UnloadImage(Image image);
// Color{} (all zero) for coordinates outside the image or an image without data.
Color GetImageColor(Image image, int x, int y);

// ---- Audio -------------------------------------------------------------------------

void InitAudioDevice();
void CloseAudioDevice();
bool IsAudioDeviceReady();
void SetMasterVolume(float volume);
Wave LoadWaveFromMemory(const char* fileType, const unsigned char* fileData, int dataSize);  // ".wav"
void UnloadWave(Wave wave);
Sound LoadSoundFromWave(Wave wave);
Sound LoadSoundAlias(Sound source);  // shares the source's samples; own volume, pitch and play state
void UnloadSoundAlias(Sound alias);
void UnloadSound(Sound sound);
bool IsSoundValid(Sound sound);
void PlaySound(Sound sound);  // restarts the voice when it is already playing
bool IsSoundPlaying(Sound sound);
void SetSoundVolume(Sound sound, float volume);
void SetSoundPitch(Sound sound, float pitch);
Music LoadMusicStreamFromMemory(const char* fileType, const unsigned char* data, int dataSize);  // ".wav"
bool IsMusicValid(Music music);
void UnloadMusicStream(Music music);
void PlayMusicStream(Music music);
bool IsMusicStreamPlaying(Music music);
void UpdateMusicStream(Music music);
void PauseMusicStream(Music music);
void ResumeMusicStream(Music music);
void SetMusicVolume(Music music, float volume);

// ---- Files -------------------------------------------------------------------------

bool FileExists(const char* fileName);
bool DirectoryExists(const char* dirPath);
char* LoadFileText(const char* fileName);  // null when unreadable; free with UnloadFileText
void UnloadFileText(char* text);
// Writes strlen(text) bytes in binary mode, replacing any existing file; a failed close also
// returns false.
bool SaveFileText(const char* fileName, const char* text);
// Points to one static buffer that each call rewrites; "./" when the executable's path cannot be
// read.
const char* GetApplicationDirectory();  // with a trailing separator
