// The frame's own dialogs in the real frame (offscreen): About (1608) with its page of the free libraries, the
// print set-up (1409) and the print dialog on the process-wide printer record, and the dialogs run by template
// name.
#include "tests/shell/platform/FrameFixture.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include <cerrno>
#include <cstring>

#include "base/ProductTitle.h"
#include "shell/platform/FrameDialogs.h"

namespace {

// Runs the frame's own dialogs without a person at the screen. A test installs a modal hook, which
// is handed each dialog and whose return value serves as the answer, then triggers the dialog
// through the frame's command or a vdwin function. The hook drives the dialog and notes what it
// saw in locals of the test, which are checked after the call returns. The print tests work on one
// process-wide printer record, so they set the copy count they rely on themselves.
class FrameDialogs : public FrameFixture {
protected:
    void SetUp() override { MakeFrame(); }
    void TearDown() override
    {
        // The factory registered in DialogsRunByTemplateName captures that test's local vectors by
        // reference, so an empty one takes its place before the frame goes down.
        vdwin::RegisterDialogTemplate("TESTDIALOG", {});
        FrameFixture::TearDown();
    }
};

TEST_F(FrameDialogs, AboutShowsTheTitleCentredAndItsFreeLibrariesPageClosesOnlyWithItsWindow)
{
    // The starting values of the offset, the flag and the result fail the checks below, so a
    // dialog that never reached the hook cannot pass unnoticed.
    struct Seen {
        std::vector<std::string> order;
        QString title;
        QPoint centreOffset{999, 999};
        bool freePageSurvivedKeys = false;
        QString freeText;
        int freeResult = -1;
    } seen;
    // The hook is entered twice, the second time from inside the first: a button clicked for
    // ABOUTDIALOG brings up TEXTABOUTFREE, which passes through this same function. The object
    // name tells the two calls apart.
    vdwin::setModalHook([&](QDialog& dialog) {
        seen.order.push_back(dialog.objectName().toStdString());
        if (dialog.objectName() == "TEXTABOUTFREE") {
            // The hook shows the page itself, because the isVisible() checks that follow mean
            // something only for a dialog that is on screen.
            dialog.show();
            QApplication::processEvents();
            seen.freeText = dialog.findChild<QPlainTextEdit*>()->toPlainText();
            // A plain QDialog rejects on Escape and presses its default button on Return, so the
            // page has to hold back both. sendEvent delivers at once, so the visibility read
            // afterwards already reflects the two keys.
            for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(&dialog, &press);
            }
            seen.freePageSurvivedKeys = dialog.isVisible();
            dialog.close();
            // Closing a visible QDialog rejects it, which gives result 0; -1 marks a page that
            // stayed open in spite of close().
            seen.freeResult = dialog.isVisible() ? -1 : dialog.result();
            return dialog.result();
        }
        if (dialog.objectName() != "ABOUTDIALOG")
            return int(QDialog::Rejected);
        dialog.show();
        QApplication::processEvents();
        seen.title = dialog.findChild<QLabel*>("111")->text();
        const QRect screen = dialog.screen()->geometry();
        seen.centreOffset = dialog.frameGeometry().center() - screen.center();
        // Buttons are found by object name, here the control number as text. click() runs the
        // connected slots before it returns, so the dialog's state can be read straight after the
        // second click.
        dialog.findChild<QPushButton*>("102")->click();
        dialog.findChild<QPushButton*>("1041")->click();
        return dialog.isVisible() ? -1 : dialog.result();
    });
    frame->OnFrameCommand(1608);
    EXPECT_EQ(seen.order, (std::vector<std::string>{"ABOUTDIALOG", "TEXTABOUTFREE"}));
    EXPECT_EQ(seen.title.toStdString(), toUtf8(std::string(ProductTitle())));
    // QRect::center() works in whole pixels, so one pixel of rounding is allowed on either axis.
    EXPECT_LE(std::abs(seen.centreOffset.x()), 1);
    EXPECT_LE(std::abs(seen.centreOffset.y()), 1);
    EXPECT_TRUE(seen.freePageSurvivedKeys);
    EXPECT_TRUE(seen.freeText.contains(QStringLiteral("OpenSceneGraph")));
    EXPECT_EQ(seen.freeResult, 0);
    // 1608 shows no "not available" box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FrameDialogs, DialogsRunByTemplateName)
{
    // An unknown template: 0xFFFF (-1 in 16 bits), false, no window, nothing said.
    // A missing template is no confirmation, although its 16-bit result is not 0.
    EXPECT_EQ(vdwin::RunModalDialog("NOSUCHTEMPLATE"), 0xFFFF);
    EXPECT_FALSE(vdwin::RunModalDialogParam("NOSUCHTEMPLATE", 3, false));
    EXPECT_EQ(vdwin::CreateModelessDialog("NOSUCHTEMPLATE"), nullptr);
    EXPECT_TRUE(boxes.empty());

    std::vector<std::intptr_t> parameters;
    std::vector<QWidget*> parents;
    // Each run calls the factory for a new dialog, so both vectors grow by one entry per run. The
    // later comparison with {7, 8, 9} therefore also proves that no run built a second dialog.
    vdwin::RegisterDialogTemplate("TESTDIALOG", [&](QWidget* parent, std::intptr_t parameter) {
        parameters.push_back(parameter);
        parents.push_back(parent);
        auto* dialog = new QDialog(parent);
        dialog->setObjectName("TESTDIALOG");
        return dialog;
    });
    // Wider than 16 bits on purpose: 0x12345 keeps only its low half, 0x2345. The hook reads this
    // variable by reference, so assigning to it changes the answer of the next run.
    int answer = 0x12345;
    vdwin::setModalHook([&](QDialog&) { return answer; });
    // The result in 16 bits; the parameter reaches the dialog; the frame is its parent.
    EXPECT_EQ(vdwin::RunModalDialog("TESTDIALOG", 7), 0x2345);
    // Not zero as an int, but its low 16 bits are 0, so the run counts as not confirmed.
    answer = 0x10000;
    EXPECT_FALSE(vdwin::RunModalDialogParam("TESTDIALOG", 8, false));
    answer = 1;
    EXPECT_TRUE(vdwin::RunModalDialogParam("TESTDIALOG", 9, false));
    EXPECT_EQ(parameters, (std::vector<std::intptr_t>{7, 8, 9}));
    for (QWidget* parent : parents)
        EXPECT_EQ(parent, static_cast<QWidget*>(frame));

    // A disabled object editor stays disabled, unless the dialog is to keep it.
    QWidget desktop;
    // The widget has no parent and is tied to the calls below by its object name alone. The plain
    // run and a last argument of false leave it disabled; true leaves it enabled.
    desktop.setObjectName("UNIBENCH");
    desktop.setEnabled(false);
    vdwin::RunModalDialog("TESTDIALOG");
    EXPECT_FALSE(desktop.isEnabled());
    vdwin::RunModalDialogParam("TESTDIALOG", 0, false);
    EXPECT_FALSE(desktop.isEnabled());
    vdwin::RunModalDialogParam("TESTDIALOG", 0, true);
    EXPECT_TRUE(desktop.isEnabled());

    // Modeless: shown at once, without a modal loop.
    answer = -7;
    QDialog* modeless = vdwin::CreateModelessDialog("TESTDIALOG", 11);
    ASSERT_NE(modeless, nullptr);
    EXPECT_TRUE(modeless->isVisible());
    EXPECT_FALSE(modeless->isModal());
    EXPECT_EQ(parameters.back(), 11);
    modeless->close();
}

TEST_F(FrameDialogs, ThePrintSetUpActsOnTheProcessWidePrinterRecord)
{
    // The frame filled the record with the default printer when it was made.
    EXPECT_TRUE(vdwin::PrintSettingsFilled());
    QPrinter& record = vdwin::PrintSettings();
    // The record outlives a single test, so the count starts from a known 1 and the 3 expected
    // later can only come from the dialog.
    record.setCopyCount(1);
    const QPrinter* shown = nullptr;
    QString kind;
    bool copiesOffered = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        // Either kind of dialog may come up, depending on the printer. The pointer kept here is
        // compared with the record's address, which proves that the dialog edits the record itself
        // and not a copy.
        if (auto* setup = qobject_cast<QPageSetupDialog*>(&dialog)) {
            kind = "page";
            shown = setup->printer();
        } else if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
            kind = "print";
            shown = print->printer();
        } else {
            return int(QDialog::Rejected);
        }
        // The person asks for three copies and confirms.
        if (auto* copies = dialog.findChild<QSpinBox*>("copies")) {
            copiesOffered = true;
            copies->setValue(3);
        }
        // Qt's widget print dialog hands its fields to the printer in accept(); returning Accepted
        // alone would not carry the three copies over.
        dialog.accept();
        return int(QDialog::Accepted);
    });
    frame->OnFrameCommand(1409);
    EXPECT_EQ(shown, &record);
    EXPECT_TRUE(boxes.empty());
    // Without a system printer (as here) the record prints to a file and is set up in the print dialog.
    if (record.outputFormat() != QPrinter::NativeFormat) {
        EXPECT_EQ(kind, "print");
        ASSERT_TRUE(copiesOffered);
        EXPECT_EQ(vdwin::PrintSettings().copyCount(), 3);
    }

    // Cancelled: the record keeps what it had.
    vdwin::setModalHook([&](QDialog& dialog) {
        // 5 differs from the 3 already stored, so a cancelled dialog that still wrote to the
        // record would show up.
        if (auto* copies = dialog.findChild<QSpinBox*>("copies"))
            copies->setValue(5);
        dialog.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(vdwin::PrintSetup());
    if (record.outputFormat() != QPrinter::NativeFormat) {
        EXPECT_EQ(vdwin::PrintSettings().copyCount(), 3);
    }
}

TEST_F(FrameDialogs, ThePrintDialogGivesTheRecordOnlyWhenConfirmed)
{
    // Both options start as true, the opposite of what is expected, so the checks depend on the
    // hook having read them from a real print dialog.
    struct Options {
        bool pageRange = true;
        bool selection = true;
        bool seen = false;
    } options;
    bool confirm = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print)
            return int(QDialog::Rejected);
        options.seen = true;
        options.pageRange = print->testOption(QAbstractPrintDialog::PrintPageRange);
        options.selection = print->testOption(QAbstractPrintDialog::PrintSelection);
        // The hook changes nothing in the dialog; the answer alone decides whether the caller gets
        // a filled record.
        return int(confirm ? QDialog::Accepted : QDialog::Rejected);
    });
    const vdwin::PrintRecord cancelled = vdwin::PrintDialog();
    ASSERT_TRUE(options.seen);
    EXPECT_FALSE(options.pageRange);
    EXPECT_FALSE(options.selection);
    // A cancelled dialog yields an empty record with no name and 0 copies, not the current state
    // of the process-wide printer.
    EXPECT_FALSE(cancelled.confirmed);
    EXPECT_TRUE(cancelled.printerName.isEmpty());
    EXPECT_EQ(cancelled.copies, 0);

    confirm = true;
    // Since the hook leaves the dialog's fields alone, the 2 copies in the returned record stem
    // from this setting.
    vdwin::PrintSettings().setCopyCount(2);
    const vdwin::PrintRecord chosen = vdwin::PrintDialog();
    EXPECT_TRUE(chosen.confirmed);
    EXPECT_EQ(chosen.copies, 2);
    EXPECT_EQ(chosen.printerName, vdwin::PrintSettings().printerName());
    EXPECT_EQ(chosen.pageLayout.orientation(), vdwin::PrintSettings().pageLayout().orientation());
}

