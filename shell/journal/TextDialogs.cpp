/*
 * Builds two modal text dialogs on one plain text field and one shared row of buttons, and writes
 * the result back only on OK. Model text is code-page text, so it is converted on its way into the
 * field and again on its way out. One dialog replaces a caller's list of lines. The other decides
 * while it is built whether its target may be changed, and on OK stores a differing remark, marks
 * the project modified and broadcasts the change. Each constructor creates its field before it
 * adds the buttons, and fixes the size last.
 */
#include "shell/journal/TextDialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/ProjectFilePath.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vdjournal {

namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }
std::string cp(const QString& text) { return fromUtf8(text.toStdString()); }

// The dialog can only be made taller: its first size is its minimum and its width is kept.
void OnlyTaller(QDialog& dialog)
{
    // The size hint is raised side by side, so a hint of 300 by 400 becomes 420 by 400. It depends
    // on the finished layout, hence the call at the end of the constructors.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(420, 260)));
    dialog.setMinimumSize(dialog.size());
    dialog.setMaximumWidth(dialog.width());
}

// Catches Ctrl+Enter, from the main keys or the keypad, before the text field sees it. The dialog
// is its parent and deletes it, so the reference it holds does not outlive the dialog.
class ConfirmKeyFilter : public QObject {
public:
    explicit ConfirmKeyFilter(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier)) {
                // One press can arrive twice, first as ShortcutOverride and then as KeyPress.
                // Accepting the first claims the key from any shortcut; confirming only on the
                // second keeps accept() from running twice.
                if (event->type() == QEvent::KeyPress)
                    dialog_.accept();
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog& dialog_;
};

}  // namespace

// The key filter goes only to text fields that are already children of the dialog, so create the
// fields before calling this.
void AddOkCancelRow(QDialog& dialog, QVBoxLayout& layout)
{
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("506"));
    ok->setToolTip(QStringLiteral("Принять"));
    // QDialog makes its push buttons auto-default, which would let Enter press one of them.
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    cancel->setObjectName(QStringLiteral("507"));
    cancel->setToolTip(QStringLiteral("Отменить"));
    cancel->setAutoDefault(false);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Ctrl+Enter confirms from inside the text, where Enter alone breaks the line.
    for (QPlainTextEdit* edit : dialog.findChildren<QPlainTextEdit*>())
        edit->installEventFilter(new ConfirmKeyFilter(dialog));
}

TextBlockDialog::TextBlockDialog(TextLines* lines, QWidget* parent) : QDialog(parent), lines_(lines)
{
    setObjectName(QStringLiteral("dmsEditText"));
    setWindowTitle(QStringLiteral("Текст"));
    auto* layout = new QVBoxLayout(this);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("110"));
    layout->addWidget(edit_, 1);
    AddOkCancelRow(*this, *layout);
    // Each line gets a closing break, so "a", "b" is shown as "a\nb\n" and the cursor starts on an
    // empty line, ready for adding text.
    if (lines_) {
        QString text;
        for (const std::string& line : *lines_)
            text += qt(line) + QLatin1Char('\n');
        edit_->setPlainText(text);
        edit_->moveCursor(QTextCursor::End);
    }
    OnlyTaller(*this);
}

void TextBlockDialog::accept()
{
    if (lines_) {
        lines_->clear();
        const QStringList parts = edit_->toPlainText().split(QLatin1Char('\n'));
        // Splitting "a\nb\n" gives "a", "b" and an empty part; dropping empty parts makes an
        // unedited list come back unchanged. A line of blanks is not empty and stays.
        for (QString part : parts) {
            if (part.endsWith(QLatin1Char('\r')))
                part.chop(1);
            if (!part.isEmpty())
                lines_->push_back(cp(part));
        }
    }
    QDialog::accept();
}

