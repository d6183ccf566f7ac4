// The texel blur gives the sums of the bilinear fetches it stands for.
#include "render/texel_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A row of texels, clamped at its ends, read the way bilinear filtering reads it.
float Bilinear(const std::vector<float>& row, float at) {
    const int i = static_cast<int>(std::floor(at));
    const float f = at - static_cast<float>(i);
    auto texel = [&](int k) { return row[static_cast<size_t>(std::clamp(k, 0, static_cast<int>(row.size()) - 1))]; };
    return texel(i) * (1.0f - f) + texel(i + 1) * f;
}

}  // namespace

TEST(TexelBlur, MatchesTheFiveBilinearFetches) {
    // A lone bright texel next to a dim edge: every texel's result shows the kernel, the
    // edge shows the clamping.
    std::vector<float> row(24, 0.0f);
    row[0] = 0.25f;
    row[9] = 1.0f;
    for (float step : {1.0f / kGaussianOffsets[0], 0.75f, 1.0f, 1.16f}) {
        ASSERT_TRUE(TexelBlurStepFits(step)) << step;
        const auto w = TexelBlurWeights(step);
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            float fetched = kGaussianCentre * row[static_cast<size_t>(x)];
            for (int k = 0; k < 2; ++k) {
                const float at = kGaussianOffsets[k] * step;
                fetched += kGaussianWeights[k] * (Bilinear(row, static_cast<float>(x) + at) +
                                                  Bilinear(row, static_cast<float>(x) - at));
            }
            float texels = w[0] * row[static_cast<size_t>(x)];
            for (int i = 1; i <= kTexelBlurReach; ++i) {
                const int n = static_cast<int>(row.size()) - 1;
                texels += w[static_cast<size_t>(i)] *
                          (row[static_cast<size_t>(std::min(x + i, n))] + row[static_cast<size_t>(std::max(x - i, 0))]);
            }
            EXPECT_NEAR(texels, fetched, 1e-6f) << "step " << step << " texel " << x;
        }
    }
}

TEST(TexelBlur, StepsOutsideTheReachAreRefused) {
    EXPECT_FALSE(TexelBlurStepFits(0.5f));   // the first fetch would fall on the centre texel's side
    EXPECT_FALSE(TexelBlurStepFits(1.25f));  // the last one beyond four texels
    EXPECT_TRUE(TexelBlurStepFits(1.2f));
}
