// The text block editor (lines in place, empty lines vanish) and the remark editor on the four-bar: a changed
// remark reaches the model text and marks the project modified, Cancel and an unchanged text change nothing,
// a double quote keeps the dialog open, internal objects and sub-assemblies open read-only.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/TextDialogs.h"
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTreeWidget>

#include "tests/shell/platform/FrameFixture.h"

using namespace vdjournal;

// Each case starts from a list holding "old", so a dialog that appended to the list or left an old
// entry behind would fail. The dialog edits the caller's list through the pointer it is given, and
// the list has to outlive it. The third case shows that an empty text leaves an empty list, not a
// list with one empty string.
TEST(TextBlock, LinesAreEditedInPlaceAndEmptyLinesVanish)
{
    startQt();
    struct Case {
        QString typed;
        TextLines expected;
    } cases[] = {
        {QStringLiteral("первая\n\nтретья"), {fromUtf8("первая"), fromUtf8("третья")}},
        {QStringLiteral("одна"), {fromUtf8("одна")}},
        {QString(), {}},
        {QStringLiteral("a\r\nb\n"), {"a", "b"}},
    };
    for (const Case& c : cases) {
        TextLines lines = {"old"};
        TextBlockDialog dialog(&lines, nullptr);
        dialog.edit()->setPlainText(c.typed);
        // Clicking the button directly runs its slot at once, without showing the dialog or
        // starting an event loop, so the result and the list can be read on the next lines.
        dialog.findChild<QPushButton*>(QStringLiteral("506"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(lines, c.expected) << c.typed.toStdString();
    }
    // Opening shows every line followed by a line break; Esc leaves the list as it was.
    TextLines three = {"a", "b", "c"};
    TextBlockDialog dialog(&three, nullptr);
    EXPECT_EQ(dialog.edit()->toPlainText(), QStringLiteral("a\nb\nc\n"));
    dialog.edit()->setPlainText(QStringLiteral("x"));
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(three, (TextLines{"a", "b", "c"}));
    // Ctrl+Enter confirms (Enter alone is a line break in the text).
    TextBlockDialog again(&three, nullptr);
    again.show();
    again.edit()->setFocus();
    QTest::keyClick(again.edit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

// Every test starts with its own copy of the four-bar open as the only document. Edit() answers
// the dialogs from a modal hook and leaves what it saw in the fields below for the test to check.
class RemarkTest : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        InstallJournalCommands();
        OpenThroughMenu(ExampleCopy("fourbar.mlr"));
        ASSERT_EQ(shell->DocumentCount(), 1u);
        root = vdManager_5s::Current()->Store()->Root();
        ASSERT_NE(root, nullptr);
        crank = root->FindChild("crank");
        ASSERT_NE(crank, nullptr);
        // Cleared after loading and the lookups, so that a modified flag seen later can only come
        // from the test's own edit.
        vdManager_5s::Current()->ClearModified();
    }
    // Runs the remark editor, typing the text and pressing OK (then Cancel when it stays open).
    int Edit(dmsPassport* object, bool isObject, const QString& text, bool cancel = false)
    {
        // Stays -1 if no remark dialog reaches the hook, which differs from both Accepted (1) and
        // Rejected (0).
        int result = -1;
        // The hook can be entered again while it runs: pressing OK on a refused text raises a
        // message box from inside the click below, and that inner call takes the first branch.
        vdwin::setModalHook([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            if (auto* remark = qobject_cast<RemarkDialog*>(&dialog)) {
                readOnly = remark->edit()->isReadOnly();
                title = remark->windowTitle();
                shownText = remark->edit()->toPlainText();
                // setPlainText() changes even a read-only editor, so the check is needed to behave
                // like a user, who could not type there.
                if (!remark->edit()->isReadOnly())
                    remark->edit()->setPlainText(text);
                remark->findChild<QPushButton*>(cancel ? QStringLiteral("507") : QStringLiteral("506"))->click();
                // A refused OK leaves the dialog without Accepted. Rejecting it here lets
                // RunRemarkDialog return, and the caller sees the refusal as Rejected.
                if (remark->isVisible() || remark->result() != QDialog::Accepted)
                    remark->reject();
                result = remark->result();
            }
            return dialog.result();
        });
        RunRemarkDialog(RemarkTarget{object, isObject});
        return result;
    }
    // Both pointers are borrowed from the current document and are valid only while it stays open;
    // the fixture never deletes them.
    assembly* root = nullptr;
    dmsPassport* crank = nullptr;
    // The hook fills these three before it types anything, so they describe the dialog as it
    // opened.
    bool readOnly = false;
    QString title;
    QString shownText;
};

TEST_F(RemarkTest, AChangedRemarkIsWrittenIntoTheModelText)
{
    EXPECT_EQ(Edit(crank, true, QStringLiteral("кривошип")), QDialog::Accepted);
    EXPECT_FALSE(readOnly);
    EXPECT_TRUE(title.endsWith(QStringLiteral(" crank"))) << title.toStdString();
    // The model keeps remarks in the code page while the dialog works in Unicode, hence the
    // conversion of the expected text.
    EXPECT_EQ(crank->Caption(), fromUtf8("кривошип"));
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    // The writer puts the remark in double quotes straight after the object's name, so the search
    // string pins the name, the quoting and the encoding together.
    EXPECT_NE(text.find("crank \"" + fromUtf8("кривошип") + "\""), std::string::npos) << text;
}

TEST_F(RemarkTest, CancelAndAnUnchangedTextChangeNothing)
{
    const std::string before = crank->Caption();
    Edit(crank, true, QStringLiteral("другое"), true);
    EXPECT_EQ(crank->Caption(), before);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    // The same text confirmed: not modified, nothing posted.
    const std::size_t posted = shell->PostedCount();
    // The stored remark is converted from the code page before it is typed back; without that, a
    // remark with Russian letters would count as a changed text.
    Edit(crank, true, QString::fromStdString(toUtf8(before)));
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    EXPECT_EQ(shell->PostedCount(), posted);
}

TEST_F(RemarkTest, ADoubleQuoteKeepsTheDialogOpenAndStoresNothing)
{
    // OK is pressed, not Cancel: Rejected comes from Edit() closing the dialog that the message
    // had left open.
    EXPECT_EQ(Edit(crank, true, QStringLiteral("a \"quoted\" remark")), QDialog::Rejected);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(crank->Caption().find('"'), std::string::npos);
}

TEST_F(RemarkTest, TheRootAssemblysRemarkThroughCommand1414)
{
    // The dialog is accepted directly here, and the start of the shown text proves that the
    // command opened the root's remark and not another object's.
    vdwin::setModalHook([](QDialog& dialog) {
        if (auto* remark = qobject_cast<RemarkDialog*>(&dialog)) {
            EXPECT_TRUE(remark->edit()->toPlainText().startsWith(QStringLiteral("A four-bar linkage")));
            remark->edit()->setPlainText(QStringLiteral("A four-bar"));
            remark->accept();
        }
        return dialog.result();
    });
    frame->action(1414)->trigger();
    EXPECT_EQ(root->remark, "A four-bar");
}

TEST_F(RemarkTest, InternalObjectsOpenReadOnly)
{
    // The mark is set on the loaded object itself, so it is taken off again at the end, before the
    // document is closed.
    crank->MarkInternal();
    Edit(crank, true, QStringLiteral("x"));
    EXPECT_TRUE(readOnly);
    EXPECT_NE(crank->Caption(), "x");
    crank->ClearInternal();
}
