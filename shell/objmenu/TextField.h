// The small text-field interface of the edit dialogs: the text, the caret and the selection, and an
// undoable replacement of the selection. The unit menu, the object selection and the standard-function
// chooser insert their texts through it, so they work alike on a line edit, on a multi-line editor and on
// a plain string in a test. Positions count UTF-16 units, as the widgets do.
#pragma once

#include <string>

namespace objmenu {

class TextField {
public:
    virtual ~TextField() = default;
    virtual std::u16string Text() const = 0;
    // The selection runs from its anchor to the caret; both ends are reported in text order.
    virtual int SelectionStart() const = 0;
    virtual int SelectionEnd() const = 0;
    virtual void SetSelection(int start, int end) = 0;
    // Replaces the selection by the text (one undo step); the caret ends behind the new text.
    virtual void ReplaceSelection(const std::u16string& text) = 0;
    virtual void Focus() {}
    virtual bool IsReadOnly() const { return false; }
};

// A text field over a string, for rules that need no widget.
class StringTextField : public TextField {
public:
    explicit StringTextField(std::u16string text = {}) : text_(std::move(text)), start_(Size()), end_(Size()) {}
    std::u16string Text() const override { return text_; }
    int SelectionStart() const override { return start_; }
    int SelectionEnd() const override { return end_; }
    void SetSelection(int start, int end) override;
    void ReplaceSelection(const std::u16string& text) override;
    // Undoes the last replacement (false when there is none).
    bool Undo();

private:
    int Size() const { return static_cast<int>(text_.size()); }
    std::u16string text_;
    int start_ = 0;
    int end_ = 0;
    std::u16string undoText_;
    int undoStart_ = -1;
    int undoEnd_ = -1;
};

// The line that holds the caret (the start of the selection) and the caret's column in it.
struct CaretLine {
    std::u16string text;
    int column = 0;  // the caret (end of the selection) within the line, 0 .. text.size()
};
CaretLine GetCaretLine(const TextField& field);
// The caret line as UTF-8.
std::string GetCaretLineText(const TextField& field);

std::u16string ToU16(const std::string& utf8);
std::string ToUtf8(const std::u16string& text);

}  // namespace objmenu
