/*
 * Drives the options dialog through its widgets, without showing it, and checks what each edit
 * leaves in abscissaOptions, ordinateOptions and windowOptions. One set of axis widgets serves all
 * axes, so selectAxis decides which record an edit reaches: -1 is the abscissa, other numbers
 * index ordinateOptions. Fields with bad input are counted in invalidFieldCount, and OK stays
 * disabled until the count is back to zero. Unit changes also pass through the host hooks, which
 * outlive the dialog and have to be reset by the test that sets them.
 */
#include "plotter/Callbacks.h"
#include "plotter/OptionsDialog.h"
#include "tests/plotter/PlotterTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// All axes start with the bounds 0 and 2, so a changed bound is easy to trace. Empty units make an
// axis without units.
AxisOptions axisRecord(const char* name, const char* units, int position)
{
    AxisOptions o;
    o.name = QString::fromLatin1(name);
    o.units = QString::fromLatin1(units);
    o.lowerBound = 0.0;
    o.upperBound = 2.0;
    o.subdivisions = 10;
    o.maxMarkWidth = 5;
    o.position = position;
    o.lineStyle = 1;
    o.lineThickness = 1;
    o.visible = true;
    return o;
}

struct DialogFixture : testing::Test {
    void SetUp() override
    {
        plottertest::ensureApplication();
        WindowOptions w;
        w.title = QStringLiteral("Run");
        w.size = QSize(600, 400);
        w.margin = 20;
        dialog.reset(OptionsDialog::create(nullptr, axisRecord("t", "s", 0),
                                           {axisRecord("a", "m", 0), axisRecord("b", "m", 1), axisRecord("c", "", 2)},
                                           w));
        ASSERT_TRUE(dialog);
    }
    // Types text as a user would: setText alone does not emit textEdited in Qt, so the signal is
    // sent by hand. Without it the dialog would not notice the edit.
    void edit(QLineEdit* field, const QString& text)
    {
        field->setText(text);
        emit field->textEdited(text);
    }
    bool okEnabled() const { return dialog->buttonBox->button(QDialogButtonBox::Ok)->isEnabled(); }

    std::unique_ptr<OptionsDialog> dialog;
};

TEST_F(DialogFixture, OpensOnTheAbscissa)
{
    EXPECT_EQ(dialog->editedAxis(), -1);
    EXPECT_EQ(dialog->axes.axisTitleEdit->text(), QStringLiteral("t"));
    EXPECT_EQ(dialog->axes.lowerBoundEdit->text(), QStringLiteral("0"));
    // The abscissa has no place in the order of ordinates, so there is nothing to move.
    EXPECT_FALSE(dialog->axes.moveUpBtn->isEnabled());
    dialog->selectAxis(2);
    EXPECT_EQ(dialog->editedAxis(), 2);
    EXPECT_FALSE(dialog->axes.unitsEdit->isEnabled());  // an axis without units
    EXPECT_TRUE(dialog->axes.moveUpBtn->isEnabled());
}

TEST_F(DialogFixture, NumberFieldsLockTheDialogUntilCorrected)
{
    struct Case {
        const char* text;
        bool valid;
        double stored;
    };
    // The order of the cases matters, as they edit one field in turn. Empty text stores the
    // default 0, then "1e" is refused and must leave that 0 in the record.
    const Case cases[] = {{"", true, 0.0}, {"1e", false, 0.0}, {"1e3", true, 1000.0}, {"-2.5", true, -2.5}};
    for (const Case& c : cases) {
        edit(dialog->axes.lowerBoundEdit, QString::fromLatin1(c.text));
        EXPECT_EQ(okEnabled(), c.valid) << c.text;
        EXPECT_EQ(dialog->abscissaOptions.lowerBound, c.stored) << c.text;
    }
    edit(dialog->axes.upperBoundEdit, QString());
    // An empty upper bound means 1, where an empty lower bound means 0.
    EXPECT_EQ(dialog->abscissaOptions.upperBound, 1.0);

    edit(dialog->axes.lowerBoundEdit, QStringLiteral("x"));
    edit(dialog->axes.upperBoundEdit, QStringLiteral("y"));
    EXPECT_EQ(dialog->invalidFieldCount, 2);
    EXPECT_EQ(dialog->axes.lowerBoundEdit->toolTip(), QStringLiteral("The string does not represent a number"));
    // The list is locked as well, so no other axis can be picked while a field of this one is
    // wrong.
    EXPECT_FALSE(dialog->axes.ordinatesList->item(0)->flags() & Qt::ItemIsEnabled);
    edit(dialog->axes.lowerBoundEdit, QStringLiteral("1"));
    // One of the two bad fields is corrected, the other still holds OK back.
    EXPECT_FALSE(okEnabled());
    edit(dialog->axes.upperBoundEdit, QStringLiteral("5"));
    EXPECT_TRUE(okEnabled());
    EXPECT_EQ(dialog->invalidFieldCount, 0);
    EXPECT_TRUE(dialog->axes.ordinatesList->item(0)->flags() & Qt::ItemIsEnabled);
}

