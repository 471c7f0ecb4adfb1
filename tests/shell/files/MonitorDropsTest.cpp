// Table files dropped on the result monitors of the frame: a monitor open before the drops were installed
// and one opened after both take a ".tbl" into their curves; a table measured otherwise is refused.
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>

#include "FrameFixture.h"

#include <fstream>

#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/files/MonitorDrops.h"
#include "shell/monitors/window/Monitor.h"

namespace fs = std::filesystem;

namespace {

// Drag and drop of the files on the widget, as the window system delivers them; whether the drop was taken.
bool dropFiles(QWidget* target, const std::vector<fs::path>& files)
{
    QList<QUrl> urls;
    for (const auto& f : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A curve (t, t²) in seconds over three points.
std::vector<std::unique_ptr<TableD>> timeCurve()
{
    auto t = std::make_unique<TableD>(2, 0, false);
    std::vector<std::string> names{"t", "y"};
    t->SetColumnNames(&names);
    Unit seconds;
    seconds.exponents[kTime] = 1;
    seconds.quantityCode = kQuantityTime;
    t->SetColumnUnitD(0, seconds);
    t->SetColumnUnitD(1, Unit{});
    t->SetColumnLabel(0, "[s]");
    t->SetColumnLabel(1, "[]");
    for (int i = 0; i < 3; ++i) {
        const double row[2] = {double(i), double(i * i)};
        t->AddRow(row);
    }
    std::vector<std::unique_ptr<TableD>> tables;
    tables.push_back(std::move(t));
    return tables;
}

class MonitorDropsTest : public FrameFixture {
protected:
    void SetUp() override { MakeFrame(); }

    fs::path Write(const char* name, const std::string& text)
    {
        const fs::path file = dir.path() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

TEST_F(MonitorDropsTest, MonitorsOfTheFrameTakeDroppedTables)
{
    vdmon::MonitorWindow* before = vdmon::OpenTablesMonitor(timeCurve(), "до");
    ASSERT_NE(before, nullptr);
    InstallMonitorDrops(frame->mdiClient());
    InstallMonitorDrops(frame->mdiClient());  // a second install adds no second target
    vdmon::MonitorWindow* after = vdmon::OpenTablesMonitor(timeCurve(), "после");
    ASSERT_NE(after, nullptr);
    QApplication::processEvents();

    const fs::path table = Write("кривая x.tbl", "2\nt[s]\tx[m]\t\n0\t1\t\n1\t2\t\n2\t0.5\t\n");
    const fs::path angle = Write("угол.tbl", "2\na[rad]\tx[m]\t\n0\t1\t\n1\t2\t\n");
    for (vdmon::MonitorWindow* window : {before, after}) {
        auto& diagram = *window->Monitor()->diagram;
        ASSERT_EQ(diagram.GetDiagramColumnCount(), 2);
        EXPECT_TRUE(dropFiles(window, {table}));
        ASSERT_EQ(diagram.GetDiagramColumnCount(), 3);
        EXPECT_EQ(diagram.ColumnRowCount(2), 3);
        EXPECT_EQ(*diagram.ValuePtr(2, 1), 2.0);
        EXPECT_EQ(*diagram.ValuePtr(2, 2), 0.5);
        // An argument in radians against one in seconds: (3,57), the monitor unchanged.
        boxes.clear();
        EXPECT_FALSE(dropFiles(window, {angle}));
        EXPECT_EQ(diagram.GetDiagramColumnCount(), 3);
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().find("единицы измерения аргумента"), std::string::npos) << boxes.back();
        // Two files at once are refused at the drag.
        EXPECT_FALSE(dropFiles(window, {table, table}));
        EXPECT_EQ(diagram.GetDiagramColumnCount(), 3);
    }
}

}  // namespace
