// The base of the modeless editors of one object (expression, function, logical object): until the dialog has
// finished, closing its window cancels the edit instead; Enter is OK; Escape cancels or is ignored, as the
// dialog says.
#pragma once

#include <QDialog>

#include "shell/vdShell_0E.h"

class QCloseEvent;
class QKeyEvent;

namespace objmenu {

class ObjectEditorDialog : public QDialog, public BroadcastListener {
public:
    // OK: false when the dialog stays open.
    virtual bool Accept() = 0;
    virtual void Cancel() = 0;

protected:
    enum class Escape { Ignored, Cancels };

    ObjectEditorDialog(QWidget* parent, Escape escape) : QDialog(parent), escape_(escape) {}

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Set when the edit is over (applied or cancelled): the window may close.
    bool finished_ = false;

private:
    Escape escape_;
};

}  // namespace objmenu
