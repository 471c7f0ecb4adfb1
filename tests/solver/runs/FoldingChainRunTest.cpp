// The implicit methods with constant step on the chains of four-bars of the test set, read from their model
// text: at the flat position, where the cranks lie along the couplers, a corrector may converge on a folding of
// the loops that the joints hold only to first order there. In the motion the couplers translate (a
// parallelogram's couplers keep their direction), so that a coupler that turns is the mark of such a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "tests/support/RunFixture.h"

namespace {

// The chain's model text with its run command replaced by `command`.
std::string ChainText(int loops, const std::string& command)
{
    std::ifstream in(std::string(MEKVORA_SOURCE_DIR) + "/bench/peers/iftomm/A02-N" + std::to_string(loops) + ".mlr");
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const std::string old = "command run = constRK4(20 [s], 0.01 [s], stepOut = 5);";
    const std::size_t at = text.find(old);
    if (at == std::string::npos)
        return {};
    return text.replace(at, old.size(), "command run = " + command + ";");
}

// The largest turning rate of a coupler over the frames of a run, and the last frame's time.
struct CouplerSpin : RunServices {
    std::vector<const Part*> couplers;
    double largest = 0;
    double last = 0;
    double when = 0;
    bool RecordFrame() override
    {
        for (const Part* c : couplers)
            if (c && c->atom)
                if (length(c->angularVelocity()) > largest) {
                    largest = length(c->angularVelocity());
                    when = currentModelTime;
                }
        last = currentModelTime;
        return true;
    }
};

struct FoldingCase {
    int loops;
    const char* command;
};

class FoldingChainRun : public RunFixture, public ::testing::WithParamInterface<FoldingCase> {};

// Each run either reaches its end with the couplers translating or ends with the corrector's message, every frame
// before it of the motion: none is a folding reported as a success, or a folded state put out before the end.
// Gear on ten loops at 0.01 s with one split: its step at the flat position of 8.675 s folded, and the start-up
// that took it again met the same folding in its implicit Euler step, whose corrector stalled above its tolerance
// and was taken: the frame of 8.68 s had a coupler turning at 6.0 rad/s, and the run ended there. Park at 0.005 s
// on forty loops folded at 3.21 s with one split (0.71 rad/s) and at 8.585 s with four (1.4 rad/s) and went on
// to the end in the folding, the cranks 2.7 and 5.7 rad off the motion, reported as a success. Now the first two
// end at the folding with the message (no smaller start-up step is left), and the third takes the step again in
// its start-up and reaches the end within the method's lag; the couplers keep their direction to a hundredth of
// a rad/s there (0.012 rad/s left by a start-up step at 8.58 s), against rates of a few rad/s in a folding.
TEST_P(FoldingChainRun, EndsInTheMotionOrWithTheCorrectorsMessage)
{
    const FoldingCase& c = GetParam();
    const std::string text = ChainText(c.loops, c.command);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(Read(text), 0) << Last();
    CouplerSpin spin;
    for (int i = 1; i <= c.loops; ++i) {
        spin.couplers.push_back(dynamic_cast<const Part*>(store->FindByName("coupler" + std::to_string(i))));
        ASSERT_TRUE(spin.couplers.back());
    }
    const std::size_t logged = MessageLog::instance().entries().size();
    const bool ok = RunRecordedWithConditions(spin);
    EXPECT_LT(spin.largest, 0.05) << "at " << spin.when << " s";
    if (ok) {
        EXPECT_NEAR(spin.last, 20, 1e-9);
    } else {
        const auto& entries = MessageLog::instance().entries();
        const auto corrector = std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(logged), entries.end(),
                                            [](const auto& e) { return e.group == 6 && e.code == 26; });
        EXPECT_NE(corrector, entries.end()) << Last() << " at " << spin.last << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, FoldingChainRun,
                         ::testing::Values(FoldingCase{10, "constGear(20 [s], 0.01 [s], 1)"},
                                           FoldingCase{40, "constPARK(20 [s], 0.005 [s], 1)"},
                                           FoldingCase{40, "constPARK(20 [s], 0.005 [s], 4)"}));

}  // namespace