TEST_F(DialogFixture, StepMustBePositive)
{
    dialog->axes.stepRadioBtn->setChecked(true);
    // Zero is a number but no usable step, hence a different message from that of the bounds.
    edit(dialog->axes.stepEdit, QStringLiteral("0"));
    EXPECT_EQ(dialog->axes.stepEdit->toolTip(), QStringLiteral("The string does not represent positive real number"));
    EXPECT_FALSE(okEnabled());
    edit(dialog->axes.stepEdit, QString());  // the placeholder: the smallest positive double
    EXPECT_TRUE(okEnabled());
    EXPECT_GT(dialog->abscissaOptions.step, 0.0);
}

TEST_F(DialogFixture, SubdivisionsAreCommonToAllOrdinates)
{
    // A spin box signals a changed value by itself, so no signal has to be sent by hand here.
    dialog->axes.subdivsNumSpinBox->setValue(4);
    EXPECT_EQ(dialog->abscissaOptions.subdivisions, 4);
    EXPECT_EQ(dialog->ordinateOptions[0].subdivisions, 10);
    dialog->selectAxis(1);
    dialog->axes.subdivsNumSpinBox->setValue(7);
    for (const AxisOptions& o : dialog->ordinateOptions)
        EXPECT_EQ(o.subdivisions, 7);
    // Sharing stops at the ordinates: the 7 set on one of them reaches all three, while the
    // abscissa keeps its 4.
    EXPECT_EQ(dialog->abscissaOptions.subdivisions, 4);
}

TEST_F(DialogFixture, LogarithmicScaleShowsItsFieldsAndDisablesTheStep)
{
    dialog->axes.scaleTypeComboBox->setCurrentIndex(1);
    // isHidden is asked because the dialog itself is not shown: isVisible would be false for any
    // of its widgets.
    EXPECT_FALSE(dialog->axes.logScaleOptionsWdg->isHidden());
    // With the step disabled, the number of subdivisions is the choice left, so it must be the one
    // selected.
    EXPECT_TRUE(dialog->axes.subdivsNumRadioBtn->isChecked());
    EXPECT_FALSE(dialog->axes.stepRadioBtn->isEnabled());
    EXPECT_EQ(dialog->abscissaOptions.scaleType, 1);
    dialog->axes.scaleTypeComboBox->setCurrentIndex(0);
    EXPECT_TRUE(dialog->axes.logScaleOptionsWdg->isHidden());
    EXPECT_TRUE(dialog->axes.stepRadioBtn->isEnabled());
}

TEST_F(DialogFixture, LastVisibleOrdinateStaysVisible)
{
    dialog->visibilityBoxes[0]->setChecked(false);
    dialog->visibilityBoxes[1]->setChecked(false);
    EXPECT_FALSE(dialog->ordinateOptions[1].visible);
    // The third box is the last one still checked; clearing it is undone at once, in the box and
    // in the record.
    dialog->visibilityBoxes[2]->setChecked(false);
    EXPECT_TRUE(dialog->visibilityBoxes[2]->isChecked());
    EXPECT_TRUE(dialog->ordinateOptions[2].visible);
    EXPECT_EQ(dialog->visibilityBoxes[2]->toolTip(), QStringLiteral("Visible"));
}

TEST_F(DialogFixture, MovingOrdinatesIsCyclic)
{
    dialog->selectAxis(2);  // last row
    dialog->axes.moveDownBtn->click();
    // rowToOrdinate goes from row to ordinate, and position is its inverse. Moving the last row
    // down wraps it to the top and shifts the others by one: {0, 1, 2} becomes {2, 0, 1}.
    EXPECT_EQ(dialog->rowToOrdinate, (QList<int>{2, 0, 1}));
    EXPECT_EQ(dialog->ordinateOptions[2].position, 0);
    EXPECT_EQ(dialog->ordinateOptions[0].position, 1);
    // The selection follows the ordinate, not the row, so repeated clicks keep moving the same
    // one.
    EXPECT_EQ(dialog->editedAxis(), 2);
    dialog->axes.moveDownBtn->click();
    EXPECT_EQ(dialog->rowToOrdinate, (QList<int>{0, 2, 1}));
    dialog->axes.moveUpBtn->click();
    dialog->axes.moveUpBtn->click();
    // The first click up gives {2, 0, 1}, the second wraps ordinate 2 from the top to the last
    // row.
    EXPECT_EQ(dialog->rowToOrdinate, (QList<int>{0, 1, 2}));
    EXPECT_EQ(dialog->ordinateOptions[2].position, 2);
}

