#include "PrePostUI/dlgs/PrecisionDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStyle>
#include <cmath>

#include "base/VisualSettings.h"

namespace vd::window {

PrecisionDialog::PrecisionDialog(QWidget* parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PrecisionDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Точность вывода чисел"));
    resize(340, 130);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(3);
    auto* label = new QLabel(QStringLiteral("Знаков после запятой:"), this);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0);
    digits_ = new QSpinBox(this);
    digits_->setObjectName(QStringLiteral("digits_after_point"));
    digits_->setMinimum(1);
    grid->addWidget(digits_, 0, 1);
    auto* label2 = new QLabel(QStringLiteral("Нижняя граница:"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(label2, 1, 0);
    zero_ = new QLineEdit(QStringLiteral("0"), this);
    zero_->setObjectName(QStringLiteral("min_not_zero"));
    grid->addWidget(zero_, 1, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(3);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* accept = new QPushButton(QStringLiteral("Да"), this);
    accept->setObjectName(QStringLiteral("button_accept"));
    auto* reject = new QPushButton(QStringLiteral("Отмена"), this);
    reject->setObjectName(QStringLiteral("button_reject"));
    row->addWidget(accept);
    row->addWidget(reject);
    grid->addLayout(row, 3, 0, 1, 2);
    setTabOrder(digits_, zero_);
    setTabOrder(zero_, accept);
    setTabOrder(accept, reject);
    connect(accept, &QPushButton::clicked, this, &PrecisionDialog::accept);
    connect(reject, &QPushButton::clicked, this, &PrecisionDialog::reject);

    const VisualSettings& settings = VisualSettings::instance();
    digits_->setMaximum(15);
    digits_->setValue(settings.digits_after_point);
    zero_->setText(QString::number(settings.min_not_zero, 'g', 6));
}

void PrecisionDialog::accept()
{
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
    settings.digits_after_point = digits_->value();
    settings.min_not_zero = bound;
    QDialog::accept();
}

}  // namespace vd::window
