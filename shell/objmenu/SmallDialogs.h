// Small native dialogs: "CUSTOMWINSIZE" (a width and a height, tied to a reference aspect ratio) and the
// modeless "FORMPARAMETER" dialog, in which the formal parameters of an assembly made from a form are replaced
// by objects picked in the 3-D view or the project tree.
#pragma once

#include <QDialog>

#include "shell/vdShell_0E.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class dmsPassport;

namespace objmenu {

struct WindowSizeRequest {
    int referenceWidth = 0;
    int referenceHeight = 0;
    int width = 0;
    int height = 0;
};

class CustomWindowSizeDialog : public QDialog {
    Q_OBJECT
public:
    CustomWindowSizeDialog(WindowSizeRequest& request, QWidget* parent = nullptr);
    QLineEdit* widthField() const { return width_; }
    QLineEdit* heightField() const { return height_; }
    void accept() override;
    // A field was left: the other follows the ratio.
    void FieldLeft(bool widthField);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowSizeRequest& request_;
    QLineEdit* width_;
    QLineEdit* height_;
};

class AssemblyParameterDialog : public QDialog, public BroadcastListener {
    Q_OBJECT
public:
    AssemblyParameterDialog(dmsPassport* assembly, bool readOnly, QWidget* parent = nullptr);
    ~AssemblyParameterDialog() override;
    QTreeWidget* tree() const { return tree_; }
    // A picked object replaces the selected parameter; false when nothing changed.
    bool Pick(dmsPassport* object);
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    dmsPassport* assembly_;
    bool readOnly_;
    QTreeWidget* tree_;
    QPushButton* putBack_;
    bool applying_ = false;
};

// Opens the dialog for the assembly; false while one is open already or an object edit is in progress.
bool OpenFormParameterDialogWindow(dmsPassport* assembly);
// The form-parameter command of an object (object menu and object editor): false for an object without a form
// (not a model, or a model without formal parameters); a model with a form placed in another model gets its
// dialog. True otherwise.
bool OpenFormParameterDialog(dmsPassport* object);

}  // namespace objmenu
