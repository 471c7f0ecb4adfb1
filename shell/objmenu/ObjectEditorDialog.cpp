/*
 * Turns Enter, Escape and the closing of the window into the derived dialog's Accept and Cancel.
 */
#include "shell/objmenu/ObjectEditorDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "model/core/dmsObjectStore.h"
#include "shell/ProjectLife.h"

namespace objmenu {

ObjectEditorDialog::ObjectEditorDialog(QWidget* parent, Escape escape)
    : QDialog(parent), escape_(escape), openedIn_(dmsObjectStore::Current())
{
}

bool ObjectEditorDialog::ItsProjectCloses(unsigned message) const
{
    return message == 6025 && ClosingProjectHolds(openedIn_);
}

void ObjectEditorDialog::closeEvent(QCloseEvent* event)
{
    // A close asked for from within Cancel goes through only once finished_ is set; before that it
    // lands here again.
    if (!finished_) {
        event->ignore();
        Cancel();
        return;
    }
    QDialog::closeEvent(event);
}

void ObjectEditorDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Accept();
        return;
    }
    // Both cases stop here, since QDialog's own Escape handling would reject the dialog without
    // Cancel.
    if (event->key() == Qt::Key_Escape) {
        if (escape_ == Escape::Cancels)
            Cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace objmenu
