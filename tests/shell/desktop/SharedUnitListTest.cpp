// The units typed into any unit list are remembered once and offered by every list: the reference book's unit
// filter and a dialog's unit selector list a unit typed in either of them as one entry.
#include <gtest/gtest.h>

#include <string>

#include "base/Unit.h"
#include "base/VisualSettings.h"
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

}  // namespace
