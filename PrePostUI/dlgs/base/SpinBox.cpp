#include "PrePostUI/dlgs/base/SpinBox.h"

namespace vd::window {

SpinBox::SpinBox(QWidget* parent) : QSpinBox(parent), freeText_(std::make_unique<QString>()) {}

SpinBox::~SpinBox() = default;

QValidator::State SpinBox::validate(QString& input, int&) const
{
    bool ok = false;
    input.trimmed().toInt(&ok, displayIntegerBase());
    if (!ok)
        return QValidator::Intermediate;
    freeText_->clear();
    return QValidator::Acceptable;
}

void SpinBox::fixup(QString& input) const
{
    input = input.trimmed();
    *freeText_ = input;
}

QAbstractSpinBox::StepEnabled SpinBox::stepEnabled() const
{
    if (freeText_->isEmpty())
        return QSpinBox::stepEnabled();
    return StepNone;
}

QString SpinBox::textFromValue(int value) const
{
    if (freeText_->isEmpty())
        return QSpinBox::textFromValue(value);
    return *freeText_;
}

}  // namespace vd::window
