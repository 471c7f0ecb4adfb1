/*
 * Keeps a registry of dialogs by template name, runs them modally or modelessly, and holds the one
 * printer record that the print dialogs share. The Run functions and CreateModelessDialog look a
 * factory up by name and parent its dialog to the frame, so a window can be opened by code that
 * does not know its class. InstallFrameDialogs fills in the two built-in templates, ties commands
 * 1608 and 1409 to their dialogs and creates the printer record. It has to run before those names
 * or commands are used.
 */
#include "shell/platform/FrameDialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <memory>

#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "base/TextCodec.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/OutputWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vdwin {

namespace {

// The transparent comparison lets a string_view be looked up without building a string first. The
// map is created on first use, so registration does not depend on the order in which files are
// initialised.
std::map<std::string, DialogFactory, std::less<>>& templates()
{
    static std::map<std::string, DialogFactory, std::less<>> registered;
    return registered;
}

// The object editor's window, when it is open.
QWidget* desktopWindow()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("UNIBENCH"))
            return widget;
    return nullptr;
}

// Runs the dialog of the template; nullopt when none is registered.
std::optional<int> runTemplate(std::string_view name, std::intptr_t initParameter, bool keepDesktop)
{
    const auto found = templates().find(name);
    if (found == templates().end() || !found->second)
        return std::nullopt;
    // The factory is copied because the dialog runs its own event loop, during which the template
    // could be replaced or removed.
    const DialogFactory factory = found->second;
    std::unique_ptr<QDialog> dialog(factory(vd::window::frameWidget(), initParameter));
    if (!dialog)
        return std::nullopt;
    const int result = runModal(*dialog);
    // The dialog is destroyed before the object editor's window is enabled again, so that window
    // becomes usable only once the dialog is gone.
    dialog.reset();
    if (keepDesktop)
        if (QWidget* desktop = desktopWindow())
            desktop->setEnabled(true);
    return result;
}

std::unique_ptr<QPrinter>& printer()
{
    static std::unique_ptr<QPrinter> record;
    return record;
}

QString freeSoftwareText()
{
    return QString::fromUtf8("Программа построена на свободных библиотеках, каждая под своей лицензией:\n\n"
                             "Qt 6 (LGPL 3) — окна и диалоги;\n"
                             "OpenSceneGraph (OSGPL) — трёхмерное изображение;\n"
                             "Open CASCADE Technology (LGPL 2.1 с исключением) — геометрия тел;\n"
                             "Boost (Boost Software License) — общие средства;\n"
                             "Eigen (MPL 2) — линейная алгебра;\n"
                             "FFTW 3 (GPL 2) — спектры;\n"
                             "{fmt} (MIT), pugixml (MIT), yaml-cpp (MIT) — тексты и файлы.\n\n"
                             "Тексты лицензий поставляются вместе с этими библиотеками.");
}

}  // namespace

void RegisterDialogTemplate(std::string name, DialogFactory factory)
{
    // An empty factory removes the template. None is ever stored, so HasDialogTemplate reports
    // true only for names that have a factory.
    if (factory)
        templates()[std::move(name)] = std::move(factory);
    else if (const auto found = templates().find(name); found != templates().end())
        templates().erase(found);
}

bool HasDialogTemplate(std::string_view name) { return templates().find(name) != templates().end(); }

unsigned short RunModalDialog(std::string_view name, std::intptr_t initParameter)
{
    const std::optional<int> result = runTemplate(name, initParameter, false);
    // The result is cut to 16 bits, and a dialog that could not be made gives -1, which becomes
    // 65535. A caller can therefore tell it from a dialog that ended with 0, but not from one that
    // ended with -1.
    return static_cast<unsigned short>(result.value_or(-1) & 0xFFFF);
}

bool RunModalDialogParam(std::string_view name, std::intptr_t initParameter, bool keepDesktop)
{
    // A template that is not there is no confirmation (its 16-bit -1 is not taken as one).
    const std::optional<int> result = runTemplate(name, initParameter, keepDesktop);
    // Only the low 16 bits decide: a result of 1 confirms, while 0 and 65536 do not.
    return result && static_cast<unsigned short>(*result & 0xFFFF) != 0;
}

QDialog* CreateModelessDialog(std::string_view name, std::intptr_t initParameter)
{
    const auto found = templates().find(name);
    if (found == templates().end() || !found->second)
        return nullptr;
    QDialog* dialog = found->second(vd::window::frameWidget(), initParameter);
    if (!dialog)
        return nullptr;
    // The dialog deletes itself when closed, so the caller must not delete it, nor keep the
    // returned pointer beyond that moment.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    // A dialog that listens to broadcasts is registered before it is shown; one that does not, or
    // one opened without a shell, is simply displayed.
    if (auto* listener = dynamic_cast<BroadcastListener*>(dialog))
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->AddModelessWindow(listener, {});
    dialog->show();
    return dialog;
}

