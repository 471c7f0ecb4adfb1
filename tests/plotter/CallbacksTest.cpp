/*
 * Checks how strings from the host become Qt text and what vdPlotter::Callbacks answers when the
 * host has set no hook. The setters take no object, so a hook stays set for the whole process: a
 * test that sets one must put nullptr back before it ends, or the test of unset hooks comes to
 * depend on the order of the run.
 */
#include "plotter/Callbacks.h"
#include "plotter/HostText.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(HostText, Utf8AndWindows1251GiveTheSameText)
{
    const std::string utf8 = "\xD0\x9C\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0";  // "Масса"
    // The bytes cannot be UTF-8: 0xCC opens a two-byte sequence, but 0xE0 is no continuation byte.
    // That is what tells the two encodings apart, as the call gets no hint.
    const std::string cp1251 = "\xCC\xE0\xF1\xF1\xE0";
    const std::string ya = "\xFF";  // a lone "я" in Windows-1251
    EXPECT_EQ(hostTextToQString(utf8), QStringLiteral("Масса"));
    EXPECT_EQ(hostTextToQString(cp1251), QStringLiteral("Масса"));
    EXPECT_EQ(hostTextToQString(ya), QStringLiteral("я"));
    EXPECT_EQ(hostTextToQString("time, s"), QStringLiteral("time, s"));
    EXPECT_TRUE(hostTextToQString("").isEmpty());
    EXPECT_EQ(hostTextsToQStringList({utf8, cp1251, ""}),
              (QList<QString>{QStringLiteral("Масса"), QStringLiteral("Масса"), QString()}));
}

TEST(Callbacks, UnsetHooksAnswerNeutrally)
{
    double result = 7.0;
    EXPECT_FALSE(vdPlotter::Callbacks::convertValueToNewUnits(1.0, "m", "mm", result));
    // A refused conversion leaves the caller's result as it was.
    EXPECT_EQ(result, 7.0);
    EXPECT_FALSE(vdPlotter::Callbacks::areUnitsEqual("m", "m"));
    QString message;
    EXPECT_FALSE(vdPlotter::Callbacks::isCorrectUnits("x", "m", message));
    EXPECT_EQ(message, QStringLiteral("Test function is unavailable"));
    EXPECT_EQ(vdPlotter::Callbacks::createSingleGraphWindow("t", "y"), nullptr);
    // Filled beforehand, so that an empty vector proves the call cleared it.
    std::vector<double> out = {1, 2, 3};
    vdPlotter::Callbacks::computeFunctionOnPointSet("f", {}, {}, 0, 0.0, &out);
    EXPECT_TRUE(out.empty());
    vdPlotter::Callbacks::computeFunctionOnPointSet("f", {}, {}, 0, 0.0, nullptr);
    vdPlotter::Callbacks::notifyAboutModalDialogOpen();
    vdPlotter::Callbacks::sendWindowResizeRequest(nullptr, 1, 1);
}

TEST(Callbacks, UnitCheckMessageIsReplacedByTheHostsText)
{
    vdPlotter::Callbacks::setIsCorrectUnitsFuncPtr(
        [](const std::string&, const std::string& units, std::string& message) {
            // The message is written only on refusal; for "m" the caller's "old" must still give
            // way to an empty text.
            if (units == "bad")
                message = "\xCD\xE5\xF2";  // "Нет" in Windows-1251
            return units != "bad";
        });
    QString message = QStringLiteral("old");
    EXPECT_TRUE(vdPlotter::Callbacks::isCorrectUnits("x", "m", message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(vdPlotter::Callbacks::isCorrectUnits("x", "bad", message));
    EXPECT_EQ(message, QStringLiteral("Нет"));
    vdPlotter::Callbacks::setIsCorrectUnitsFuncPtr(nullptr);
}

}  // namespace
