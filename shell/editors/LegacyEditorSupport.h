// What the legacy editor's parts share: the one window, the wait of a modeless edit, the text conversions of
// the files it exchanges, and the message box and text setting they all use.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

#include "shell/editors/LegacyEditor.h"

class QEventLoop;
class QPlainTextEdit;
class QWidget;

namespace legacy {

// The one editor window, or null.
extern QPointer<LegacyEditorWindow> g_window;
// The loop an edit with a wait runs until the window closes; null otherwise.
extern QEventLoop* g_waitLoop;

// The files of the sub-model texts opened through inline links, the last one shown.
std::vector<QString>& subAssemblyFiles();

QString fromAnsi(const std::string& text);
std::string toAnsi(const QString& text);
// The open project's path, empty without a project.
QString projectPath();
bool hasModel();
int ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
        const QString& caption = {});
// Shows the text in the editor, without marking it modified and with a fresh undo history.
void setText(QPlainTextEdit* edit, const QString& text);

}  // namespace legacy
