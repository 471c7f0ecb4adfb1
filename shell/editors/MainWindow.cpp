/*
 * Builds an editor window around a CodeEditor and passes toolbar commands on to it. Saving and the
 * decision to close are left to whoever listens: the window emits saveText and shouldClose, and
 * reads `closeAllowed` to learn the answer. The editor's modification and cursor signals keep the
 * save button and the status bar current. Position, size and font size are read from the shared
 * settings when the window is built and written back when it closes.
 */
#include "shell/editors/MainWindow.h"

#include "base/VisualSettings.h"
#include "shell/editors/CodeEditor.h"
#include "shell/editors/FindDialogs.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>

// At file scope: the macro declares the bundle's registration function where it stands.
static void registerIcons()
{
    // A static local is initialised once, so the first window registers the icons and later ones
    // pass straight through.
    static const bool registered = [] {
        Q_INIT_RESOURCE(TextEditor);
        return true;
    }();
    (void)registered;
}

// The order counts: the toolbar has to exist before the actions it owns, and the editor before the
// connections that name it.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    registerIcons();
    const VisualSettings& settings = VisualSettings::instance();
    // Lower limits guard against unusable stored values: a width of 0 becomes 300, and a position
    // of -1200 becomes 0.
    resize(std::max(settings.notepad_width, 300), std::max(settings.notepad_height, 300));
    move(std::max(settings.notepad_x, 0), std::max(settings.notepad_y, 0));
    setFocusPolicy(Qt::StrongFocus);
    toolBar = new QToolBar(this);
    toolBar->show();
    menuBar()->hide();

    auto action = [this](const QString& text, const QString& icon, bool enabled) {
        QAction* a = new QAction(QIcon(":/TextEditor/" + icon), text, toolBar);
        a->setToolTip(text);
        a->setEnabled(enabled);
        return a;
    };
    // Starts disabled because a fresh text has no changes; updateModified enables it.
    saveAction = action(QStringLiteral("Внести изменения в проект (Ctrl+S)"), "save.png", false);

    QFont font(QString::fromStdString(settings.notepad_font));
    font.setFixedPitch(true);
    // Qt accepts only point sizes above zero, and a font measured in pixels reports -1, which
    // closeEvent could have stored; the limit turns that into 1.
    font.setPointSize(std::max(settings.notepad_font_size, 1));
    // Created without a parent; setCentralWidget below hands it to the window, which then deletes
    // it.
    editor = new CodeEditor();
    editor->setFont(font);
    editor->mainWindow = this;

    openFolderAction = action(QStringLiteral("Открыть содержащую папку"), "folder.png", false);
    copyAction = action(QStringLiteral("Копировать (Ctrl+C)"), "copy.png", true);
    cutAction = action(QStringLiteral("Вырезать (Ctrl+X)"), "cut.png", true);
    pasteAction = action(QStringLiteral("Вставить (Ctrl+V)"), "paste.png", true);
    deleteAction = action(QStringLiteral("Удалить (Del)"), "delete.png", true);
    undoAction = action(QStringLiteral("Отменить (Ctrl+Z)"), "undo.png", true);
    redoAction = action(QStringLiteral("Восстановить (Ctrl+Y)"), "redo.png", true);
    commentAction = action(QStringLiteral("Закомментировать (Ctrl+K)"), "comment.png", true);
    uncommentAction = action(QStringLiteral("Раскомментировать (Ctrl+Shift+K)"), "uncomment.png", true);
    findAction = action(QStringLiteral("Поиск (Ctrl+F)"), "find.png", true);
    findReplaceAction = action(QStringLiteral("Поиск и замена (Ctrl+H)"), "replace.png", true);

    toolBar->addAction(saveAction);
    toolBar->addAction(openFolderAction);
    toolBar->addSeparator();
    toolBar->addAction(copyAction);
    toolBar->addAction(cutAction);
    toolBar->addAction(pasteAction);
    toolBar->addAction(deleteAction);
    toolBar->addSeparator();
    toolBar->addAction(undoAction);
    toolBar->addAction(redoAction);
    toolBar->addSeparator();
    toolBar->addAction(commentAction);
    toolBar->addAction(uncommentAction);
    toolBar->addSeparator();
    toolBar->addAction(findAction);
    toolBar->addAction(findReplaceAction);

    connect(saveAction, &QAction::triggered, this, &MainWindow::save);
    connect(openFolderAction, &QAction::triggered, this, [this] {
        // The folder's address with its characters escaped: a '#' or '%' in a folder name would otherwise cut
        // the address short or be read as an escape, and another folder would open.
        const QString folder = QFileInfo(filePath).absoluteDir().absolutePath();
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
    // Copying changes nothing, so it goes straight to the control and stays enabled in read-only
    // mode, unlike the editing commands.
    connect(copyAction, &QAction::triggered, editor, &QPlainTextEdit::copy);
    connect(cutAction, &QAction::triggered, editor, &CodeEditor::cutIfEditable);
    connect(pasteAction, &QAction::triggered, editor, &CodeEditor::pasteIfEditable);
    connect(deleteAction, &QAction::triggered, this, [this] {
        // A text cursor edits the document directly and does not heed the control's read-only
        // state, so it has to be tested here.
        if (!editor->isReadOnly())
            editor->textCursor().removeSelectedText();
    });
    connect(undoAction, &QAction::triggered, editor, &CodeEditor::undoIfEditable);
    connect(redoAction, &QAction::triggered, editor, &CodeEditor::redoIfEditable);
    connect(commentAction, &QAction::triggered, editor, &CodeEditor::commentSelection);
    connect(uncommentAction, &QAction::triggered, editor, &CodeEditor::uncommentSelection);
    connect(findAction, &QAction::triggered, this, &MainWindow::openFindDialog);
    connect(findReplaceAction, &QAction::triggered, this, &MainWindow::openFindReplaceDialog);

    addToolBar(toolBar);
    setCentralWidget(editor);
    setWindowTitle(QStringLiteral("Текстовый редактор"));

    modeLabel = new QLabel(QStringLiteral("Редактирование"), this);
    modifiedLabel = new QLabel(QStringLiteral("Изменения: Нет"), this);
    positionLabel = new QLabel(QStringLiteral("0:0"), this);
    // Equal stretch factors give the three labels equal shares of the status bar.
    statusBar()->addWidget(modeLabel, 2000);
    statusBar()->addWidget(modifiedLabel, 2000);
    statusBar()->addWidget(positionLabel, 2000);
    connect(editor, &QPlainTextEdit::modificationChanged, this, &MainWindow::updateModified);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &MainWindow::showCursorPosition);
    statusBar()->show();
    // Without a listener that forbids it, the window closes normally.
    closeAllowed = true;
}

