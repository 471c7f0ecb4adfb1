// The dialog that asks for the target file, picture size in millimetres and margin clipping before
// a plotting window saves its graphs as a picture.
#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QToolButton;
class QPushButton;
class QDialogButtonBox;

// Millimetres per inch used for every millimetre/pixel conversion of the library.
constexpr double kMillimetresPerInch = 25.4002;

double pixelsToMillimetres(int pixels, int dpi);
int millimetresToPixels(double millimetres, int dpi);
// The chosen file name completed with the extension of the selected "*.ext" filter when it lacks it.
QString completeImageFileName(const QString& name, const QString& selectedFilter);

class SaveImageDialog : public QDialog {
    Q_OBJECT
public:
    SaveImageDialog(QSize areaSize, QWidget* parent = nullptr);

    QString imagePath() const;
    bool clipMargins() const;
    QSize imageSize() const;
    int dpi() const;

    QLineEdit* pathEdit() const { return imagePathEdit_; }
    QDoubleSpinBox* widthSpin() const { return widthSpin_; }
    QDoubleSpinBox* heightSpin() const { return heightSpin_; }
    bool isOverwriteConfirmed() const { return overwriteConfirmed_; }

public slots:
    void accept() override;

private slots:
    void selectPath();
    void reactOnEditedPath(const QString& text);
    void setAreaSizeAsImageSize();

private:
    QSize areaSize_;
    QLineEdit* imagePathEdit_ = nullptr;
    QToolButton* selectPathBtn_ = nullptr;
    QDoubleSpinBox* widthSpin_ = nullptr;
    QDoubleSpinBox* heightSpin_ = nullptr;
    QPushButton* setSizeBtn_ = nullptr;
    QCheckBox* clipMarginsBox_ = nullptr;
    QDialogButtonBox* buttonBox_ = nullptr;
    bool overwriteConfirmed_ = false;
};
