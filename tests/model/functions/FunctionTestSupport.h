// Reading small models with function objects and evaluating them, for the function-kind tests.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "base/MessageLog.h"
#include "model/functions/dmsFunction.h"
#include "tests/model/language/ReaderFixture.h"

class FunctionTest : public ReaderTest {
protected:
    // Reads the text (failing the test when the reader refuses it) and answers the function named.
    dmsFunction* ReadFunction(const std::string& text, const std::string& name)
    {
        const int code = Read(text);
        EXPECT_EQ(code, 0) << text << " (col " << error.column << ")";
        return code == 0 ? AsFunction(Find(name)) : nullptr;
    }

    // The (group, code) of the messages logged since the mark.
    static std::vector<std::pair<int, int>> MessagesSince(std::uint64_t mark)
    {
        std::vector<std::pair<int, int>> codes;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            codes.emplace_back(entries[i].group, entries[i].code);
        return codes;
    }

    // The first message (group, code) logged since the mark; null when there is none.
    static const LogMessage* LoggedEntry(std::uint64_t mark, int group, int code)
    {
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            if (entries[i].group == group && entries[i].code == code)
                return &entries[i];
        return nullptr;
    }

    static bool Logged(std::uint64_t mark, int group, int code)
    {
        for (const auto& c : MessagesSince(mark))
            if (c.first == group && c.second == code)
                return true;
        return false;
    }

    static double Value(dmsFunction* f, double x)
    {
        double out = NAN;
        EXPECT_TRUE(f->Calc(&out, x, 0, 0, 0, 0)) << x;
        return out;
    }
};

// The central difference of g at x with step h.
inline double CentralDifference(const std::function<double(double)>& g, double x, double h)
{
    return (g(x + h) - g(x - h)) / (2.0 * h);
}