TEST_F(DialogFixture, UnitsChangeConvertsTheBounds)
{
    plottertest::UnitHooks hooks;
    vdPlotter::Callbacks::setIsCorrectUnitsFuncPtr(
        [](const std::string&, const std::string& units, std::string& message) {
            if (units == "parsec")
                message = "unknown units";
            return units != "parsec";
        });
    dialog->selectAxis(0);
    // The spaces around the units are dropped before they are checked and stored. As setText does
    // not emit editingFinished, the next line does.
    dialog->axes.unitsEdit->setText(QStringLiteral(" mm "));
    emit dialog->axes.unitsEdit->editingFinished();
    EXPECT_EQ(dialog->ordinateOptions[0].units, QStringLiteral("mm"));
    EXPECT_DOUBLE_EQ(dialog->ordinateOptions[0].upperBound, 2000.0);
    EXPECT_EQ(dialog->axes.upperBoundEdit->text(), QStringLiteral("2000"));

    dialog->axes.unitsEdit->setText(QStringLiteral("parsec"));
    emit dialog->axes.unitsEdit->editingFinished();
    EXPECT_EQ(dialog->axes.unitsEdit->toolTip(), QStringLiteral("unknown units"));
    EXPECT_FALSE(okEnabled());
    // Refused units stay in the field with the host's message, but the record keeps the last good
    // ones.
    EXPECT_EQ(dialog->ordinateOptions[0].units, QStringLiteral("mm"));

    // Units the host accepts but cannot convert to: units and bounds stay as they were.
    dialog->axes.unitsEdit->setText(QStringLiteral("kg"));
    emit dialog->axes.unitsEdit->editingFinished();
    EXPECT_EQ(dialog->ordinateOptions[0].units, QStringLiteral("mm"));
    EXPECT_DOUBLE_EQ(dialog->ordinateOptions[0].upperBound, 2000.0);
    EXPECT_FALSE(okEnabled());

    dialog->axes.unitsEdit->setText(QStringLiteral("m"));
    emit dialog->axes.unitsEdit->editingFinished();
    EXPECT_TRUE(okEnabled());
    // The conversion starts from the units in the record, mm, and not from the refused text in the
    // field: 2000 mm become 2 m.
    EXPECT_DOUBLE_EQ(dialog->ordinateOptions[0].upperBound, 2.0);
    vdPlotter::Callbacks::setIsCorrectUnitsFuncPtr(nullptr);
}

TEST_F(DialogFixture, UnitsWithoutAHostCheckAreRefused)
{
    dialog->selectAxis(0);
    dialog->axes.unitsEdit->setText(QStringLiteral("mm"));
    emit dialog->axes.unitsEdit->editingFinished();
    // With no hook set the check answers false, so even sound units are refused.
    EXPECT_EQ(dialog->axes.unitsEdit->toolTip(), QStringLiteral("Test function is unavailable"));
    EXPECT_EQ(dialog->ordinateOptions[0].units, QStringLiteral("m"));
}

TEST_F(DialogFixture, WindowPageEditsItsRecord)
{
    auto& w = dialog->window;
    // The margin may take up to half of the shorter side: 400 / 2 = 200 here, 50 / 2 = 25 after
    // the next two edits.
    EXPECT_EQ(w.marginSpinBox->maximum(), 200);
    w.heightSpinBox->setValue(50);
    w.widthSpinBox->setValue(100);
    EXPECT_EQ(w.marginSpinBox->maximum(), 25);
    EXPECT_EQ(dialog->windowOptions.margin, 20);
    w.widthSpinBox->setValue(30);
    // At a width of 30 the limit is 15, below the margin of 20: the spin box is cut to its new
    // maximum and the record follows.
    EXPECT_EQ(w.marginSpinBox->value(), 15);
    EXPECT_EQ(dialog->windowOptions.margin, 15);

    w.fixTitlesFontSizeChBox->setChecked(true);
    // The box and the record have opposite senses: checked means a fixed size, so automatic sizing
    // goes off and page 1 of the font chooser comes up.
    EXPECT_FALSE(dialog->windowOptions.titlesFontAutoSize);
    EXPECT_EQ(w.titlesFontChooserStack->currentIndex(), 1);
    w.fixTitlesFontSizeChBox->setChecked(false);
    EXPECT_EQ(w.titlesFontChooserStack->currentIndex(), 0);

    w.showScrollbarsChBox->setChecked(false);
    // How the scroll bars behave can be chosen only while they are shown.
    EXPECT_FALSE(w.scrollBehavComboBox->isEnabled());
    EXPECT_FALSE(dialog->windowOptions.showScrollbars);
}

}  // namespace
