#include "PrePostUI/dlgs/base/ErrorDialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <optional>

#include "ui_ErrorDialog.h"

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

ErrorDialog::ErrorDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::ErrorDialog>())
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->setupUi(this);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
    ui_->pixmap->setPixmap(
        icon.pixmap(errorIconSize(icon.availableSizes(QIcon::Normal, QIcon::Off)), QIcon::Normal, QIcon::Off));
}

ErrorDialog::~ErrorDialog() = default;

QLabel* ErrorDialog::comment() const { return ui_->comment; }
QPlainTextEdit* ErrorDialog::error() const { return ui_->error; }
QLabel* ErrorDialog::pixmapLabel() const { return ui_->pixmap; }

void ErrorDialog::setComment(const QString& text) { ui_->comment->setText(text); }

void ErrorDialog::setError(const QString& text) { ui_->error->setPlainText(text); }

}  // namespace vd::window
