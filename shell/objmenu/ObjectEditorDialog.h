// The base of the modeless editors of one object (expression, function, logical object): until the dialog has
// finished, closing its window cancels the edit instead; Enter is OK; Escape cancels or is ignored, as the
// dialog says.
#pragma once

#include <QDialog>

#include "shell/vdShell_0E.h"

class QCloseEvent;
class QKeyEvent;
class dmsObjectStore;

namespace objmenu {

class ObjectEditorDialog : public QDialog, public BroadcastListener {
public:
    // OK: false when the dialog stays open.
    virtual bool Accept() = 0;
    virtual void Cancel() = 0;

protected:
    enum class Escape { Ignored, Cancels };

    ObjectEditorDialog(QWidget* parent, Escape escape);

    // Whether the message is the closing of the project the dialog was opened in (another project's closing
    // leaves the dialog open).
    bool ItsProjectCloses(unsigned message) const;

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Set when the edit is over (applied or cancelled): the window may close.
    bool finished_ = false;

private:
    Escape escape_;
    const dmsObjectStore* openedIn_ = nullptr;
};

}  // namespace objmenu