// The folder button depends on the file existing at the moment the path is set; an empty path
// disables it.
void MainWindow::setFilePath(const QString& path)
{
    filePath = path;
    openFolderAction->setEnabled(!path.isEmpty() && QFileInfo::exists(path));
}

void MainWindow::setReadOnly(bool readOnly)
{
    editor->setReadOnly(readOnly);
    modeLabel->setText(readOnly ? QStringLiteral("Только чтение") : QStringLiteral("Редактирование"));
    // Leaving read-only mode does not enable saving by itself: the button waits for the next
    // change reported to updateModified.
    if (readOnly)
        saveAction->setEnabled(false);
    for (QAction* a : {pasteAction, cutAction, deleteAction, undoAction, redoAction, commentAction, uncommentAction})
        a->setEnabled(!readOnly);
    // A replace dialog that is already open has to follow the change of mode too.
    if (findReplaceDialog)
        findReplaceDialog->setReplaceDisabled(readOnly);
}

// Writes nothing itself and leaves the modified flag alone; the listener to saveText does the
// work. The test also covers calls that do not come through the disabled button.
void MainWindow::save()
{
    if (!editor->isReadOnly())
        emit saveText();
}

void MainWindow::openFindDialog()
{
    // The dialog is given the text selected at this moment. Both search actions are then disabled,
    // so the toolbar cannot open a second search dialog beside it.
    findDialog = new FindDialog(this, editor, plainSelectedText(editor->textCursor()), editor);
    findAction->setEnabled(false);
    findReplaceAction->setEnabled(false);
    findDialog->show();
}

void MainWindow::openFindReplaceDialog()
{
    findReplaceDialog = new FindReplaceDialog(this, editor, plainSelectedText(editor->textCursor()), editor);
    findAction->setEnabled(false);
    findReplaceAction->setEnabled(false);
    findReplaceDialog->show();
}

void MainWindow::showCursorPosition()
{
    // The cursor's block and its place in it: no copy of the text for every move of the cursor.
    const QTextCursor cursor = editor->textCursor();
    // Both numbers count from 0 and are shown from 1: the cursor after two characters of the first
    // line reads "1:3". A wrapped line is still one block and counts once.
    const int line = cursor.blockNumber();
    const int column = cursor.positionInBlock();
    positionLabel->setText(QString::number(line + 1) + ":" + QString::number(column + 1));
}

// Called when the document's modified flag flips, not on every keystroke.
void MainWindow::updateModified(bool changed)
{
    modifiedLabel->setText(changed ? QStringLiteral("Изменения: Есть") : QStringLiteral("Изменения: Нет"));
    saveAction->setEnabled(changed);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A directly connected listener runs before emit returns, so it can ask the user and set
    // `closeAllowed` in time for the test below.
    emit shouldClose();
    if (!closeAllowed) {
        // A refused close keeps the window open, stores no settings and does not announce
        // windowIsClosing.
        event->ignore();
        return;
    }
    VisualSettings& settings = VisualSettings::instance();
    // The position includes the window frame while the size leaves it out, matching what move and
    // resize expect in the constructor.
    settings.notepad_x = pos().x();
    settings.notepad_y = pos().y();
    settings.notepad_width = width();
    settings.notepad_height = height();
    // The zoom of the editor changes the font of its document.
    settings.notepad_font_size = editor->document()->defaultFont().pointSize();
    QMainWindow::closeEvent(event);
    emit windowIsClosing();
}
