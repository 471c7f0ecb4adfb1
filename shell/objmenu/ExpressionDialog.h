// The edit dialog of a value object given as text of the model language ("EXPRESSION"): expression objects,
// sensors and scalars given by an expression, scalar definitions and the references to a sensor or a scalar.
// OK parses the text in the context of the object's owner and makes it the object's definition; Cancel puts
// back what a failed OK may have applied.
#pragma once

#include <cstdint>
#include <string>

#include "shell/objmenu/ObjectEditorDialog.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class dmsExpression;
struct vdExpression;
class dmsPassport;

namespace objmenu {

struct ObjectEditRequest;

// Whether the expression dialog edits the object.
bool HasExpressionDialog(const dmsPassport* object);

// The object's edit operation through this dialog: runs it and answers whether the object changed.
bool EditExpressionObject(dmsPassport* object);

class ExpressionDialog : public ObjectEditorDialog {
public:
    ExpressionDialog(ObjectEditRequest& request, QWidget* parent);
    ~ExpressionDialog() override;

    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* editor() const { return editor_; }
    QCheckBox* parameterToggle() const { return parameter_; }
    bool readOnly() const { return readOnly_; }

    // OK (300, Enter) and Cancel (301): false when the dialog stays open.
    bool Accept() override;
    void Cancel() override;
    // An object picked elsewhere (6040): its text goes to the caret; false when refused.
    bool TakePick(dmsPassport* object);
    // The (line, column) of the token the last refusal marked, 1-based; (0, 0) when none.
    std::pair<int, int> markedError() const { return marked_; }

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
    void Finish(bool changed);
    void MarkError(int line, int column);
    void ClearMarks();
    dmsPassport* MakeReference(dmsPassport* target);
    bool ApplyDefinition(dmsPassport* definition, const std::string& text);

    ObjectEditRequest& request_;
    dmsPassport* object_ = nullptr;
    vdExpression* expression_ = nullptr;
    std::string comment_;
    std::string name_at_opening_;
    bool hadName_ = false;
    dmsPassport* param0_ = nullptr;
    bool wasParameter_ = false;
    bool changed_ = false;
    bool readOnly_ = false;
    // A copy of an expression with arguments as it was at opening: its argument list and its tree.
    dmsExpression* snapshot_ = nullptr;
    std::pair<int, int> marked_{0, 0};

    QLineEdit* name_ = nullptr;         // 200
    QPlainTextEdit* editor_ = nullptr;  // 201
    QCheckBox* parameter_ = nullptr;    // 102
};

}  // namespace objmenu
