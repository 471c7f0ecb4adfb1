// Enter confirms and Esc cancels in the dialogs of the journal folder; the string resources they name are
// in the program's resource files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "shell/journal/FontChoice.h"
#include "shell/journal/JournalWindow.h"
#include "shell/journal/TableEditor.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"

using namespace vdjournal;

namespace {

// Sends one key to a widget of a shown dialog and gives back the dialog's result, which the tests
// compare for Enter and Esc across the journal's dialogs. The progress dialog is checked apart,
// because Esc there only raises a flag. The last test looks up string resources by number.
int PressIn(QDialog& dialog, QWidget* target, Qt::Key key)
{
    // Neither Accepted (1) nor Rejected (0), so a key that does nothing cannot pass for either,
    // even when the dialog is used a second time.
    dialog.setResult(-1);
    dialog.show();
    QApplication::processEvents();
    target->setFocus();
    QTest::keyClick(target, key);
    const int result = dialog.result();
    dialog.hide();
    return result;
}

}  // namespace

TEST(DialogKeys, EnterConfirmsAndEscCancels)
{
    startQt();
    {
        ThinStepDialog dialog(2, nullptr);
        EXPECT_EQ(PressIn(dialog, dialog.edit(), Qt::Key_Return), QDialog::Accepted);
        EXPECT_EQ(PressIn(dialog, dialog.edit(), Qt::Key_Escape), QDialog::Rejected);
    }
    {
        NumberFormatRecord record;
        NumberFormatDialog dialog(record, nullptr);
        dialog.widthEdit()->setText(QStringLiteral("12"));
        dialog.precisionEdit()->setText(QStringLiteral("3"));
        EXPECT_EQ(PressIn(dialog, dialog.precisionEdit(), Qt::Key_Return), QDialog::Accepted);
        // Enter has written the typed width into the caller's record.
        EXPECT_EQ(record.width, 12);
        EXPECT_EQ(PressIn(dialog, dialog.widthEdit(), Qt::Key_Escape), QDialog::Rejected);
    }
    {
        std::string face = "DejaVu Sans";
        BindFaceName(face);
        FontChoiceDialog dialog(nullptr, nullptr);
        // If the face is not installed, nothing is selected, and Enter would not confirm; the
        // first family stands in.
        if (dialog.families()->currentIndex() < 0)
            dialog.families()->setCurrentIndex(0);
        EXPECT_EQ(PressIn(dialog, dialog.families(), Qt::Key_Return), QDialog::Accepted);
        EXPECT_EQ(PressIn(dialog, dialog.families(), Qt::Key_Escape), QDialog::Rejected);
        // Ends the binding before the local face name goes away.
        BindFontRecord(nullptr);
    }
    {
        // Esc in the progress dialog asks the removal to stop; the end of the task closes the dialog.
        RemovalProgress progress;
        RemovalProgressDialog dialog(progress, nullptr);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(progress.cancel.load());
        EXPECT_TRUE(dialog.isVisible());
        dialog.OnTaskEnded(false);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(DialogKeys, TheStringsTheDialogsNameAreInTheResources)
{
    startQt();
    vdwin::ResourceLibrary library;
    ASSERT_TRUE(library.Load(MEKVORA_BIN_DIR));
    // The number is added to the message, so a failure tells which string is absent.
    for (int id : {22, 26, 44, 187, 196, 251, 255, 288, 367, 476})
        EXPECT_TRUE(library.String(id).has_value()) << "string " << id;
}
