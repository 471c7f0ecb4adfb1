// Comparisons with zero: inclusive bounds, NaN never within, and the tolerances read per call.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/CalcSettings.h"

// NaN compares false with everything, so it stays outside only while the test asks whether the
// value lies within the bounds; asking whether it lies outside and negating would let it in.
TEST(Tolerance, BoundsAreInclusiveAndNaNIsNeverWithin)
{
    EXPECT_TRUE(IsWithinTolerance(1e-9, 1e-9));
    EXPECT_TRUE(IsWithinTolerance(-1e-9, 1e-9));
    EXPECT_FALSE(IsWithinTolerance(2e-9, 1e-9));
    EXPECT_FALSE(IsWithinTolerance(0, -1));  // a negative tolerance makes every test false
    EXPECT_FALSE(IsWithinTolerance(std::nan(""), 1e300));
    EXPECT_FALSE(IsWithinZeroTolerance(std::nan("")));
    EXPECT_FALSE(IsWithinGeomZeroTolerance(std::nan("")));
}

TEST(Tolerance, ChangedSettingsTakeEffectAtTheNextCall)
{
    // The whole object is copied because the load below overwrites the process-wide settings.
    const CalcSettings saved = calcSettings();
    EXPECT_FALSE(IsWithinZeroTolerance(1e-9));
    EXPECT_TRUE(IsWithinGeomZeroTolerance(1e-7));
    const auto file = std::filesystem::path(::testing::TempDir()) / "ToleranceTest.json";
    {
        // The inner scope closes the stream, so the text is on disk before it is loaded. Setting
        // both tolerances to 1e-8 flips both earlier answers.
        std::ofstream out(file);
        out << R"({"zero": 1e-8, "geom_zero": 1e-8})";
    }
    loadCalcSettings(file, calcSettings());
    EXPECT_TRUE(IsWithinZeroTolerance(1e-9));
    EXPECT_FALSE(IsWithinGeomZeroTolerance(1e-7));
    EXPECT_TRUE(IsWithinGeomZeroTolerance(-1e-8));
    calcSettings() = saved;
    std::filesystem::remove(file);
}
