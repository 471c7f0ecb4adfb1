// A dynamics command written with fewer positional parameters than its class has: the project file is
// refused with the reader's message "all parameters of the method must be given" (group 0, message 23)
// naming the file, the line and the column; the full form of the same command loads.
#include <gtest/gtest.h>

#include <string>

#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "model/loading/ModelLoading.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

class CommandParameters : public CommandTest {
protected:
    mekvora::test::TempDir dir;
};

// The first message (0, 23) logged since `mark`; null when there is none.
const LogMessage* MissingParametersMessage(std::uint64_t mark)
{
    const auto& entries = MessageLog::instance().entries();
    for (std::size_t i = mark; i < entries.size(); ++i)
        if (entries[i].group == 0 && entries[i].code == 23)
            return &entries[i];
    return nullptr;
}

}  // namespace

TEST_F(CommandParameters, CommandWithoutItsLastPositionalParameterIsRefusedWithItsPlace)
{
    const struct {
        const char* shortForm;  // one positional parameter short
        const char* fullForm;
    } cases[] = {
        {"constRK4(1 [s])", "constRK4(1 [s], 0.01 [s])"},
        {"autoRKF5(1 [s], 0.01 [s], 0.0001 [s], 0.1 [s], 0.001)",
         "autoRKF5(1 [s], 0.01 [s], 0.0001 [s], 0.1 [s], 0.001, 0.001)"},
        {"constGear(1 [s], 0.0002 [s])", "constGear(1 [s], 0.0002 [s], 4)"},
        {"constPARK(1 [s], 0.0002 [s])", "constPARK(1 [s], 0.0002 [s], 4)"},
        {"autoPARK(1 [s], 0.0002 [s], 4, 0.0001 [s], 0.1 [s], 0.001)",
         "autoPARK(1 [s], 0.0002 [s], 4, 0.0001 [s], 0.1 [s], 0.001, 0.001)"},
    };
    const std::string head = "body G = body();\nset ground = G;\n";
    const std::string lead = "command run = ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortForm);
        const std::string path = (dir / "short.mlr").string();
        mekvora::test::writeFile(dir / "short.mlr", head + lead + c.shortForm + ";\n");
        const std::uint64_t mark = MessageLog::instance().entries().size();
        {
            dmsObjectStore fresh;
            EXPECT_FALSE(LoadRootModel(fresh, path, 0, nullptr));
        }
        store->MakeCurrent();
        const LogMessage* message = MissingParametersMessage(mark);
        ASSERT_NE(message, nullptr) << ::testing::PrintToString(Logged());
        ASSERT_EQ(message->args.size(), 3u);
        EXPECT_EQ(message->args[0], path);
        EXPECT_EQ(message->args[1], "3");
        // The place is the command's closing parenthesis, where the missing parameter was due.
        const int close = static_cast<int>(lead.size() + std::string(c.shortForm).size());
        const int column = std::stoi(message->args[2]);
        EXPECT_GE(column, close);
        EXPECT_LE(column, close + 1);

        mekvora::test::writeFile(dir / "full.mlr", head + lead + c.fullForm + ";\n");
        dmsObjectStore full;
        ASSERT_TRUE(LoadRootModel(full, (dir / "full.mlr").string(), 0, nullptr)) << ::testing::PrintToString(Logged());
        auto* run = dynamic_cast<dmsComDynamics*>(full.FindByName("run"));
        ASSERT_NE(run, nullptr);
        EXPECT_TRUE(run->Verify());
        store->MakeCurrent();
    }
}
