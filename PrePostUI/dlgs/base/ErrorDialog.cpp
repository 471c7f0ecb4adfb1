#include "PrePostUI/dlgs/base/ErrorDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <optional>

namespace vd::window {

QSize errorIconSize(const QList<QSize>& available)
{
    std::optional<QSize> chosen;
    for (const QSize& size : available) {
        if (size.width() > 100 || size.height() > 100)
            continue;
        if (!chosen || (size.width() >= chosen->width() && size.height() >= chosen->height()))
            chosen = size;
    }
    return chosen.value_or(QSize(100, 100));
}

ErrorDialog::ErrorDialog(QWidget* parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ErrorDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Ошибка"));
    resize(500, 300);

    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    top->setSpacing(3);
    pixmap_ = new QLabel(this);
    pixmap_->setObjectName(QStringLiteral("pixmap"));
    comment_ = new QLabel(QStringLiteral("Ошибка при создании объекта:"), this);
    comment_->setObjectName(QStringLiteral("comment"));
    top->addWidget(pixmap_);
    top->addWidget(comment_);
    top->setStretch(1, 1);
    column->addLayout(top);
    error_ = new QPlainTextEdit(this);
    error_->setObjectName(QStringLiteral("error"));
    error_->setReadOnly(true);
    column->addWidget(error_);
    auto* bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottom->setSpacing(3);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("button_accept"));
    bottom->addWidget(close);
    column->addLayout(bottom);
    setTabOrder(error_, close);
    connect(close, &QPushButton::clicked, this, &ErrorDialog::accept);

    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
    pixmap_->setPixmap(
        icon.pixmap(errorIconSize(icon.availableSizes(QIcon::Normal, QIcon::Off)), QIcon::Normal, QIcon::Off));
}

void ErrorDialog::setComment(const QString& text) { comment_->setText(text); }

void ErrorDialog::setError(const QString& text) { error_->setPlainText(text); }

}  // namespace vd::window