bool RunTextBlockDialog(TextLines& lines, QWidget* parent)
{
    TextBlockDialog dialog(&lines, parent ? parent : vd::window::frameWidget());
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

namespace {

// A missing root or one without a source path counts as not read-only, so callers test the root
// themselves.
bool ReadOnlySource(const assembly* root)
{
    return root && !root->sourcePath.empty() && ProjectFilePath(root->sourcePath).IsReadOnlyKind();
}

assembly* RootAssembly()
{
    vdManager_5s* manager = vdManager_5s::Current();
    dmsObjectStore* store = manager ? manager->Store() : nullptr;
    return store ? store->Root() : nullptr;
}

}  // namespace

RemarkDialog::RemarkDialog(const RemarkTarget& target, QWidget* parent) : QDialog(parent), target_(target)
{
    setObjectName(QStringLiteral("dmsEditText"));
    auto* layout = new QVBoxLayout(this);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("110"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::Monospace);
    edit_->setFont(mono);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(edit_, 1);
    AddOkCancelRow(*this, *layout);

    assembly* root = RootAssembly();
    std::string title;
    std::string text;
    // Without an object, or with one that is not an assembly where an assembly is expected, the
    // text stays empty and editable_ stays false.
    if (dmsPassport* object = target_.object) {
        if (target_.isObject) {
            editable_ = root && root->IsEditable() && !object->IsInternal() && !ReadOnlySource(root);
            std::string name;
            object->GetFullName(name, '.', nullptr);
            std::string head;
            if (vdShell_0E* frame = vdShell_0E::Instance())
                head = frame->LoadResourceString(196);
            title = head + " " + name;
            text = object->Caption();
        } else if (auto* a = dynamic_cast<assembly*>(object)) {
            if (a != root) {
                std::string name;
                a->GetFullName(name, '.', nullptr);
                title = " " + name;
                editable_ = false;
            } else {
                // Only the root assembly's remark can be edited, and only with type code 1002;
                // another assembly shows its name in the title and is read-only.
                editable_ = a->TypeCode() == 1002 && !ReadOnlySource(a);
            }
            text = a->remark;
        }
    }
    edit_->setPlainText(qt(text));
    setWindowTitle(qt(title));
    // editable_ tells what the target allows. A fixed or running model locks the field without
    // changing it, so accept() asks the field and not editable_.
    if (!editable_ || IsModelFixedOrRunning())
        edit_->setReadOnly(true);
    edit_->setEnabled(true);
    OnlyTaller(*this);
}

void RemarkDialog::accept()
{
    if (edit_->isReadOnly() || !target_.object) {
        QDialog::accept();
        return;
    }
    const std::string text = cp(edit_->toPlainText());
    if (!text.empty() && text.find('"') != std::string::npos) {
        QApplication::beep();
        std::string warning;
        if (vdShell_0E* frame = vdShell_0E::Instance())
            warning = frame->LoadResourceString(255);
        vdShell_0E::MessageBoxWithCaption(warning, kBoxOk | kBoxIconWarning, 44);
        // Returning without QDialog::accept() keeps the dialog open with the typed text, and
        // nothing has been stored yet.
        return;
    }
    bool changed = false;
    if (target_.isObject) {
        if (target_.object->Caption() != text) {
            target_.object->SetCaption(text);
            changed = true;
        }
    } else if (auto* a = dynamic_cast<assembly*>(target_.object); a && a->remark != text) {
        a->remark = text;
        changed = true;
    }
    // OK on an unchanged remark neither marks the project modified nor notifies anyone. The new
    // text is stored before the broadcast, so receivers find it in place.
    if (changed) {
        if (vdManager_5s* manager = vdManager_5s::Current())
            manager->SetModified(true);
        if (vdShell_0E* frame = vdShell_0E::Instance())
            frame->BroadcastPost(kMsgObjectChanged, 0, target_.object);
    }
    QDialog::accept();
}

bool RunRemarkDialog(const RemarkTarget& target, QWidget* parent)
{
    RemarkDialog dialog(target, parent ? parent : vd::window::frameWidget());
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

}  // namespace vdjournal
