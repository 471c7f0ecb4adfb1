/*
 * Asks for a target path, a picture size and a clipping choice and hands them out as plain values;
 * writing the picture is left to the caller. The size is edited in millimetres but enters and
 * leaves in pixels, converted both ways with the same dpi(). One flag, overwriteConfirmed_, ties
 * the path handling together: selectPath() sets it, a change of the path text clears it, and
 * accept() asks about an existing file only while it is clear.
 */
#include "plotter/SaveImageDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// A dpi of zero or less counts as 1, which keeps the division defined. At 96 dpi, 96 pixels give
// 25.4002 mm.
double pixelsToMillimetres(int pixels, int dpi) { return pixels * kMillimetresPerInch / std::max(dpi, 1); }

int millimetresToPixels(double millimetres, int dpi)
{
    // The cast truncates, so adding 0.5 first rounds a positive size to the nearest pixel: 25.40
    // mm at 96 dpi is 95.999, plus 0.5 is 96.499, giving 96. This also absorbs the spin box's
    // rounding to two decimals.
    return static_cast<int>(millimetres * dpi / kMillimetresPerInch + 0.5);
}

QString completeImageFileName(const QString& name, const QString& selectedFilter)
{
    // Skips the leading "*." of the filter, so "*.png" becomes ".png".
    const QString extension = QLatin1Char('.') + selectedFilter.mid(2);
    // An empty filter leaves only the dot, and the name then stays as it is. Case is ignored:
    // "plot.PNG" is kept, while "plot.jpg" under "*.png" becomes "plot.jpg.png".
    if (extension.size() <= 1 || name.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0)
        return name;
    return name + extension;
}

namespace {
// Looks texts up under the context "SaveImageOptions"; the class's own tr() would search under
// "SaveImageDialog" instead.
QString tr2(const char* text) { return QCoreApplication::translate("SaveImageOptions", text); }
}  // namespace

SaveImageDialog::SaveImageDialog(QSize areaSize, QWidget* parent) : QDialog(parent), areaSize_(areaSize)
{
    setObjectName(QStringLiteral("SaveImageOptions"));
    resize(219, 248);
    setWindowTitle(tr2("Save image options..."));
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    mainLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    auto* pathBox = new QGroupBox(tr2(" Target path "), this);
    pathBox->setObjectName(QStringLiteral("groupBox"));
    pathBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* pathLayout = new QHBoxLayout(pathBox);
    imagePathEdit_ = new QLineEdit(pathBox);
    imagePathEdit_->setObjectName(QStringLiteral("imagePathEdit"));
    selectPathBtn_ = new QToolButton(pathBox);
    selectPathBtn_->setObjectName(QStringLiteral("selectPathBtn"));
    selectPathBtn_->setText(QStringLiteral("..."));
    selectPathBtn_->setFocusPolicy(Qt::StrongFocus);
    pathLayout->addWidget(imagePathEdit_);
    pathLayout->addWidget(selectPathBtn_);

    auto* sizeBox = new QGroupBox(tr2(" Size "), this);
    sizeBox->setObjectName(QStringLiteral("groupBox_2"));
    sizeBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* sizeLayout = new QVBoxLayout(sizeBox);
    auto* row = new QHBoxLayout();
    widthSpin_ = new QDoubleSpinBox(sizeBox);
    widthSpin_->setObjectName(QStringLiteral("imgWidthMMSpin"));
    widthSpin_->setMinimumSize(0, 20);
    auto* times = new QLabel(QStringLiteral("x"), sizeBox);
    QFont bold = times->font();
    bold.setPointSize(9);
    bold.setWeight(QFont::Bold);
    times->setFont(bold);
    times->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    heightSpin_ = new QDoubleSpinBox(sizeBox);
    heightSpin_->setObjectName(QStringLiteral("imgHeightMMSpin"));
    heightSpin_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Ignored);
    auto* mm = new QLabel(tr2("mm"), sizeBox);
    mm->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    for (QDoubleSpinBox* spin : {widthSpin_, heightSpin_}) {
        // The C locale fixes the decimal separator to a dot, whatever the system's language.
        spin->setLocale(QLocale::c());
        // Has to come before the first setValue(): a QDoubleSpinBox ends at 99.99 by default, so
        // 1000 pixels at 96 dpi, about 264.59 mm, would be clamped.
        spin->setRange(1, 99999.99);
    }
    row->addWidget(widthSpin_);
    row->addWidget(times);
    row->addWidget(heightSpin_);
    row->addWidget(mm);
    sizeLayout->addLayout(row);
    setSizeBtn_ = new QPushButton(tr2("Set current size"), sizeBox);
    setSizeBtn_->setObjectName(QStringLiteral("setImgSizeByWndBtn"));
    setSizeBtn_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sizeLayout->addWidget(setSizeBtn_);

    auto* optionsBox = new QGroupBox(tr2(" Auxiliary options "), this);
    optionsBox->setObjectName(QStringLiteral("groupBox_3"));
    optionsBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* optionsLayout = new QVBoxLayout(optionsBox);
    clipMarginsBox_ = new QCheckBox(tr2("Clip the margins"), optionsBox);
    clipMarginsBox_->setObjectName(QStringLiteral("clipMarginsChBox"));
    optionsLayout->addWidget(clipMarginsBox_);

    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox_->setObjectName(QStringLiteral("buttonBox"));
    buttonBox_->setCenterButtons(true);
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &SaveImageDialog::accept);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &SaveImageDialog::reject);

    mainLayout->addWidget(pathBox);
    mainLayout->addWidget(sizeBox);
    mainLayout->addWidget(optionsBox);
    mainLayout->addWidget(buttonBox_);

    setAreaSizeAsImageSize();
    connect(imagePathEdit_, &QLineEdit::textChanged, this, &SaveImageDialog::reactOnEditedPath);
    connect(selectPathBtn_, &QToolButton::clicked, this, &SaveImageDialog::selectPath);
    connect(setSizeBtn_, &QPushButton::clicked, this, &SaveImageDialog::setAreaSizeAsImageSize);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// One resolution, the larger of the two, serves both axes, so converting a size does not change
