// The options dialog as laid out on screen: every row of the "Graphs" page keeps the height it needs at the
// dialog's own size, and numbers read as people write them.
#include "plotter/OptionsDialog.h"
#include "tests/support/TempDir.h"
#include "tests/plotter/PlotterTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Makes a record whose bounds the caller chooses. The position is the ordinate's place in the
// display order; the scale type and step stay as AxisOptions sets them.
AxisOptions axisRecord(const char* name, int position, double lower, double upper)
{
    AxisOptions o;
    o.name = QString::fromLatin1(name);
    o.units = QStringLiteral("m");
    o.lowerBound = lower;
    o.upperBound = upper;
    o.subdivisions = 10;
    o.maxMarkWidth = 5;
    o.position = position;
    o.lineStyle = 1;
    o.lineThickness = 1;
    o.visible = true;
    o.logMultiplier = 0.1;
    return o;
}

// Builds the dialog without showing it; a test that measures widgets must show it and let events
// run first. The ordinates' bounds are doubles that print badly at 17 digits, for the test of
// number texts. The caller owns the dialog.
std::unique_ptr<OptionsDialog> openDialog()
{
    plottertest::ensureApplication();
    WindowOptions w;
    w.title = QStringLiteral("Run");
    w.size = QSize(600, 400);
    w.margin = 20;
    std::unique_ptr<OptionsDialog> dialog(OptionsDialog::create(
        nullptr, axisRecord("t", 0, 0.0, 2.0),
        {axisRecord("a", 0, -8.0000000000000007e-05, 0.3), axisRecord("b", 1, 0.1 + 0.2, 1e-7)}, w));
    return dialog;
}

// Widgets of one page row, named for the failure message.
struct Row {
    const char* name;
    QWidget* widget;
};

// Asks for the preferred height as well as the minimum, so a row that is merely usable but
// squeezed fails too. A null widget ends this function only, not the test that called it.
void expectFullHeight(const std::vector<Row>& rows)
{
    for (const Row& r : rows) {
        ASSERT_NE(r.widget, nullptr) << r.name;
        EXPECT_TRUE(r.widget->isVisible()) << r.name;
        EXPECT_GE(r.widget->height(), r.widget->minimumSizeHint().height()) << r.name;
        EXPECT_GE(r.widget->height(), r.widget->sizeHint().height()) << r.name;
    }
}

// Compares the whole text, line breaks included, and returns nullptr if no label has it;
// expectFullHeight then reports the row by its name.
QLabel* labelWithText(QWidget* parent, const QString& text)
{
    for (QLabel* l : parent->findChildren<QLabel*>()) {
        if (l->text() == text)
            return l;
    }
    return nullptr;
}

