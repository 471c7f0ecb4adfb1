// The edit dialog of a logical object ("BOOLOBJ"): its condition is written as text; OK puts a new string
// with the text into the object's condition slot and checks the object, Cancel puts the old one back.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/objmenu/ObjectEditorDialog.h"

class QPlainTextEdit;
class dmsPassport;

namespace objmenu {

// The logical object's edit operation: the dialog runs modelessly until it closes; true when the object
// changed (a new object is then listed).
bool EditBoolObject(dmsPassport* object);

class BoolObjDialog : public ObjectEditorDialog {
public:
    // What took the object away while the dialog was open: nothing, its deletion, or its project's closing.
    enum class Gone { No, Deleted, ProjectClosed };
    BoolObjDialog(dmsPassport* object, bool& changed, QWidget* parent, Gone* gone = nullptr);
    ~BoolObjDialog() override;
    QPlainTextEdit* editor() const { return editor_; }
    bool Accept() override;
    void Cancel() override;
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
    void Finish();
    dmsPassport* object_;
    bool& changed_;
    Gone* gone_ = nullptr;
    dmsPassport* opening_ = nullptr;    // the condition string at opening
    std::vector<dmsPassport*> made_;    // the strings this dialog made
    QPlainTextEdit* editor_ = nullptr;  // 201
};

}  // namespace objmenu
