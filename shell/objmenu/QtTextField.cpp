#include "shell/objmenu/QtTextField.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "shell/objmenu/UnitMenu.h"

namespace objmenu {

namespace {

QString ToQt(const std::u16string& text) { return QString::fromStdU16String(text); }

int DefaultChooser(QWidget* owner, QPoint at)
{
    QMenu menu(owner);
    for (const UnitMenuGroup& group : UnitMenuGroups()) {
        QMenu* sub = menu.addMenu(QString::fromStdString(group.title));
        for (const UnitMenuItem& item : group.items)
            sub->addAction(QString::fromStdString(item.symbol))->setData(item.id);
    }
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

UnitMenuChooser& Chooser()
{
    static UnitMenuChooser chooser = &DefaultChooser;
    return chooser;
}

class UnitMenuWatcher : public QObject {
public:
    UnitMenuWatcher(QWidget* edit, bool plain) : QObject(edit), plain_(plain) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat())
            return false;
        QWidget* widget = static_cast<QWidget*>(watched);
        if (plain_) {
            auto* edit = static_cast<QPlainTextEdit*>(widget);
            PlainTextField field(edit);
            if (edit->isReadOnly() || !IsUnitMenuKey(field, static_cast<UnitMenuKey>(UnitMenuKeyOf(*key)),
                                                     key->modifiers().testFlag(Qt::ShiftModifier)))
                return false;
            ShowUnitMenu(edit, field, edit->viewport()->mapToGlobal(edit->cursorRect().bottomLeft()));
        } else {
            auto* edit = static_cast<QLineEdit*>(widget);
            LineEditField field(edit);
            if (edit->isReadOnly() || !IsUnitMenuKey(field, static_cast<UnitMenuKey>(UnitMenuKeyOf(*key)),
                                                     key->modifiers().testFlag(Qt::ShiftModifier)))
                return false;
            ShowUnitMenu(edit, field, edit->mapToGlobal(edit->rect().bottomLeft()));
        }
        return true;
    }

private:
    bool plain_;
};

}  // namespace

std::u16string LineEditField::Text() const { return edit_->text().toStdU16String(); }
int LineEditField::SelectionStart() const
{
    return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
}
int LineEditField::SelectionEnd() const
{
    return edit_->hasSelectedText() ? edit_->selectionEnd() : edit_->cursorPosition();
}
void LineEditField::SetSelection(int start, int end)
{
    if (start == end)
        edit_->setCursorPosition(start);
    else
        edit_->setSelection(start, end - start);
}
void LineEditField::ReplaceSelection(const std::u16string& text) { edit_->insert(ToQt(text)); }
void LineEditField::Focus() { edit_->setFocus(); }
bool LineEditField::IsReadOnly() const { return edit_->isReadOnly(); }

std::u16string PlainTextField::Text() const { return edit_->toPlainText().toStdU16String(); }
int PlainTextField::SelectionStart() const { return edit_->textCursor().selectionStart(); }
int PlainTextField::SelectionEnd() const { return edit_->textCursor().selectionEnd(); }
void PlainTextField::SetSelection(int start, int end)
{
    QTextCursor cursor = edit_->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
}
void PlainTextField::ReplaceSelection(const std::u16string& text) { edit_->insertPlainText(ToQt(text)); }
void PlainTextField::Focus() { edit_->setFocus(); }
bool PlainTextField::IsReadOnly() const { return edit_->isReadOnly(); }

void ShowUnitMenu(QWidget* owner, TextField& field, QPoint at) { InsertUnitChoice(field, Chooser()(owner, at)); }

void SetUnitMenuChooser(UnitMenuChooser chooser) { Chooser() = chooser ? chooser : &DefaultChooser; }

int UnitMenuKeyOf(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_F3: return static_cast<int>(UnitMenuKey::F3);
    case Qt::Key_Space: return static_cast<int>(UnitMenuKey::Space);
    case Qt::Key_BracketLeft: return static_cast<int>(UnitMenuKey::OpenBracket);
    case Qt::Key_Slash:
        return static_cast<int>(event.modifiers().testFlag(Qt::KeypadModifier) ? UnitMenuKey::Divide
                                                                               : UnitMenuKey::Slash);
    default: return static_cast<int>(UnitMenuKey::Other);
    }
}

void InstallUnitMenu(QLineEdit* edit)
{
    if (edit)
        edit->installEventFilter(new UnitMenuWatcher(edit, false));
}

void InstallUnitMenu(QPlainTextEdit* edit)
{
    if (edit)
        edit->installEventFilter(new UnitMenuWatcher(edit, true));
}

void InstallUnitMenuHooks(std::function<bool(int key)>& isUnitMenuKey,
                          std::function<void(QPlainTextEdit* control)>& showUnitMenu)
{
    static int lastKey = 0;
    isUnitMenuKey = [](int key) {
        lastKey = key;
        return key == Qt::Key_F3 || key == Qt::Key_Space || key == Qt::Key_BracketLeft || key == Qt::Key_Slash;
    };
    showUnitMenu = [](QPlainTextEdit* edit) {
        if (!edit)
            return;
        PlainTextField field(edit);
        const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
        QKeyEvent event(QEvent::KeyRelease, lastKey, modifiers);
        if (IsUnitMenuKey(field, static_cast<UnitMenuKey>(UnitMenuKeyOf(event)), modifiers.testFlag(Qt::ShiftModifier)))
            ShowUnitMenu(edit, field, edit->viewport()->mapToGlobal(edit->cursorRect().bottomLeft()));
    };
}

}  // namespace objmenu
