// The edit dialog of a function given by an expression ("FUNCTION_EXPRSN"): the name, up to five argument
// names and the body in their own fields; OK joins them into one definition and reads it for the function,
// Cancel reads the definition of opening again when a failed OK changed the function.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

#include "shell/objmenu/ObjectEditorDialog.h"

class QLineEdit;
class QPlainTextEdit;
class dmsPassport;

namespace objmenu {

struct ObjectEditRequest;

bool EditFunctionObject(dmsPassport* function);

class FunctionDialog : public ObjectEditorDialog {
public:
    FunctionDialog(ObjectEditRequest& request, QWidget* parent);
    ~FunctionDialog() override;
    QLineEdit* nameField() const { return name_; }
    QLineEdit* argumentField(int i) const { return arguments_[i]; }
    QPlainTextEdit* body() const { return body_; }
    bool Accept() override;
    void Cancel() override;
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
    std::string Definition() const;
    bool Redefine(const std::string& text);
    void Finish(bool changed);

    ObjectEditRequest& request_;
    dmsPassport* object_;
    std::string comment_;
    std::string opening_;
    std::string nameAtOpening_;
    bool hadName_ = false;
    bool readOnly_ = false;
    QLineEdit* name_ = nullptr;              // 200
    std::array<QLineEdit*, 5> arguments_{};  // 500 .. 504
    QPlainTextEdit* body_ = nullptr;         // 201
};

}  // namespace objmenu
