// The frame's own dialogs and the dialogs run by template name: the About dialog and its page of the free
// libraries, the print set-up with the process-wide printer record, and the modal and modeless dialogs that
// other parts of the interface register under their template names.
#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QPrinter;

namespace vdwin {

// ---- dialogs by template name ----
// Makes the dialog of a template with the frame's widget as parent and the caller's init parameter.
using DialogFactory = std::function<QDialog*(QWidget* parent, std::intptr_t initParameter)>;
// Registers (or, with an empty factory, removes) the dialog of a template name.
void RegisterDialogTemplate(std::string name, DialogFactory factory);
bool HasDialogTemplate(std::string_view name);
// Runs the template's dialog modally; its result as an unsigned 16-bit value, 0xFFFF for a template that is
// not registered (nothing is reported). An object editor that was disabled before stays disabled.
unsigned short RunModalDialog(std::string_view name, std::intptr_t initParameter = 0);
// The same with the init parameter; with keepDesktop the object editor is enabled again afterwards. True when
// the result is not 0; false for a template that is not registered.
bool RunModalDialogParam(std::string_view name, std::intptr_t initParameter, bool keepDesktop);
// Makes and shows the template's dialog modeless and enters it in the frame's list of modeless windows; null
// for a template that is not registered.
QDialog* CreateModelessDialog(std::string_view name, std::intptr_t initParameter = 0);

// ---- About (1608) ----
// "ABOUTDIALOG": the program title in control 111, centred on the screen; 1041 closes it, 102 runs
// "TEXTABOUTFREE". Both are registered under their template names by InstallFrameDialogs.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

// "TEXTABOUTFREE": the free libraries the program is built on; it ends only when its window is closed.
class FreeSoftwareDialog : public QDialog {
    Q_OBJECT
public:
    explicit FreeSoftwareDialog(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Moves the window so that it stands in the middle of its screen.
void CentreOnScreen(QWidget& window);

// ---- printing ----
// The process-wide printer record; filled with the default printer the first time it is asked for.
QPrinter& PrintSettings();
bool PrintSettingsFilled();
// The print set-up (1409) on the process-wide record, the frame as owner: the page set-up for a system printer,
// the print dialog without page ranges and selection for a record that prints to a file; true when confirmed.
bool PrintSetup();
// What a confirmed print dialog gives; an empty record (confirmed false) when it was cancelled.
struct PrintRecord {
    bool confirmed = false;
    QString printerName;
    QString outputFile;
    QPageLayout pageLayout;
    int copies = 0;
};
// The print dialog without page ranges and selection; the chosen record or an empty one.
PrintRecord PrintDialog();

// ---- small frame services ----
// "<operation> failed with error <n>: <text>" of the last system error (errno) in a box titled "Error".
void ShowSystemError(std::string_view operation);
// Writes the pending log messages to the output window and shows the window when it is hidden.
void FlushMessagesToOutput();

// Registers the frame's dialogs and the handlers of 1608 and 1409.
void InstallFrameDialogs();

}  // namespace vdwin
