#include "shell/objmenu/ObjectEditorDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace objmenu {

void ObjectEditorDialog::closeEvent(QCloseEvent* event)
{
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
    if (event->key() == Qt::Key_Escape) {
        if (escape_ == Escape::Cancels)
            Cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace objmenu