TEST(OptionsDialogLayout, RowsKeepTheirHeightOnBothKindsOfAxisAndInLogarithmicScale)
{
    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->show();
    QApplication::processEvents();
    auto& a = dialog->axes;
    // -1 is the abscissa, 0 the first ordinate; both are edited through the same widgets.
    for (int axis : {-1, 0}) {
        SCOPED_TRACE(axis);
        dialog->selectAxis(axis);
        // Each pass starts from index 0, the scale without the logarithmic fields, so that it does
        // not depend on what the pass before left selected.
        a.scaleTypeComboBox->setCurrentIndex(0);
        // Qt delivers layout requests as events: heights read before this call could still be
        // those of the previous state.
        QApplication::processEvents();
        expectFullHeight(
            {{"title", a.axisTitleEdit},
             {"lower bound", a.lowerBoundEdit},
             {"subdivisions", a.subdivsNumRadioBtn},
             {"subdivisions field", a.subdivsNumSpinBox},
             {"step", a.stepRadioBtn},
             {"digits label", labelWithText(a.axisGroupBox, QStringLiteral("Number of\ndigits in marks:"))},
             {"digits field", a.maxMarkWidthSpinBox},
             {"scale type", a.scaleTypeComboBox}});
        a.scaleTypeComboBox->setCurrentIndex(1);
        QApplication::processEvents();
        expectFullHeight({{"subdivisions", a.subdivsNumRadioBtn},
                          {"digits field", a.maxMarkWidthSpinBox},
                          {"log base", a.logBaseComboBox},
                          {"log multiplier", a.logMultEdit}});
        // The rows given fixed sizes keep their stated heights.
        EXPECT_EQ(a.logScaleOptionsWdg->height(), 46);
        // Nothing of the group box lies outside it.
        for (QWidget* w : {static_cast<QWidget*>(a.logScaleOptionsWdg), static_cast<QWidget*>(a.maxMarkWidthSpinBox)})
            EXPECT_TRUE(a.axisGroupBox->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
    // The page keeps its stated height.
    EXPECT_EQ(a.page->height(), 501);

    // The picture goes to the folder named by the environment variable, or to the temporary one if
    // it is unset. The named folder must exist already, because saving creates no folders and the
    // assertion below would fail.
    mekvora::test::TempDir dir;
    const char* reviewDir = std::getenv("MEKVORA_REVIEW_DIR");
    const std::filesystem::path folder = reviewDir ? std::filesystem::path(reviewDir) : dir.path();
    const std::string path = (folder / "plotter_options_dialog.png").string();
    ASSERT_TRUE(dialog->grab().save(QString::fromStdString(path)));
    std::printf("options dialog picture: %s\n", path.c_str());
}

// The base and multiplier of a logarithmic scale take room beside the scale type: the dialog widens for them,
// and no label or field of the axis group is squeezed below the width its text needs ("Lower bounc",
// "logarith").
TEST(OptionsDialogLayout, LogarithmicScaleOptionsSqueezeNoTextOfTheAxisGroup)
{
    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->show();
    QApplication::processEvents();
    auto& a = dialog->axes;
    dialog->selectAxis(0);
    a.scaleTypeComboBox->setCurrentIndex(1);
    QApplication::processEvents();
    // Without the logarithmic fields on screen the width checks below would pass without testing
    // anything.
    ASSERT_TRUE(a.logScaleOptionsWdg->isVisible());
    // The size hint is read after the fields appeared, so it includes their room; a dialog still
    // at its old width falls short of it.
    EXPECT_GE(dialog->width(), dialog->sizeHint().width());
    EXPECT_GE(a.axisGroupBox->width(), a.axisGroupBox->minimumSizeHint().width());
    // The search goes through all nested widgets and finds hidden ones too. Those are skipped,
    // since a layout gives hidden widgets no room and their width says nothing.
    for (QLabel* label : a.axisGroupBox->findChildren<QLabel*>())
        if (label->isVisible()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    for (QAbstractButton* button : a.axisGroupBox->findChildren<QAbstractButton*>())
        if (button->isVisible()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    for (QComboBox* box : a.axisGroupBox->findChildren<QComboBox*>())
        if (box->isVisible()) {
            // Combo boxes need only their minimum hint, while labels and buttons must get the full
            // one.
            EXPECT_GE(box->width(), box->minimumSizeHint().width()) << box->objectName().toStdString();
        }
}

TEST(OptionsDialogLayout, NumbersReadAsPeopleWriteThem)
{
    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto& a = dialog->axes;
    dialog->selectAxis(0);
    // The record was given -8.0000000000000007e-05, which is the same double as -8e-05 written
    // with 17 digits; the field shows the shorter spelling.
    EXPECT_EQ(a.lowerBoundEdit->text(), QStringLiteral("-8e-05"));
    EXPECT_EQ(a.upperBoundEdit->text(), QStringLiteral("0.3"));
    EXPECT_EQ(a.logMultEdit->text(), QStringLiteral("0.1"));
    dialog->selectAxis(1);
    // The shortest text that reads back: 0.1 + 0.2 is not 0.3.
    EXPECT_EQ(a.lowerBoundEdit->text(), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(a.upperBoundEdit->text(), QStringLiteral("1e-07"));
    // The text must give back exactly the stored double, so that reading an untouched field cannot
    // shift the bound.
    EXPECT_EQ(a.lowerBoundEdit->text().toDouble(), 0.1 + 0.2);
    // An empty step field stands for the smallest positive double, and the hint must not spell
    // that number out.
    EXPECT_FALSE(a.stepEdit->placeholderText().contains(QStringLiteral("e-308")));
}

}  // namespace