// its proportions on a screen whose axes differ.
int SaveImageDialog::dpi() const { return std::max(logicalDpiX(), logicalDpiY()); }

QString SaveImageDialog::imagePath() const { return imagePathEdit_->text(); }

bool SaveImageDialog::clipMargins() const { return clipMarginsBox_->isChecked(); }

QSize SaveImageDialog::imageSize() const
{
    return QSize(millimetresToPixels(widthSpin_->value(), dpi()), millimetresToPixels(heightSpin_->value(), dpi()));
}

void SaveImageDialog::accept()
{
    if (!overwriteConfirmed_) {
        const QString path = imagePathEdit_->text();
        if (QFile::exists(path)) {
            const auto answer = QMessageBox::warning(
                this, windowTitle(),
                tr2("File <b>%1</b><br>already exists.<br>Overwrite it?").arg(QDir::toNativeSeparators(path)),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes) {
                // Answering No closes the whole dialog as cancelled; it does not lead back to
                // editing the path.
                reject();
                return;
            }
            overwriteConfirmed_ = true;
        }
    }
    QDialog::accept();
}

// A confirmation belongs to one exact path, so any change of the text, typed or set by code,
// withdraws it.
void SaveImageDialog::reactOnEditedPath(const QString&) { overwriteConfirmed_ = false; }

void SaveImageDialog::setAreaSizeAsImageSize()
{
    // areaSize_ is the size given at construction, so the button returns to that size however the
    // spin boxes were edited since.
    widthSpin_->setValue(pixelsToMillimetres(areaSize_.width(), dpi()));
    heightSpin_->setValue(pixelsToMillimetres(areaSize_.height(), dpi()));
}

void SaveImageDialog::selectPath()
{
    QString filter;
    // Builds one filter entry per writable format, such as "*.bmp;;*.png;;". The plain "*.ext"
    // form matters, because completeImageFileName() cuts the extension out of the chosen entry.
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        filter += QStringLiteral("*.") + QString::fromLatin1(format) + QStringLiteral(";;");
    QString selected = filter.section(QStringLiteral(";;"), 0, 0);
    const QString name =
        QFileDialog::getSaveFileName(this, tr2("Choose file to save the image to..."), QString(), filter, &selected);
    // Cancelling the file dialog gives an empty name; the old path and its confirmation state then
    // stay untouched.
    if (name.isEmpty())
        return;
    imagePathEdit_->setText(QDir::toNativeSeparators(completeImageFileName(name, selected)));
    // Must follow setText(), whose textChanged signal runs reactOnEditedPath() and clears the
    // flag.
    overwriteConfirmed_ = true;
}
