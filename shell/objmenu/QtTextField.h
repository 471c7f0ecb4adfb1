// The text-field interface over the editor widgets: a line edit and a multi-line plain-text editor.
#pragma once

#include <QPoint>

#include <functional>

#include "shell/objmenu/TextField.h"

class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace objmenu {

class LineEditField : public TextField {
public:
    explicit LineEditField(QLineEdit* edit) : edit_(edit) {}
    std::u16string Text() const override;
    int SelectionStart() const override;
    int SelectionEnd() const override;
    void SetSelection(int start, int end) override;
    void ReplaceSelection(const std::u16string& text) override;
    void Focus() override;
    bool IsReadOnly() const override;

private:
    QLineEdit* edit_;
};

class PlainTextField : public TextField {
public:
    explicit PlainTextField(QPlainTextEdit* edit) : edit_(edit) {}
    std::u16string Text() const override;
    int SelectionStart() const override;
    int SelectionEnd() const override;
    void SetSelection(int start, int end) override;
    void ReplaceSelection(const std::u16string& text) override;
    void Focus() override;
    bool IsReadOnly() const override;

private:
    QPlainTextEdit* edit_;
};

// The unit menu as a popup at a screen point, owned by the editor widget; the choice is inserted into the
// field. The chooser may be replaced (tests answer for the user): it gets the groups and returns an item
// id, or 0 for no choice.
void ShowUnitMenu(QWidget* owner, TextField& field, QPoint at);
using UnitMenuChooser = int (*)(QWidget* owner, QPoint at);
void SetUnitMenuChooser(UnitMenuChooser chooser);

// The key of a released key event in unit-menu terms.
int UnitMenuKeyOf(const QKeyEvent& event);
// Watches an editor for the released keys that open the unit menu (F3, and Space, '/', '[' while a unit is
// typed in brackets); the menu opens at the text cursor.
void InstallUnitMenu(QLineEdit* edit);
void InstallUnitMenu(QPlainTextEdit* edit);

// Fills the model-text editor's unit-menu hooks: the key test remembers the released key, the menu opens
// only when the key, the caret's brackets and the armed state ask for it.
void InstallUnitMenuHooks(std::function<bool(int key)>& isUnitMenuKey,
                          std::function<void(QPlainTextEdit* control)>& showUnitMenu);

}  // namespace objmenu
