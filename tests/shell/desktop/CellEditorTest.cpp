#include <gtest/gtest.h>

#include <cmath>

#include "base/MessageLog.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/desktop/CellEditor.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

using namespace vddesk;

class CellEditorTest : public DesktopFixture {
protected:
    virtual const char* Example() const { return "fourbar-solids.mlr"; }
    void SetUp() override
    {
        Open(Example());
        table = new QTableWidget(1, 10, frame);
        table->resize(1000, 120);
        for (int c = 0; c < 10; ++c) {
            table->setColumnWidth(c, 95);
            table->setItem(0, c, new QTableWidgetItem(c == 2 ? "[m]" : c == 6 ? "[kg]" : "7"));
        }
        table->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        CloseInlineInputForTest();
        delete table;
        DesktopFixture::TearDown();
    }
    static void CloseInlineInputForTest()
    {
        if (QLineEdit* box = InlineInputBox())
            QTest::keyClick(box, Qt::Key_Escape);
        QApplication::processEvents();
    }
    QPoint Cell(int column) const
    {
        return table->viewport()->mapToGlobal(table->visualRect(table->model()->index(0, column)).center());
    }
    int Run(int column) { return RunInlineInput(table, kinds, false, nullptr, -1, Cell(column)); }
    std::string Text(int column) const { return table->item(0, column)->text().toStdString(); }

    QTableWidget* table = nullptr;
    std::vector<int> kinds{CellNone,   CellNumber, CellUnitChange, CellText,     CellDigits,
                           CellSensor, CellUnit,   CellFunction,   CellReadOnly, 9};
};

TEST_F(CellEditorTest, EachColumnKindEditsAndRefusesAsItShould)
{
    struct Case {
        int column;
        const char* typed;
        bool accepted;
        const char* written;  // the cell afterwards
    };
    const Case cases[] = {
        {1, "abc", false, "7"},    {1, "1.5", true, "1.5"},           {1, "", true, ""},      {2, "[s]", false, "[m]"},
        {2, "[mm]", true, "[mm]"}, {3, "any text", true, "any text"}, {4, "12", true, "12"},  {5, "abc", false, "7"},
        {6, "abc", false, "[kg]"}, {6, "[g]", true, "[g]"},           {7, "qq(", false, "7"}, {8, "99", true, "7"},
        {9, "5", false, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("column ") + std::to_string(c.column) + " typed \"" + c.typed + "\"");
        table->item(0, c.column)->setText(c.column == 2 ? "[m]" : c.column == 6 ? "[kg]" : "7");
        ASSERT_EQ(Run(c.column), c.column);
        QLineEdit* box = InlineInputBox();
        ASSERT_NE(box, nullptr);
        if (c.column == 8) {
            EXPECT_TRUE(box->isReadOnly());
        } else {
            box->setText(QString::fromUtf8(c.typed));
        }
        boxes.clear();
        EXPECT_EQ(CommitInlineInput(), c.accepted);
        EXPECT_EQ(Text(c.column), c.written);
        if (!c.accepted && c.column != 9) {
            EXPECT_EQ(boxes.size(), 1u);
        }
        CloseInlineInputForTest();
        EXPECT_EQ(InlineInputBox(), nullptr);
    }
}

TEST_F(CellEditorTest, NoBoxForAColumnOfNoKindAndOnlyOneBoxAtATime)
{
    EXPECT_EQ(Run(0), 0);
    EXPECT_EQ(InlineInputBox(), nullptr);
    EXPECT_EQ(Run(1), 1);
    ASSERT_NE(InlineInputBox(), nullptr);
    EXPECT_EQ(Run(3), -1);
    // Escape leaves the cell as it was.
    InlineInputBox()->setText("123");
    QTest::keyClick(InlineInputBox(), Qt::Key_Escape);
    EXPECT_EQ(Text(1), "7");
    // Enter commits.
    ASSERT_EQ(Run(1), 1);
    InlineInputBox()->setText("2.5");
    QTest::keyClick(InlineInputBox(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(InlineInputBox(), nullptr);
    EXPECT_EQ(Text(1), "2.5");
}

TEST_F(CellEditorTest, SensorAndFunctionCellsHaveTheirButtonAndDigitsTakeOnlyDigits)
{
    ASSERT_EQ(Run(5), 5);
    EXPECT_NE(InlineInputButton(), nullptr);
    CloseInlineInputForTest();
    ASSERT_EQ(Run(4), 4);
    QTest::keyClicks(InlineInputBox(), "1a2");
    EXPECT_EQ(InlineInputBox()->text().toStdString(), "12");
    EXPECT_EQ(InlineInputButton(), nullptr);
}

// The "..." button of a function cell opens the object selection over the model's functions; the chosen one's
// name replaces the box's text, and the box stays open, uncommitted, with the focus.
class CellEditorChoiceTest : public CellEditorTest {
protected:
    const char* Example() const override { return "pendulum.mlr"; }
};

TEST_F(CellEditorChoiceTest, TheButtonOfAFunctionCellPutsTheChosenFunctionIntoTheBox)
{
    std::vector<std::string> offered;
    vdwin::setModalHook([&offered](QDialog& dialog) {
        if (dialog.objectName() != QStringLiteral("SELECT_OBJECT"))
            return int(QDialog::Rejected);
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("c100"));
        if (!tree)
            return int(QDialog::Rejected);
        QTreeWidgetItem* damped = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            offered.push_back((*it)->text(0).toStdString());
            if ((*it)->text(0).startsWith(QStringLiteral("damped")))
                damped = *it;
        }
        if (damped)
            tree->setCurrentItem(damped);
        return dialog.result();
    });
    ASSERT_EQ(Run(7), 7);
    ASSERT_NE(InlineInputButton(), nullptr);
    QTest::mouseClick(InlineInputButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(InlineInputBox(), nullptr);
    EXPECT_TRUE(InlineInputBox()->text().startsWith(QStringLiteral("damped")))
        << InlineInputBox()->text().toStdString() << ::testing::PrintToString(offered);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "torque"), offered.end()) << ::testing::PrintToString(offered);
    // Nothing was committed: the cell keeps its text until the box is finished.
    EXPECT_EQ(Text(7), "7");
    EXPECT_EQ(OutputText().find("пока недоступен"), std::string::npos);
}

TEST_F(CellEditorTest, ParseValueTextReadsValuesOfTheModelLanguage)
{
    struct Case {
        const char* text;
        bool object;
        double si;
    };
    const Case cases[] = {
        {"1.5", true, 1.5}, {"2 [mm]", true, 0.002}, {"3 [km]", true, 3000.0}, {"  4  ", true, 4.0},
        {"", false, 0},     {"   ", false, 0},       {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dmsPassport* object = ParseValueText(typecode::SCALAR, -1, c.text);
        EXPECT_EQ(object != nullptr, c.object);
        if (!object)
            continue;
        auto* variable = dynamic_cast<dmsBaseVariable*>(object->GetTarget());
        ASSERT_NE(variable, nullptr);
        double value = 0;
        ASSERT_TRUE(variable->Value(value));
        EXPECT_NEAR(value, c.si, 1e-12);
        store->DeleteObject(object);
    }
}

}  // namespace
