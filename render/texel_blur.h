// The reduced bloom's blurs from whole texels. A bilinear fetch reads four texels and
// blends them, which costs a renderer that draws on the CPU about as much as four plain
// reads, so a blur whose taps fall between texels is cheaper read texel by texel with
// the weights its bilinear fetches would spread over them: the same sums for less.
#pragma once

#include <array>
#include <cstddef>

// How far from its centre texel a texel blur reads.
inline constexpr int kTexelBlurReach = 4;

// The nine-tap Gaussian as five bilinear fetches: the centre, and on each side two
// fetches placed between neighbouring taps by their weights (offsets in taps).
inline constexpr float kGaussianCentre = 0.2270270270f;
inline constexpr float kGaussianOffsets[2] = {1.3846153846f, 3.2307692308f};
inline constexpr float kGaussianWeights[2] = {0.3162162162f, 0.0702702703f};

// The weight of each texel at 0..kTexelBlurReach from the centre (the same on both
// sides) when the five fetches lie `step` texels per tap apart: each side fetch's weight
// splits between the two texels it falls between, as bilinear filtering splits it.
// Only for steps that TexelBlurStepFits.
constexpr std::array<float, kTexelBlurReach + 1> TexelBlurWeights(float step) {
    std::array<float, kTexelBlurReach + 1> w{};
    w[0] = kGaussianCentre;
    for (int k = 0; k < 2; ++k) {
        const float at = kGaussianOffsets[k] * step;
        const int texel = static_cast<int>(at);
        const float f = at - static_cast<float>(texel);
        w[static_cast<std::size_t>(texel)] += kGaussianWeights[k] * (1.0f - f);
        if (f > 0.0f) w[static_cast<std::size_t>(texel) + 1] += kGaussianWeights[k] * f;
    }
    return w;
}

// Whether every side fetch lies beyond the centre texel and within the reach.
constexpr bool TexelBlurStepFits(float step) {
    return kGaussianOffsets[0] * step >= 1.0f && kGaussianOffsets[1] * step < static_cast<float>(kTexelBlurReach);
}
