// The units typed into any unit list are remembered once and offered by every list: the reference book's unit
// filter and a dialog's unit selector list a unit typed in either of them as one entry. The object editor's
// unit choice shows and reads values in the unit chosen.
#include <gtest/gtest.h>

#include <string>

#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/platform/QtBridge.h"
#include "shell/desktop/UnitSelector.h"
#include "shell/tree/ReferenceBook.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

using namespace vddesk;

// How many entries of the list stand for the unit, whatever blanks surround their text.
int EntriesOf(const QComboBox* list, const Unit& unit)
{
    int n = 0;
    for (int i = vdtree::kUnitListFixedEntries; i < list->count(); ++i) {
        Unit listed;
        n += parseUnit(listed, list->itemText(i).toStdString()) && listed.sameDimension(unit) &&
             listed.factor == unit.factor;
    }
    return n;
}

class SharedUnitList : public DesktopFixture {
protected:
    void SetUp() override
    {
        VisualSettings& settings = VisualSettings::instance();
        shown_ = settings.refbook_show;
        docked_ = settings.refbook_docked;
        settings.refbook_show = true;
        settings.refbook_docked = true;
        Open();
        ClearUnitTextHistory();
        // The unit entry dialog is answered with the unit text through its own OK button.
        vdwin::setModalHook([this](QDialog& dialog) {
            if (dialog.objectName() != QStringLiteral("SELECT_UNITS"))
                return int(QDialog::Rejected);
            ++entries_;
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("c100"))->setPlainText(QString::fromUtf8(typed_));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("c1")), Qt::LeftButton);
            return dialog.result();
        });
    }
    void TearDown() override
    {
        vdtree::ReferenceBook::instance().Close();
        ClearUnitTextHistory();
        DesktopFixture::TearDown();
        VisualSettings::instance().refbook_show = shown_;
        VisualSettings::instance().refbook_docked = docked_;
    }
    QComboBox* BookList()
    {
        vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
        if (!book.selector() && !book.Open())
            return nullptr;
        vdtree::Selector* selector = book.selector();
        selector->SelectObjectType(typecode::SCALAR, -1);
        if (!selector->unitFilterOn())
            selector->button(307)->click();
        return selector->unitList();
    }

    std::string typed_;
    int entries_ = 0;
    bool shown_ = false;
    bool docked_ = false;
};

TEST_F(SharedUnitList, AUnitTypedInOneListIsListedOnceInEvery)
{
    Unit area;
    ASSERT_TRUE(parseUnit(area, "[m2]"));
    std::string printed;
    formatUnit(area, printed);
    ASSERT_EQ(printed, " [m2]");  // a composed unit prints with a leading blank

    // Typed first in a dialog's unit list, then in the book's; and the other way round.
    for (const bool dialogFirst : {true, false}) {
        SCOPED_TRACE(dialogFirst ? "dialog first" : "book first");
        ClearUnitTextHistory();
        vdtree::ReferenceBook::instance().Close();
        typed_ = "[m2]";
        entries_ = 0;

        QDialog dialog;
        auto* toggle = new QCheckBox(&dialog);
        auto* combo = new QComboBox(&dialog);
        UnitSelector selector(toggle, combo);
        auto typeInDialog = [&] {
            combo->setCurrentIndex(0);
            selector.ApplySelection();
        };
        auto typeInBook = [&] {
            QComboBox* list = BookList();
            ASSERT_NE(list, nullptr);
            emit list->activated(0);
        };
        if (dialogFirst) {
            typeInDialog();
            typeInBook();
        } else {
            typeInBook();
            typeInDialog();
        }
        ASSERT_EQ(entries_, 2) << OutputText();
        EXPECT_EQ(UnitTextHistory().size(), 1u);
        ASSERT_NE(BookList(), nullptr);
        EXPECT_EQ(EntriesOf(BookList(), area), 1);
        selector.RefreshList();
        EXPECT_EQ(EntriesOf(combo, area), 1);
        // The two lists show the unit as one text.
        EXPECT_EQ(combo->currentText(), BookList()->currentText());

        // Lists made later offer it once too.
        QComboBox later;
        UnitSelector laterSelector(nullptr, &later);
        EXPECT_EQ(EntriesOf(&later, area), 1);
        vdtree::ReferenceBook::instance().Close();
        EXPECT_EQ(EntriesOf(BookList(), area), 1);
    }
}

