// An integer spin box that also takes and keeps text that is not a number: that text is shown instead of a value,
// with stepping off, until a number is entered again. value() keeps the last valid number meanwhile.
#pragma once

#include <QSpinBox>
#include <memory>

namespace vd::window {

class SpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinBox(QWidget* parent = nullptr);
    ~SpinBox() override;

    QString freeText() const { return *freeText_; }

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    StepEnabled stepEnabled() const override;
    QString textFromValue(int value) const override;

private:
    // Changed from the const overrides Qt calls.
    std::unique_ptr<QString> freeText_;
};

}  // namespace vd::window