TEST_F(FrameDialogs, ASystemErrorIsShownWithItsNumberAndText)
{
    QString caption;
    QString text;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            caption = box->windowTitle();
            text = box->text();
        }
        return int(QMessageBox::Ok);
    });
    // Set directly before the call, since other library calls may overwrite errno. The function
    // name passed next is only a label that opens the text.
    errno = ENOENT;
    vdwin::ShowSystemError("CreateFile");
    EXPECT_EQ(caption, QStringLiteral("Error"));
    EXPECT_EQ(text.toStdString(),
              std::string("CreateFile failed with error ") + std::to_string(ENOENT) + ": " + std::strerror(ENOENT));
}

TEST_F(FrameDialogs, FlushingShowsAHiddenOutputWindow)
{
    OutputWindow* output = OutputWindow::instance();
    ASSERT_NE(output, nullptr);
    // Hidden first and asserted as hidden, so the visibility checked at the end is the work of the
    // flush.
    output->Show(false);
    ASSERT_FALSE(output->IsVisible());
    // Logged while the window is hidden: the text must still arrive, with its Cyrillic letters
    // intact as UTF-8.
    logUtf8Message("I: Строка для окна вывода");
    vdwin::FlushMessagesToOutput();
    EXPECT_TRUE(output->IsVisible());
    EXPECT_NE(OutputText().find("I: Строка для окна вывода"), std::string::npos);
}

}  // namespace
