// Why an edit could not be stored: a warning icon, a one-line comment and a read-only pane with the messages.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QSize>

#include <memory>

class QLabel;
class QPlainTextEdit;
namespace Ui {
class ErrorDialog;
}

namespace vd::window {

class ErrorDialog : public QDialog {
    Q_OBJECT
public:
    explicit ErrorDialog(QWidget* parent = nullptr);
    ~ErrorDialog() override;

    void setComment(const QString& text);
    void setError(const QString& text);

    QLabel* comment() const;
    QPlainTextEdit* error() const;
    QLabel* pixmapLabel() const;

private:
    // The controls of the form ErrorDialog.ui.
    std::unique_ptr<::Ui::ErrorDialog> ui_;
};

// The size at which a warning icon is shown: the largest listed size not above 100 x 100 in both dimensions (a later
// size of equal dimensions wins), or 100 x 100 when none fits.
QSize errorIconSize(const QList<QSize>& available);

}  // namespace vd::window