void CentreOnScreen(QWidget& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The size is settled first, because the position is computed from it. A 400 by 200 window on
    // a 1920 by 1080 screen at the origin goes to 760, 440; on a second screen starting at x 1920
    // it goes to 2680, 440.
    window.adjustSize();
    const QRect area = screen->geometry();
    const QSize size = window.frameGeometry().size();
    window.move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ABOUTDIALOG"));
    setWindowTitle(QString::fromUtf8("О программе"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromStdString(toUtf8(std::string(ProductTitle()))), this);
    title->setObjectName(QStringLiteral("111"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto* buttons = new QHBoxLayout;
    auto* free = new QPushButton(QString::fromUtf8("Свободные библиотеки..."), this);
    free->setObjectName(QStringLiteral("102"));
    // Dialog buttons are auto-default in Qt, so Enter could press this one while it has the focus.
    // Switching that off leaves Enter to the close button.
    free->setAutoDefault(false);
    auto* close = new QPushButton(QString::fromUtf8("Закрыть"), this);
    close->setObjectName(QStringLiteral("1041"));
    close->setDefault(true);
    buttons->addWidget(free);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Closing ends the dialog with 0 whichever way it is closed.
    connect(close, &QPushButton::clicked, this, [this] { done(0); });
    connect(free, &QPushButton::clicked, this, [] { RunModalDialog("TEXTABOUTFREE"); });
}

void AboutDialog::showEvent(QShowEvent* event)
{
    // Centring waits for the show event, when the dialog's contents are complete and its screen is
    // known.
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

FreeSoftwareDialog::FreeSoftwareDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TEXTABOUTFREE"));
    setWindowTitle(QString::fromUtf8("Свободные библиотеки"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QPlainTextEdit(freeSoftwareText(), this);
    text->setObjectName(QStringLiteral("text"));
    text->setReadOnly(true);
    text->setMinimumSize(420, 220);
    layout->addWidget(text);
}

void FreeSoftwareDialog::keyPressEvent(QKeyEvent* event)
{
    // Only closing the window ends this page; Escape and Enter do not.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPrinter& PrintSettings()
{
    // The record is created once and lives until the program ends, so choices made in one print
    // dialog are what the next one starts from.
    if (!printer()) {
        // The default printer; without any, the record prints to a PDF file.
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        printer() = defaultPrinter.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                            : std::make_unique<QPrinter>(defaultPrinter, QPrinter::HighResolution);
        if (defaultPrinter.isNull())
            printer()->setOutputFormat(QPrinter::PdfFormat);
    }
    return *printer();
}

bool PrintSettingsFilled() { return printer() != nullptr; }

bool PrintSetup()
{
    QPrinter& record = PrintSettings();
    // The page set-up serves a system printer; a record that prints to a file is set up in the print dialog.
    if (record.outputFormat() == QPrinter::NativeFormat) {
        QPageSetupDialog dialog(&record, vd::window::frameWidget());
        dialog.setObjectName(QStringLiteral("PrintSetup"));
        return runModal(dialog) == QDialog::Accepted;
    }
    QPrintDialog dialog(&record, vd::window::frameWidget());
    dialog.setObjectName(QStringLiteral("PrintSetup"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return runModal(dialog) == QDialog::Accepted;
}

PrintRecord PrintDialog()
{
    QPrintDialog dialog(&PrintSettings(), vd::window::frameWidget());
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (runModal(dialog) != QDialog::Accepted)
        return {};
    // The dialog has written the user's choices into the shared record; they are copied out here,
    // so later changes to the printer do not alter what the caller holds.
    const QPrinter& chosen = PrintSettings();
    PrintRecord record;
    record.confirmed = true;
    record.printerName = chosen.printerName();
    record.outputFile = chosen.outputFileName();
    record.pageLayout = chosen.pageLayout();
    record.copies = chosen.copyCount();
    return record;
}

void ShowSystemError(std::string_view operation)
{
    // Read before anything else, because building the message may call library functions that
    // overwrite errno. For "open" and error 2 the text begins "open failed with error 2: ",
    // followed by the system's own description.
    const int error = errno;
    const std::string text =
        std::string(operation) + " failed with error " + std::to_string(error) + ": " + std::strerror(error);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"), QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok,
                    vd::window::frameWidget());
    runModal(box);
}

void FlushMessagesToOutput()
{
    flushMessages();
    // The window is shown only if it is hidden, so a visible one is left as it is.
    if (OutputWindow* output = OutputWindow::instance(); output && !output->IsVisible())
        output->Show(true);
}

void InstallFrameDialogs()
{
    // The factories return plain new objects: runTemplate takes ownership of a modal one, and a
    // modeless one deletes itself on closing. The initial parameter is ignored by both.
    RegisterDialogTemplate("ABOUTDIALOG", [](QWidget* parent, std::intptr_t) { return new AboutDialog(parent); });
    RegisterDialogTemplate("TEXTABOUTFREE",
                           [](QWidget* parent, std::intptr_t) { return new FreeSoftwareDialog(parent); });
    // The command handlers go into the dispatcher's installed list, which is tried before its
    // table. The about dialog always ends with 0, so the result of the call has nothing to tell
    // and is dropped.
    InstallFrameCommandHandler(1608, [](vdFrameWindow&) { RunModalDialogParam("ABOUTDIALOG", 1, false); });
    InstallFrameCommandHandler(1409, [](vdFrameWindow&) { PrintSetup(); });
    // The printer record holds the default printer from the start.
    PrintSettings();
}

}  // namespace vdwin
