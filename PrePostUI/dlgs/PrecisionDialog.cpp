#include "PrePostUI/dlgs/PrecisionDialog.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <cmath>

#include "base/VisualSettings.h"
#include "ui_PrecisionDialog.h"

namespace vd::window {

PrecisionDialog::PrecisionDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::PrecisionDialog>())
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->setupUi(this);
    const VisualSettings& settings = VisualSettings::instance();
    ui_->digits_after_point->setMaximum(15);
    ui_->digits_after_point->setValue(settings.digits_after_point);
    ui_->min_not_zero->setText(QString::number(settings.min_not_zero, 'g', 6));
}

PrecisionDialog::~PrecisionDialog() = default;

QSpinBox* PrecisionDialog::digits() const { return ui_->digits_after_point; }
QLineEdit* PrecisionDialog::zeroThreshold() const { return ui_->min_not_zero; }

void PrecisionDialog::accept()
{
    QLineEdit* zero_ = ui_->min_not_zero;
    const QString text = zero_->text().trimmed();
    double bound = 0;
    if (!text.isEmpty()) {
        bool ok = false;
        bound = text.toDouble(&ok);
        if (!ok || !std::isfinite(bound) || bound < 0) {
            zero_->setProperty("invalid", true);
            zero_->setToolTip(QStringLiteral("Нижняя граница должна быть неотрицательным числом"));
            zero_->style()->unpolish(zero_);
            zero_->style()->polish(zero_);
            zero_->setFocus();
            return;
        }
    }
    zero_->setProperty("invalid", false);
    zero_->setToolTip(QString());
    VisualSettings& settings = VisualSettings::instance();
    settings.digits_after_point = ui_->digits_after_point->value();
    settings.min_not_zero = bound;
    QDialog::accept();
}

}  // namespace vd::window