// A text typed over the book's list is kept there as typed ("[m2]", without the blank the printed text has); the
// same unit entered afterwards is found there, not listed a second time.
TEST_F(SharedUnitList, AUnitTypedOverTheBookListIsFoundWhenEnteredLater)
{
    Unit area;
    ASSERT_TRUE(parseUnit(area, "[m2]"));
    QComboBox* list = BookList();
    ASSERT_NE(list, nullptr);
    list->lineEdit()->clear();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("[m2]"));
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(EntriesOf(list, area), 1);
    typed_ = "[m2]";
    emit list->activated(0);
    ASSERT_EQ(entries_, 1) << OutputText();
    EXPECT_EQ(EntriesOf(list, area), 1);
    Unit shown;
    ASSERT_TRUE(parseUnit(shown, list->currentText().toStdString()));
    EXPECT_TRUE(shown.sameDimension(area));
}

// The object editor's unit switch and list: a point's coordinate of 0.25 m is shown as 250 in millimetres typed
// in the unit entry dialog; a number typed then is read in millimetres and reaches the point in metres; the next
// coordinate, a length too, is shown in millimetres as well; the unit typed is offered in the book's list.
TEST_F(SharedUnitList, TheObjectEditorShowsAndReadsValuesInTheChosenUnit)
{
    dmsPassport* point = Object("crankCentre");
    ASSERT_NE(point, nullptr);
    vddesk::EditInDesktop(point);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    TypeValue("0.25 [m]");
    Key(Qt::Key_Tab);
    Desk()->SelectParameter(0);
    ASSERT_EQ(Value().rfind("0.25", 0), 0u) << Value();
    QCheckBox* toggle = Desk()->unitSwitch();
    QComboBox* list = Desk()->unitList();
    ASSERT_TRUE(toggle->isVisibleTo(Desk()));
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(list->itemText(1), QStringLiteral(" [ ]"));
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(4, toggle->height() / 2));
    ASSERT_TRUE(toggle->isChecked());
    ASSERT_TRUE(list->isEnabled());
    // The first entry opens the unit entry dialog.
    typed_ = "[mm]";
    list->setCurrentIndex(0);
    emit list->activated(0);
    ASSERT_EQ(entries_, 1) << OutputText();
    EXPECT_DOUBLE_EQ(Desk()->unitSelector().unit().factor, 0.001);
    EXPECT_EQ(Value(), "250 [mm]");
    EXPECT_EQ(Desk()->unitLabel()->text(), QStringLiteral("[mm]"));

    TypeValue("500");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Desk()->CurrentParameter(), 1) << OutputText();
    EXPECT_EQ(Value(), "200 [mm]");  // y = 0.2 m
    // Switched off, the value is shown in the parameter's own unit again.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(4, toggle->height() / 2));
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(Value().rfind("0.2", 0), 0u) << Value();
    EXPECT_EQ(Value().find("mm"), std::string::npos) << Value();
    Key(Qt::Key_Return);
    ASSERT_EQ(Desk(), nullptr) << OutputText();
    auto* x = dynamic_cast<dmsBaseVariable*>(point->GetParamRaw(0)->GetTarget());
    ASSERT_NE(x, nullptr);
    double si = 0;
    ASSERT_TRUE(x->Value(si));
    EXPECT_DOUBLE_EQ(si, 0.5);

    // The book's list offers the text the editor's list shows for the unit, once.
    ASSERT_EQ(UnitTextHistory().size(), 1u);
    const QString shown = QString::fromStdString(UnitTextHistory().front());
    QComboBox* book = BookList();
    ASSERT_NE(book, nullptr);
    int found = 0;
    for (int i = vdtree::kUnitListFixedEntries; i < book->count(); ++i)
        found += book->itemText(i).trimmed() == shown.trimmed();
    EXPECT_EQ(found, 1);
}

// The unit choice of the object editor at common screen sizes: the window fits the screen and the switch and the
// list lie inside it, shown and usable.
TEST_F(SharedUnitList, TheObjectEditorsUnitChoiceFitsCommonScreens)
{
    vddesk::EditInDesktop(Object("crankCentre"));
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    QWidget* main = vd::window::frameWidget();
    ASSERT_NE(main, nullptr);
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        main->resize(size);
        main->show();
        Desk()->show();
        QApplication::processEvents();
        EXPECT_LE(Desk()->frameGeometry().width(), size.width());
        for (QWidget* control : {static_cast<QWidget*>(Desk()->unitSwitch()), static_cast<QWidget*>(Desk()->unitList()),
                                 static_cast<QWidget*>(Desk()->valueEdit())}) {
            EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
            EXPECT_TRUE(Desk()->rect().contains(QRect(control->mapTo(Desk(), QPoint(0, 0)), control->size())))
                << control->objectName().toStdString();
            EXPECT_GT(control->width(), 10) << control->objectName().toStdString();
        }
        main->grab().save(dir + QString("/object-editor-frame-%1x%2.png").arg(size.width()).arg(size.height()));
        Desk()->grab().save(dir + QString("/object-editor-units-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

}  // namespace
