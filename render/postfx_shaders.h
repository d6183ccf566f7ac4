// Fragment sources of the post-processing chain (GLSL 330, raylib's default vertex stage).
#pragma once

// Bright pass: keeps what is brighter than a soft threshold.
inline constexpr const char* kThresholdShaderSource = R"(
#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform vec4 colDiffuse;
uniform float threshold;
out vec4 finalColor;
void main() {
    vec3 c = texture(texture0, fragTexCoord).rgb;
    float b = max(c.r, max(c.g, c.b));
    float k = smoothstep(threshold - 0.18, threshold + 0.18, b);
    finalColor = vec4(c * k, 1.0);
}
)";

// One direction of a separable nine-tap Gaussian blur.
inline constexpr const char* kBlurShaderSource = R"(
#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform vec4 colDiffuse;
uniform vec2 dir;
out vec4 finalColor;
void main() {
    float w0 = 0.2270270270;
    float w1 = 0.1945945946;
    float w2 = 0.1216216216;
    float w3 = 0.0540540541;
    float w4 = 0.0162162162;
    vec3 c = texture(texture0, fragTexCoord).rgb * w0;
    c += texture(texture0, fragTexCoord + dir * 1.0).rgb * w1;
    c += texture(texture0, fragTexCoord - dir * 1.0).rgb * w1;
    c += texture(texture0, fragTexCoord + dir * 2.0).rgb * w2;
    c += texture(texture0, fragTexCoord - dir * 2.0).rgb * w2;
    c += texture(texture0, fragTexCoord + dir * 3.0).rgb * w3;
    c += texture(texture0, fragTexCoord - dir * 3.0).rgb * w3;
    c += texture(texture0, fragTexCoord + dir * 4.0).rgb * w4;
    c += texture(texture0, fragTexCoord - dir * 4.0).rgb * w4;
    finalColor = vec4(c, 1.0);
}
)";

// Scene plus both bloom layers, with aberration, scanlines, vignette and flash.
inline constexpr const char* kCompositeShaderSource = R"(
#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform sampler2D bloomTex;
uniform sampler2D bloomTex2;
uniform vec4 colDiffuse;
uniform float bloomIntensity;
uniform float aberration;
uniform float flash;
uniform float time;
uniform vec2 resolution;
out vec4 finalColor;

vec3 sampleRGB(sampler2D t, vec2 uv, vec2 off) {
    return vec3(texture(t, uv + off).r, texture(t, uv).g, texture(t, uv - off).b);
}

void main() {
    vec2 uv = fragTexCoord;
    vec2 c = uv - 0.5;
    float r2 = dot(c, c);
    vec2 off = c * aberration * (0.5 + r2 * 2.5);
    vec3 scene = sampleRGB(texture0, uv, off);
    vec3 b1 = sampleRGB(bloomTex, uv, off * 1.6);
    vec3 b2 = texture(bloomTex2, uv).rgb;
    vec3 col = scene + (b1 * 0.75 + b2 * 1.0) * bloomIntensity;
    // scanline sottili
    col *= 0.955 + 0.045 * sin(uv.y * resolution.y * 3.14159265);
    // vignetta
    col *= 1.0 - 0.5 * smoothstep(0.25, 0.95, sqrt(r2) * 1.41421356);
    // flash bianco
    col += vec3(flash);
    finalColor = vec4(col, 1.0);
}
)";

// ---- The reduced chain: the same composition for renderers that draw on the CPU.
// Bloom is built at quarter and eighth resolution and composited with one bloom fetch.

// Bright pass straight to quarter size: two bilinear taps read the two diagonal 2 x 2
// quarters of the 4 x 4 scene texels behind a quarter texel (every line crossing the
// block passes one of them), each thresholded as the half-size bright pass would.
inline constexpr const char* kReducedThresholdShaderSource = R"(
#version 330
in vec2 fragTexCoord;
uniform sampler2D texture0;
uniform float threshold;
uniform vec2 texel;
out vec4 finalColor;
vec3 bright(vec2 uv) {
    vec3 c = texture(texture0, uv).rgb;
    float b = max(c.r, max(c.g, c.b));
    return c * smoothstep(threshold - 0.18, threshold + 0.18, b);
}
void main() {
    vec3 c = bright(fragTexCoord - texel) + bright(fragTexCoord + texel);
    finalColor = vec4(c * 0.5, 1.0);
}
)";

