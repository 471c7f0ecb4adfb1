#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "project/TryParseDouble.h"

namespace {

TEST(TryParseDoubleTest, AcceptedNumbers)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5},
        {" \t12.5 \t", 12.5},
        {".5", 0.5},
        {"-.5", -0.5},
        {"  .5", 0.5},
        {"5.", 5.0},
        {"1E+05", 1e5},
        {"1e-3", 1e-3},
        {"+7", 7.0},
        {"0.1", 0.1},
        {"2.5e2 ", 250.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"0e999", 0.0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
    };
    for (const auto& c : cases) {
        double v = -1;
        ASSERT_TRUE(TryParseDouble(c.text, v)) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << c.text;  // correctly rounded: exact equality with the compiler's own reading
    }
    double z = 1;
    ASSERT_TRUE(TryParseDouble("-0", z));
    EXPECT_TRUE(z == 0.0 && std::signbit(z));
}

TEST(TryParseDoubleTest, RejectedTextsLeaveTheValue)
{
    const char* cases[] = {"",      "   ",    "+",        "-",     ".",   "- 5", "1 2",   "1,5",  "1e",  "1e+",
                           "1E-",   "1e2.5",  "5 .",      "1.2.3", ".5.", "e5",  "0x10",  "5mm",  "inf", "nan",
                           "1e999", "1e-400", "\xd0\xb9", "5\xa0", "1..", "+-1", "1e5e5", "1 e5", "."};
    for (const char* text : cases) {
        double v = 42;
        EXPECT_FALSE(TryParseDouble(text, v)) << '"' << text << '"';
        EXPECT_EQ(v, 42);
    }
}

TEST(TryParseDoubleTest, IndependentOfTheProcessDecimalSeparator)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    double v = 0;
    EXPECT_TRUE(TryParseDouble("2.25", v));
    EXPECT_EQ(v, 2.25);
    EXPECT_FALSE(TryParseDouble("2,25", v));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
