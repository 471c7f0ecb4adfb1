// The older widgets' object table and its cells on a model read from text: the "..." button's size, references
// resolved or made, units checked, invalid cells red and brought forward, row deletion by column 0.
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "PrePostUI/dlgs/legacy/ObjectTable.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ObjectTableTest : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        ASSERT_EQ(Read("scalar len = 2 [m];\nscalar t = 3 [s];\n"), 0);
        InstallNativeCallbacks();
    }
    static bool Red(QTableWidgetItem* cell) { return cell->background().color() == QColor(255, 0, 0); }
};

TEST_F(ObjectTableTest, TheSelectButtonTakesATenthOfTheCellAtLeast20Pixels)
{
    const std::pair<int, int> cases[] = {{150, 20}, {300, 30}, {100, 20}};
    for (const auto& [width, button] : cases) {
        dmsTableQt table(2, nullptr);
        table.horizontalHeader()->setStretchLastSection(false);
        table.resize(800, 300);
        table.show();
        table.setColumnWidth(0, width);
        table.editable = {true, true};
        auto* ref = new dmsListItemQt(dmsListItem::Variable);
        auto* unit = new dmsListItemQt(dmsListItem::UnitText);
        table.AddRow({ref, unit});
        table.myItemActivated(ref);
        ASSERT_NE(table.selectButton(), nullptr);
        EXPECT_EQ(table.selectButton()->width(), button) << width;
        EXPECT_EQ(table.selectButton()->height(), table.visualItemRect(ref).height());
        // A unit cell gets no button.
        table.myItemActivated(unit);
        EXPECT_EQ(table.selectButton(), nullptr);
    }
}

TEST_F(ObjectTableTest, ReferencesUnitsAndInvalidCells)
{
    QTabWidget tabs;
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs.addTab(first, QStringLiteral("a"));
    tabs.addTab(second, QStringLiteral("b"));
    auto* table = new dmsTableQt(2, second);
    table->editable = {true, true};
    tabs.show();
    ASSERT_EQ(tabs.currentIndex(), 0);

    auto* ref = new dmsListItemQt(dmsListItem::Variable);
    auto* unit = new dmsListItemQt(dmsListItem::UnitText);
    ref->linked.push_back(unit);
    table->AddRow({ref, unit});
    // A name of the model: the cell refers to it, the linked unit cell takes its unit.
    ref->setText(QStringLiteral("len"));
    EXPECT_EQ(ref->object, store->FindByName("len"));
    EXPECT_EQ(ref->dmsListItem::text, "len");
    EXPECT_FALSE(unit->flag);
    ASSERT_TRUE(unit->unit);
    EXPECT_EQ(unit->unit->exponents[kLength], 1);
    // The unit must now agree with it.
    unit->setText(QStringLiteral("[ mm ]"));
    EXPECT_FALSE(Red(unit));
    unit->setText(QStringLiteral("[ s ]"));
    EXPECT_TRUE(Red(unit));
    // A red cell on a hidden tab brings the tab forward.
    EXPECT_EQ(tabs.currentIndex(), 1);

    // A value text makes a new scalar; a text that names nothing and reads as nothing leaves no object, red.
    ref->setText(QStringLiteral("0.5 [s]"));
    ASSERT_NE(ref->object, nullptr);
    EXPECT_FALSE(Red(ref));
    ref->setText(QStringLiteral("nosuch"));
    EXPECT_EQ(ref->object, nullptr);
    EXPECT_TRUE(Red(ref));
    ref->setText(QString());
    EXPECT_EQ(ref->object, nullptr);

    // Only cells of column 0 delete their rows.
    auto* name = new dmsListItemQt(dmsListItem::OutputName);
    table->AddRow({name, new dmsListItemQt(dmsListItem::Value)});
    ASSERT_EQ(table->RowCount(), 2);
    table->clearSelection();
    table->item(1, 1)->setSelected(true);
    table->DeleteSelectedRows();
    EXPECT_EQ(table->RowCount(), 2);
    table->item(1, 0)->setSelected(true);
    table->DeleteSelectedRows();
    EXPECT_EQ(table->RowCount(), 1);
    std::vector<dmsListItem*> all;
    table->GetAllItems(all);
    EXPECT_EQ(all, (std::vector<dmsListItem*>{ref, unit}));
    table->DeleteAllRows();
    EXPECT_EQ(table->RowCount(), 0);
}

TEST_F(ObjectTableTest, ACellOfAColumnNotEditableCannotBeEdited)
{
    dmsTableQt table(2, nullptr);
    table.editable = {false, true};
    auto* a = new dmsListItemQt(dmsListItem::ParameterName);
    auto* b = new dmsListItemQt(dmsListItem::Value);
    table.AddRow({a, b});
    EXPECT_FALSE(a->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(b->flags() & Qt::ItemIsEditable);
}

}  // namespace
