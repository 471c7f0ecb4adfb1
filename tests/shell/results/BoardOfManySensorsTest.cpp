// A board of many sensors finds each of its names as the model's own look-up does (one step, dotted, with an
// index, or nothing) and shows each row's own value: the board finds its names through one index of the root
// model's children and its rows their entries through one map, where it looked through the model once a name
// and through the entries once a row.
#include "tests/shell/platform/FrameFixture.h"

#include <QTableWidget>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsSensor.h"
#include "shell/results/Board.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"

namespace {

constexpr int kSensors = 200;

class BoardOfManySensors : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdresults::InstallResultCommands();
        const auto copy = dir.path() / "pendulum-many.mlr";
        std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream more(copy, std::ios::app);
        for (int i = 0; i < kSensors; ++i)
            more << "sensor s" << i << " = " << i << " [N];\n";
        more.close();
        OpenThroughMenu(fromUtf8(copy.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        frame->action(1201)->trigger();
    }
};

TEST_F(BoardOfManySensors, EachNameFindsWhatTheModelsLookUpFinds)
{
    std::vector<std::string> names{"hinge.gamma", "angle", "missing", "missing.gamma", "hinge.missing", "", "weight"};
    for (int i = kSensors - 1; i >= 0; --i)
        names.push_back("s" + std::to_string(i));
    names.push_back("angle");  // twice: the second entry shows a row too
    vdboard::BoardWindow* window = vdboard::OpenObjectsBoard(names, "Табло");
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    vdboard::board& b = window->Board();
    ASSERT_NE(b.listView, nullptr);

    // The rows: the names the root model's FindChild finds a sensor for, in the board's order.
    dmsPassport* root = dmsObjectStore::Current()->Root();
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        dmsPassport* object = name.empty() ? nullptr : root->FindChild(name);
        if (object && dynamic_cast<dmsSensor*>(object->GetTarget()))
            expected.push_back(name);
    }
    ASSERT_EQ(expected.size(), std::size_t(kSensors + 4));
    std::vector<std::string> shown;
    for (int row = 0; row < b.listView->rowCount(); ++row)
        shown.push_back(fromUtf8(b.listView->item(row, 0)->text().toStdString()));
    EXPECT_EQ(shown, expected);
    for (std::size_t i = 0; i < names.size(); ++i) {
        dmsPassport* object = names[i].empty() ? nullptr : root->FindChild(names[i]);
        EXPECT_EQ(static_cast<dmsPassport*>(b.sensors[i]), object ? object->GetTarget() : nullptr) << names[i];
    }

    // Each row of the constant sensors shows its own value, i N, after a refresh as when the board opened.
    for (const bool refreshed : {false, true}) {
        SCOPED_TRACE(refreshed);
        if (refreshed)
            vdboard::RefreshBoardValues(b);
        for (int row = 0; row < b.listView->rowCount(); ++row) {
            const std::string name = shown[static_cast<std::size_t>(row)];
            if (name.size() < 2 || name[0] != 's' || !std::isdigit(static_cast<unsigned char>(name[1])))
                continue;
            const double value = std::stod(name.substr(1));
            EXPECT_EQ(b.listView->item(row, 1)->text().toStdString(),
                      vdboard::FormatBoardValue(vdboard::ValueFormat{}, value))
                << name;
        }
    }
    window->CloseBoard();
}

}  // namespace