// The nine-tap Gaussian in five fetches: neighbouring taps share one bilinear fetch
// placed between them by their weights. The reduced chain uses it where the source is
// larger than the target (the wide layer's blur across, quarter to eighth size).
inline constexpr const char* kReducedBlurShaderSource = R"(
#version 330
in vec2 fragTexCoord;
uniform sampler2D texture0;
uniform vec2 dir;
out vec4 finalColor;
void main() {
    vec3 c = texture(texture0, fragTexCoord).rgb * 0.2270270270;
    c += texture(texture0, fragTexCoord + dir * 1.3846153846).rgb * 0.3162162162;
    c += texture(texture0, fragTexCoord - dir * 1.3846153846).rgb * 0.3162162162;
    c += texture(texture0, fragTexCoord + dir * 3.2307692308).rgb * 0.0702702703;
    c += texture(texture0, fragTexCoord - dir * 3.2307692308).rgb * 0.0702702703;
    finalColor = vec4(c, 1.0);
}
)";

// Blurs that read whole texels (render/texel_blur.h), where the source is the size of
// the target. Each source is a header of constants made at load (reach, axis and
// weights: TexelBlurSource in postfx.cpp) followed by kTexelBlurBody and one of the
// mains below.
inline constexpr const char* kTexelBlurBody = R"(
in vec2 fragTexCoord;
uniform sampler2D texture0;
out vec4 finalColor;
vec3 texelBlur(sampler2D t, vec2 uv) {
    ivec2 last = textureSize(t, 0) - 1;
    ivec2 p = ivec2(uv * vec2(last + 1));
    vec3 c = texelFetch(t, p, 0).rgb * weights[0];
    for (int i = 1; i <= reach; ++i) {
        vec3 pair = texelFetch(t, min(p + i * axis, last), 0).rgb + texelFetch(t, max(p - i * axis, ivec2(0)), 0).rgb;
        c += pair * weights[i];
    }
    return c;
}
)";

inline constexpr const char* kTexelBlurMain = R"(
void main() {
    finalColor = vec4(texelBlur(texture0, fragTexCoord), 1.0);
}
)";

// The tight layer's blur down, mixed with the wide layer (eighth size, blurred both
// ways, scaled up by one bilinear fetch) as the composite weights them.
inline constexpr const char* kBloomMixMain = R"(
uniform sampler2D tightTex;
void main() {
    vec3 tight = texelBlur(tightTex, fragTexCoord);
    finalColor = vec4(tight * 0.75 + texture(texture0, fragTexCoord).rgb, 1.0);
}
)";

// The composite, in four forms picked per tile (see composite_tiles.h): each source is
// its switches followed by kReducedCompositeBody, and a switched-off fetch is compiled
// out. The scene is read unfiltered (the canvas is shown at its own size, or scaled
// without filtering), and the aberration moves by whole texels so that under half a
// texel it reads the texel itself; the scanline wave is a parabola that matches the
// sine on every row of the canvas. texel is 1 / resolution: a multiply costs less than a
// divide in every pixel, and the reads land on the same texels.
inline constexpr const char* kReducedCompositeSwitches[4] = {
    "#version 330\nconst bool bloomed = false;\nconst bool shifted = false;\n",
    "#version 330\nconst bool bloomed = true;\nconst bool shifted = false;\n",
    "#version 330\nconst bool bloomed = false;\nconst bool shifted = true;\n",
    "#version 330\nconst bool bloomed = true;\nconst bool shifted = true;\n",
};
inline constexpr const char* kReducedCompositeBody = R"(
in vec2 fragTexCoord;
uniform sampler2D texture0;
uniform sampler2D bloomTex;
uniform float bloomIntensity;
uniform float aberration;
uniform float flash;
uniform vec2 resolution;
uniform vec2 texel;
out vec4 finalColor;
void main() {
    vec2 uv = fragTexCoord;
    vec2 c = uv - 0.5;
    float r2 = dot(c, c);
    vec3 col = texture(texture0, uv).rgb;
    if (shifted) {
        vec2 off = floor(c * (aberration * (0.5 + r2 * 2.5)) * resolution + 0.5) * texel;
        col.r = texture(texture0, uv + off).r;
        col.b = texture(texture0, uv - off).b;
    }
    if (bloomed) col += texture(bloomTex, uv).rgb * bloomIntensity;
    float u = fract(uv.y * resolution.y * 0.5) * 2.0 - 1.0;
    col *= (0.955 - 0.18 * u * (1.0 - abs(u))) * (1.0 - 0.5 * smoothstep(0.25, 0.95, sqrt(r2 + r2)));
    finalColor = vec4(col + flash, 1.0);
}
)";
