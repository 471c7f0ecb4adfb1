// The child prompt of the model text editor: after a '.' typed behind an object's name, a small list of that
// object's children at the caret; typing narrows the choice by prefix, Enter or a double click puts the chosen
// name into the text. Escape, an empty Backspace, a character that forms no name and a model change close it.
#pragma once

#include <QListWidget>

#include "shell/objmenu/SmallDialogRules.h"
#include "shell/vdShell_0E.h"

class QPlainTextEdit;
class dmsPassport;

namespace objmenu {

class ChildPrompt : public QListWidget, public BroadcastListener {
    Q_OBJECT
public:
    ChildPrompt(dmsPassport* object, QPlainTextEdit* editor);
    ~ChildPrompt() override;
    // A typed character (false: the prompt closed).
    bool Character(char c);
    bool Backspace();
    bool Key(ChildPromptState::Key key);
    dmsPassport* object() const { return object_; }
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
    void Insert(int row);
    void Sync();
    dmsPassport* object_;
    QPlainTextEdit* editor_;
    std::vector<dmsPassport*> children_;
    ChildPromptState state_;
    int start_ = -1;
};

// Opens the prompt for the object's children (an open one is closed first); null when it has none.
ChildPrompt* ShowChildPrompt(dmsPassport* object, QPlainTextEdit* editor);
ChildPrompt* CurrentChildPrompt();
void CloseChildPrompt();

}  // namespace objmenu
