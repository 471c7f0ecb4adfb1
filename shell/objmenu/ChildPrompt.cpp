/*
 * Offers an object's named children in a list below the editor's caret and writes the chosen name
 * over what was typed. Characters and keys are passed in by the caller; state_ decides which row
 * is selected and whether the list stays open, and Sync carries that over to the widget. Rows,
 * children_ and the names given to state_ share one order, so one index serves all three. The
 * current prompt is held by a QPointer, which turns null when the prompt deletes itself.
 */
#include "shell/objmenu/ChildPrompt.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include "base/TextCodec.h"
#include "model/core/assembly.h"
#include "model/core/dmsPassport.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ReferenceTree.h"

namespace objmenu {
namespace {

QPointer<ChildPrompt>& Current()
{
    static QPointer<ChildPrompt> prompt;
    return prompt;
}

// ShowChildPrompt applies the same filter first, so it opens no empty list.
std::vector<dmsPassport*> NamedChildren(dmsPassport* object)
{
    std::vector<dmsPassport*> out;
    for (dmsPassport* child : vdtree::RelationChildren(object, vdtree::kContents))
        if (child && !child->IsVerified() && !child->IsUnnamed())
            out.push_back(child);
    return out;
}

std::vector<std::string> NamesOf(const std::vector<dmsPassport*>& objects)
{
    std::vector<std::string> names;
    for (dmsPassport* object : objects)
        names.push_back(object->GetName());
    return names;
}

}  // namespace

// state_ is built from children_, so children_ must stay declared before it in the class.
ChildPrompt::ChildPrompt(dmsPassport* object, QPlainTextEdit* editor)
    : QListWidget(editor), object_(object), editor_(editor), children_(NamedChildren(object)),
      state_(NamesOf(children_))
{
    // A tool window over the editor: it never takes the focus, typing goes on in the editor.
    setWindowFlags(Qt::ToolTip);
    setObjectName("CHILDPROMPT");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    vdtree::ObjectImages& images = vdtree::ObjectImages::instance();
    // Paired with ReleaseUser in the destructor.
    images.AddUser();
    images.Create();
    for (dmsPassport* child : children_)
        addItem(new QListWidgetItem(images.Icon(images.ObjectImageIndex(child)),
                                    QString::fromStdString(toUtf8(child->GetName()))));
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { Insert(row(item)); });
    if (editor_) {
        const QRect caret = editor_->cursorRect();
        const int itemHeight = count() > 0 ? sizeHintForRow(0) : 16;
        // Five rows of 18 pixels give 5 × 18 + 4 = 94; twenty would give 364, are cut to 200 and
        // have to be scrolled.
        const int height = std::min(200, count() * itemHeight + 4);
        QPoint at = editor_->viewport()->mapToGlobal(caret.bottomLeft());
        resize(180, height);
        move(at);
        // The typed text begins here; Insert replaces from this position.
        start_ = editor_->textCursor().position();
    }
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
}

ChildPrompt::~ChildPrompt()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    vdtree::ObjectImages::instance().ReleaseUser();
}

// Deletion is deferred because Character, Backspace and Key are still running in this object when
// they call this.
void ChildPrompt::Sync()
{
    clearSelection();
    if (state_.selection() >= 0) {
        setCurrentRow(state_.selection());
        scrollToItem(item(state_.selection()));
    }
    if (!state_.open())
        deleteLater();
}

bool ChildPrompt::Character(char c)
{
    const bool open = state_.Character(c);
    Sync();
    return open;
}

bool ChildPrompt::Backspace()
{
    const bool open = state_.Backspace();
    Sync();
    return open;
}

bool ChildPrompt::Key(ChildPromptState::Key key)
{
    // Enter takes the selected row and closes the prompt; without a selection it goes to state_
    // like the other keys.
    if (key == ChildPromptState::Key::Enter) {
        if (state_.selection() >= 0) {
            Insert(state_.selection());
            return false;
        }
    }
    const bool open = state_.KeyDown(key);
    Sync();
    return open;
}

void ChildPrompt::Insert(int index)
{
    if (editor_ && index >= 0 && index < static_cast<int>(children_.size())) {
        const std::string name = RelativeObjectName(object_, children_[static_cast<std::size_t>(index)]);
        QTextCursor cursor = editor_->textCursor();
        if (start_ >= 0) {
            // Opened at position 10 with "le" typed, positions 10 to 12 are selected and
            // overwritten, so the typed letters do not remain in front of the name.
            cursor.setPosition(start_);
            cursor.setPosition(start_ + static_cast<int>(state_.typed().size()), QTextCursor::KeepAnchor);
        }
        cursor.insertText(QString::fromStdString(toUtf8(name)));
        editor_->setTextCursor(cursor);
    }
    hide();
    deleteLater();
}

void ChildPrompt::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t)
{
    // The children were gathered once, at opening, and are not refreshed, so the prompt closes on
    // these messages. 6038 is the one EditBoolObject sends after a change.
    switch (message) {
    case 6024:
    case 6025:
    case 6028:
    case 6029:
    case 6034:
    case 6035:
    case 6036:
    case 6038:
        hide();
        deleteLater();
        break;
    default: break;
    }
}

ChildPrompt* ShowChildPrompt(dmsPassport* object, QPlainTextEdit* editor)
{
    // Comes first, so the old prompt goes even when the new object has no named children.
    CloseChildPrompt();
    if (!object || NamedChildren(object).empty())
        return nullptr;
    auto* prompt = new ChildPrompt(object, editor);
    Current() = prompt;
    prompt->show();
    if (editor)
        editor->setFocus();
    return prompt;
}

ChildPrompt* CurrentChildPrompt() { return Current(); }

// Deletes at once, unlike the prompt's own ways of closing, so it must not be called from inside
// the prompt's methods or signals.
void CloseChildPrompt()
{
    if (ChildPrompt* prompt = Current()) {
        prompt->hide();
        delete prompt;
    }
    Current() = nullptr;
}

}  // namespace objmenu
