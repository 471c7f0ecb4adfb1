// The two dialogs of the template "dmsEditText": the text block editor, which edits a list of lines in place
// (empty lines vanish), and the remark editor, which shows and edits the remark of a model object or an
// assembly (read-only where the model may not be changed; double quotes are refused).
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;
class QVBoxLayout;
class dmsPassport;

namespace vdjournal {

// Lines of a text block (Windows-1251).
using TextLines = std::vector<std::string>;

class TextBlockDialog : public QDialog {
    Q_OBJECT
public:
    // Without lines the dialog edits nothing and OK just ends it.
    TextBlockDialog(TextLines* lines, QWidget* parent);
    void accept() override;
    QPlainTextEdit* edit() const { return edit_; }

private:
    TextLines* lines_;
    QPlainTextEdit* edit_;
};

// Runs the text block editor on the lines; true when confirmed.
bool RunTextBlockDialog(TextLines& lines, QWidget* parent = nullptr);

struct RemarkTarget {
    dmsPassport* object = nullptr;
    // true: the object's own remark; false: the object is an assembly and its assembly remark is edited.
    bool isObject = true;
};

class RemarkDialog : public QDialog {
    Q_OBJECT
public:
    RemarkDialog(const RemarkTarget& target, QWidget* parent);
    void accept() override;
    QPlainTextEdit* edit() const { return edit_; }
    bool editable() const { return editable_; }

private:
    RemarkTarget target_;
    QPlainTextEdit* edit_;
    bool editable_ = false;
};

// Runs the remark editor; true when closed by OK (changed or not).
bool RunRemarkDialog(const RemarkTarget& target, QWidget* parent = nullptr);

// The buttons and keys both dialogs of the template share (OK 506, Cancel 507, Enter inside the text is a
// line break, Ctrl+Enter confirms, Esc cancels).
void AddOkCancelRow(QDialog& dialog, QVBoxLayout& layout);

}  // namespace vdjournal
