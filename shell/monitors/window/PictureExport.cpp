/*
 * Saves a monitor's diagram as an SVG or 24-bit BMP file, or puts it on the clipboard. A save
 * copies the remembered choices into a settings record, lets the dialog edit that record by
 * reference, asks before replacing a file and hands the record to WritePicture. The drawing itself
 * is done by the monitor window, which gets a paint device and a target rectangle through
 * broadcast 6045. Format 2 is SVG with sizes in metres, format 3 is BMP with sizes in pixels, and
 * the same width and height fields serve both. An accepted dialog updates the remembered sizes,
 * while the folder is remembered only after a successful write.
 */
#include "shell/monitors/window/PictureExport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSvgGenerator>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "project/PathText.h"
#include "project/TryParseDouble.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vdmon {
using namespace monitors;

namespace {

// Ties pixels to lengths: one pixel is 0.0254 / 96 metres, so 960 pixels make 0.254 m.
constexpr double kDotsPerInch = 96.0;

// Code-page text for display; text read back from the dialog takes the opposite way through
// fromUtf8.
QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// What the last save chose, kept while the program runs.
struct Remembered {
    // In the measure of the format below: metres for 2, pixels for 3. Zero means nothing chosen
    // yet, and the dialog then starts from the window's size.
    double width = 0;
    double height = 0;
    int keepAspect = 1;
    int format = 3;
    // The index in the size box: 0 as the window, 1 in proportion to it, 2 free.
    int mode = 0;
    // An index into kLengthUnits, used for SVG only.
    int unit = 0;
    std::string folder;
    std::string extension = ".bmp";
};
// One state for the whole process, handed out by reference so that callers write straight into it.
Remembered& remembered()
{
    static Remembered state;
    return state;
}

struct LengthUnit {
    const char* name;
    double metres;
};
// The order is that of the unit box, whose index picks the factor in unitFactor.
constexpr LengthUnit kLengthUnits[] = {{"м", 1.0}, {"см", 0.01}, {"мм", 0.001}, {"дюйм", 0.0254}};

// The shell's text if it has one, else the fallback converted from UTF-8, so the result is in the
// code page either way. An empty text counts as missing.
std::string resourceText(int id, const char* fallbackUtf8)
{
    std::string text;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->LoadMessage(id, text);
    return text.empty() ? fromUtf8(fallbackUtf8) : text;
}

void reportWriteFailure()
{
    logError(3, 6);
    showMessageBox(kBoxIconWarning, nullptr);
}

bool writeBytes(const std::string& fileName, const QByteArray& bytes)
{
    std::ofstream out(projectstorage::AnsiToPath(fileName), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.constData(), bytes.size());
    // Closed before the test, because buffered bytes may fail to reach the disk only at this
    // point.
    out.close();
    return bool(out);
}

// Appends the lowest bytes of v, least significant first, as BMP wants them: 3780 in four bytes is
// C4 0E 00 00.
void putLE(QByteArray& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// A 24-bit BMP of the image: file header, the 40-byte info header, no colour table, rows bottom up padded
// to four bytes.
QByteArray bmpBytes(const QImage& picture)
{
    // Brings any source format to three bytes a pixel, which the row loop below counts on.
    const QImage image = picture.convertToFormat(QImage::Format_RGB888);
    const int w = image.width();
    const int h = image.height();
    // Rounds a row up to a multiple of four: 5 pixels take 15 bytes and are stored in 16.
    const int stride = (w * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = std::uint32_t(stride) * std::uint32_t(h);
    QByteArray out;
    // 54 is the 14-byte file header plus the 40-byte info header; a picture of 5 by 2 pixels makes
    // 54 + 32 = 86 bytes.
    out.reserve(int(54 + pixels));
    out.append("BM");
    putLE(out, 54 + pixels, 4);
    putLE(out, 0, 4);
    putLE(out, 54, 4);
    putLE(out, 40, 4);
    putLE(out, std::uint32_t(w), 4);
    putLE(out, std::uint32_t(h), 4);
    // One plane, 24 bits a pixel, then 0 for no compression.
    putLE(out, 1, 2);
    putLE(out, 24, 2);
    putLE(out, 0, 4);
    putLE(out, pixels, 4);
    // The field counts pixels per metre: 96 / 0.0254 is 3779.5, rounded to 3780, across and then
    // down.
    putLE(out, 3780, 4);  // 96 dots per inch
    putLE(out, 3780, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    // A positive height in the header means that the bottom row comes first.
    for (int y = h - 1; y >= 0; --y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // BMP stores blue, green, red, while the converted row holds red, green, blue.
            out.append(char(row[3 * x + 2]));
            out.append(char(row[3 * x + 1]));
            out.append(char(row[3 * x]));
        }
        for (int p = w * 3; p < stride; ++p)
            out.append('\0');
    }
    return out;
}

// The window paints itself into the device through its picture request.
void paintInto(MonitorWindow& window, QPaintDevice& device, int cx, int cy, double dpi, int keepAspect)
{
    // The rectangle is in the device's own dots, starting at its origin.
    EaselOutputTarget target;
    target.left = 0;
    target.top = 0;
    target.right = cx;
    target.bottom = cy;
    target.mappingKind = static_cast<std::int16_t>(keepAspect);
    target.dpiX = dpi;
    target.dpiY = dpi;
    // A direct call, not a posted message, so the addresses of the device and the local target
    // stay valid throughout. The handler paints nothing without a diagram, which is why callers
    // check for one first.
    window.OnBroadcast(6045, reinterpret_cast<std::intptr_t>(&device), reinterpret_cast<std::intptr_t>(&target));
}

// True when writing may go on. The error-code form of exists does not throw; a failed query reads
// as no file, and the write then shows whether the path works.
bool askOverwrite(const std::string& fileName)
{
    std::error_code ec;
    if (!std::filesystem::exists(projectstorage::AnsiToPath(fileName), ec))
        return true;
    // The file name is in the code page, so the literals are converted before they are joined to
    // it.
    return Frame().AskYesNo(fromUtf8("Файл ") + fileName + fromUtf8(" уже существует. Заменить его?"));
}

}  // namespace

// A copy, so a cancelled dialog leaves the remembered size and format alone. Mode, unit and folder
// are not in it; the dialog reads those from the remembered state itself.
PictureSettings NewPictureSettings()
{
    const Remembered& r = remembered();
    PictureSettings s;
    s.width = r.width;
    s.height = r.height;
    s.keepAspect = r.keepAspect;
    s.format = r.format;
    return s;
}

// Keeps the window's proportions: for a window of 800 by 600, width 400 gives height 300. A window
// without width gives a square.
double FollowingHeight(double width, double windowWidth, double windowHeight)
{
    return windowWidth > 0 ? width * windowHeight / windowWidth : width;
}

// An SVG side may run from 0.01 to 1 metre; for BMP only the lower bound applies. A side set to 0
// as unreadable fails for either format.
bool PictureSizeValid(double value, int format) { return value >= 0.01 && (format > 2 || value <= 1.0); }

// Makes a file name from a title: control characters and those not allowed in names become
// underscores, so "a/b: c" gives "a_b_ c".
std::string SafePictureName(const std::string& title)
{
    std::string out;
    for (char c : title) {
        // Plain char may be signed; without the cast, code-page letters above 127 would be
        // negative and count as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|')
            out += '_';
        else
            out += c;
    }
    // No name of dots only ("." or ".."), no leading dots that would hide the file.
    std::size_t dots = 0;
    while (dots < out.size() && out[dots] == '.')
        ++dots;
    // One underscore for each leading dot: ".." becomes "__"; dots further on stay.
    if (dots > 0)
        out.replace(0, dots, std::string(dots, '_'));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    // An empty title, or one of spaces only, still gets a usable name.
    return out.empty() ? std::string("monitor") : out;
}

// The settings record is the caller's, must outlive the dialog and changes as the user edits, even
// if Cancel follows. The window's size is held to at least 1, so the proportions never divide by
// zero.
SavePictureDialog::SavePictureDialog(PictureSettings& settings, int windowWidth, int windowHeight,
                                     const std::string& name, bool nameLocked, QWidget* parent)
    : QDialog(parent), settings_(settings), windowWidth_(std::max(windowWidth, 1)),
      windowHeight_(std::max(windowHeight, 1))
{
    setObjectName("SAVEPICTURE");
    setWindowTitle(qt(resourceText(42, "Сохранить рисунок")));
    auto* layout = new QFormLayout(this);
    // The name may bring its own folder. If not, the start folder is that of the last written
    // picture, then the export folder if it exists, then the default one.
    const std::filesystem::path given = projectstorage::AnsiToPath(name);
    std::string folder = projectstorage::PathToAnsi(given.parent_path());
    if (folder.empty())
        folder = remembered().folder;
    if (folder.empty()) {
        std::error_code ec;
        const std::string exportDir = PathSettings::instance().data_export_dir;
        folder = !exportDir.empty() && std::filesystem::is_directory(projectstorage::AnsiToPath(exportDir), ec)
                     ? exportDir
                     : defaultFileFolder();
    }
    folder_ = new QLineEdit(qt(folder), this);
    folder_->setObjectName("folder");
    layout->addRow(QString::fromUtf8("Папка"), folder_);
    name_ = new QLineEdit(qt(projectstorage::PathToAnsi(given.filename())), this);
    name_->setObjectName("name");
    name_->setEnabled(!nameLocked);
    layout->addRow(QString::fromUtf8("Файл"), name_);
    type_ = new QComboBox(this);
    type_->setObjectName("type");
    // The order matters: index 0 is read as format 2 and index 1 as format 3.
    type_->addItem("SVG(*.svg)");
    type_->addItem("BMP(*.bmp)");
    type_->setCurrentIndex(settings_.format == 2 ? 0 : 1);
    layout->addRow(QString::fromUtf8("Тип"), type_);
    mode_ = new QComboBox(this);
    mode_->setObjectName("c1001");
    const std::string modes = resourceText(43, "Как окно\\Пропорционально окну\\Произвольно");
    std::size_t from = 0;
    for (int k = 0; k < 3; ++k) {
        // The three choices come in one text split at backslashes; a text with fewer parts ends
        // the loop early.
        const std::size_t at = modes.find('\\', from);
        mode_->addItem(qt(modes.substr(from, at == std::string::npos ? std::string::npos : at - from)));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    layout->addRow(QString::fromUtf8("Размер"), mode_);
    unit_ = new QComboBox(this);
    unit_->setObjectName("c1002");
    layout->addRow(QString::fromUtf8("Единицы"), unit_);
    width_ = new QLineEdit(this);
    width_->setObjectName("c1003");
    height_ = new QLineEdit(this);
    height_->setObjectName("c1004");
    layout->addRow(QString::fromUtf8("Ширина"), width_);
    layout->addRow(QString::fromUtf8("Высота"), height_);
    keep_ = new QCheckBox(QString::fromUtf8("Сохранять пропорции"), this);
    keep_->setObjectName("c1007");
    keep_->setChecked(true);
    layout->addRow(keep_);
    auto* icon = new QPushButton(this);
    icon->setObjectName("c1008");
    icon->setFixedSize(75, 23);
    layout->addRow(icon);
    for (int k = 0; k < 2; ++k) {
        auto* bar = new QSlider(Qt::Horizontal, this);
        bar->setObjectName(QStringLiteral("c%1").arg(1009 + k));
        bar->setRange(0, 100);
        bar->setTickInterval(10);
        bar->setValue(k == 0 ? settings_.quality1 : settings_.quality2);
        bar->setEnabled(false);
        auto* label = new QLabel(QStringLiteral("%1%").arg(bar->value()), this);
        label->setObjectName(QStringLiteral("c%1").arg(1011 + k));
        label->setEnabled(false);
        QObject::connect(bar, &QSlider::valueChanged, label,
                         [label](int v) { label->setText(QStringLiteral("%1%").arg(v)); });
        layout->addRow(bar, label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("c1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("c2");
    // accept is virtual, so the OK button reaches the checks in this class's accept.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);

    // Turns the size into the new format's measure, then refills the unit box and the fields. From
    // BMP to SVG 960 pixels become 0.254 m, and back again 960. At the first call the format is
    // unchanged, so only the boxes are filled.
    auto typeChanged = [this] {
        const int format = type_->currentIndex() == 0 ? 2 : 3;
        if (format != settings_.format) {
            // The size follows into the new measure.
            const double k = format == 2 ? 0.0254 / kDotsPerInch : kDotsPerInch / 0.0254;
            settings_.width *= k;
            settings_.height *= k;
            if (format == 3) {
                // Pixels are kept whole after the conversion.
                settings_.width = std::floor(settings_.width + 0.5);
                settings_.height = std::floor(settings_.height + 0.5);
            }
        }
        settings_.format = format;
        // Clearing and refilling moves the current index; with signals on, the unit handler would
        // overwrite the remembered unit before it is read below.
        unit_->blockSignals(true);
        unit_->clear();
        if (format == 2) {
            for (const LengthUnit& u : kLengthUnits)
                unit_->addItem(QString::fromUtf8(u.name));
            unit_->setCurrentIndex(std::clamp(remembered().unit, 0, int(std::size(kLengthUnits)) - 1));
        } else {
            unit_->addItem(QString::fromUtf8("пиксель"));
        }
        unit_->blockSignals(false);
        showSize();
    };
    // In the first mode the size is the window's and the fields are read-only; the other two keep
    // the current size and open the fields.
    auto modeChanged = [this] {
        const bool asWindow = mode_->currentIndex() == 0;
        width_->setReadOnly(asWindow);
        height_->setReadOnly(asWindow);
        if (asWindow) {
            settings_.width = windowWidth_;
            settings_.height = windowHeight_;
            if (settings_.format == 2) {
                settings_.width *= 0.0254 / kDotsPerInch;
                settings_.height *= 0.0254 / kDotsPerInch;
            }
        }
        showSize();
    };
    // Must come before the first typeChanged, which shows the size. The window's pixels are turned
    // into metres here because typeChanged converts only when the format changes.
    if (settings_.width <= 0 || settings_.height <= 0) {
        settings_.width = windowWidth_;
        settings_.height = windowHeight_;
        if (settings_.format == 2) {
            settings_.width *= 0.0254 / kDotsPerInch;
            settings_.height *= 0.0254 / kDotsPerInch;
        }
    }
    // Connected only after the type and mode boxes are filled, so filling them runs no handler on
    // a half-built dialog.
    QObject::connect(type_, &QComboBox::currentIndexChanged, this, typeChanged);
    QObject::connect(mode_, &QComboBox::currentIndexChanged, this, modeChanged);
    QObject::connect(unit_, &QComboBox::currentIndexChanged, this, [this] {
        // Stored at once, not on OK. For BMP the box holds a single entry, and its index would
        // wipe the chosen unit of length.
        if (settings_.format == 2)
            remembered().unit = unit_->currentIndex();
        showSize();
    });
    QObject::connect(width_, &QLineEdit::editingFinished, this, [this] { widthLeft(); });
    QObject::connect(height_, &QLineEdit::editingFinished, this, [this] { heightLeft(); });
    typeChanged();
    mode_->setCurrentIndex(std::clamp(remembered().mode, 0, 2));
    // Called by hand because setCurrentIndex gives no signal when the remembered mode is 0, the
    // index already current.
    modeChanged();
}

// Metres in one displayed unit, or 1 for pixels. Fields are multiplied by it on the way in and
// divided on the way out.
double SavePictureDialog::unitFactor() const
{
    if (settings_.format != 2)
        return 1.0;
    const int k = std::clamp(unit_->currentIndex(), 0, int(std::size(kLengthUnits)) - 1);
    return kLengthUnits[k].metres;
}

void SavePictureDialog::showSize()
{
    char text[64];
    if (settings_.format == 2) {
        // 0.254 m is shown as 25.40000 with centimetres chosen; changing the unit changes only the
        // text, not the stored size.
        std::snprintf(text, sizeof text, "%3.5f", settings_.width / unitFactor());
        width_->setText(QString::fromLatin1(text));
        std::snprintf(text, sizeof text, "%3.5f", settings_.height / unitFactor());
        height_->setText(QString::fromLatin1(text));
    } else {
        width_->setText(QString::number(int(settings_.width)));
        height_->setText(QString::number(int(settings_.height)));
    }
}

// Takes the width field into the settings. In proportional mode the height follows from the
// window's shape, rounded to whole pixels for BMP.
void SavePictureDialog::widthLeft()
{
    double v = 0;
    if (TryParseDouble(width_->text().trimmed().toStdString(), v) &&
        PictureSizeValid(v * unitFactor(), settings_.format)) {
        settings_.width = v * unitFactor();
        if (mode_->currentIndex() == 1) {
            settings_.height = FollowingHeight(settings_.width, windowWidth_, windowHeight_);
            if (settings_.format == 3)
                settings_.height = std::floor(settings_.height + 0.5);
        }
    } else {
        // Zero marks an unreadable or out-of-range entry; accept refuses it.
        settings_.width = 0;
    }
    showSize();
}

// The mirror of widthLeft: in proportional mode the width follows the height, so for a window of
// 800 by 600 height 300 gives width 400.
void SavePictureDialog::heightLeft()
{
    double v = 0;
    if (TryParseDouble(height_->text().trimmed().toStdString(), v) &&
        PictureSizeValid(v * unitFactor(), settings_.format)) {
        settings_.height = v * unitFactor();
        if (mode_->currentIndex() == 1) {
            settings_.width = windowHeight_ > 0 ? settings_.height * windowWidth_ / windowHeight_ : settings_.height;
            if (settings_.format == 3)
                settings_.width = std::floor(settings_.width + 0.5);
        }
    } else {
        settings_.height = 0;
    }
    showSize();
}

// The full path in the code page, or an empty string without a name, which callers treat like
// Cancel.
std::string SavePictureDialog::FileName() const
{
    std::string name = fromUtf8(name_->text().trimmed().toStdString());
    if (name.empty())
        return name;
    const std::string extension = settings_.format == 2 ? ".svg" : ".bmp";
    std::filesystem::path path = projectstorage::AnsiToPath(name);
    // The extension is added, not swapped, so a dot inside a title survives: "run.2" becomes
    // "run.2.bmp".
    if (path.extension() != extension)
        path += extension;
    const std::string folder = fromUtf8(folder_->text().trimmed().toStdString());
    // A name typed with an absolute path overrides the folder field.
    if (!folder.empty() && path.is_relative())
        path = projectstorage::AnsiToPath(folder) / path;
    return projectstorage::PathToAnsi(path);
}

void SavePictureDialog::accept()
{
    // Both fields are read again, so a value typed but not yet left still counts.
    widthLeft();
    heightLeft();
    // The first bad side gets a beep and the focus, and the dialog stays open.
    for (QLineEdit* field : {width_, height_}) {
        const double value = field == width_ ? settings_.width : settings_.height;
        if (!PictureSizeValid(value, settings_.format)) {
            QApplication::beep();
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    if (FileName().empty())
        return;
    settings_.keepAspect = keep_->isChecked() ? 1 : 0;
    // Reached only when all checks pass, so the next dialog starts from an accepted choice.
    Remembered& r = remembered();
    r.width = settings_.width;
    r.height = settings_.height;
    r.keepAspect = settings_.keepAspect;
    r.format = settings_.format;
    r.mode = mode_->currentIndex();
    QDialog::accept();
}

// Draws and writes one picture with settings the dialog has checked. False without a diagram,
// silently, or after a failed write, which is reported to the user.
bool WritePicture(const PictureSettings& settings, MonitorWindow& window, const std::string& fileName)
{
    if (!window.Monitor() || !window.Monitor()->diagram)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    if (settings.format == 2) {
        // The vector picture at 1200 dots per inch of its size in metres.
        const int x = std::max(1, int(std::lround(settings.width / 0.0254 * 1200)));
        // A height of 0.127 m is 5 inches, thus 6000 dots.
        const int y = std::max(1, int(std::lround(settings.height / 0.0254 * 1200)));
        ok = writeBytes(fileName, VectorPicture(window, x, y, 1200, settings.keepAspect));
    } else {
        const int cx = std::max(1, int(settings.width));
        const int cy = std::max(1, int(settings.height));
        QImage image(cx, cy, QImage::Format_RGB32);
        // A new image holds undefined pixels, and the diagram need not paint all of them.
        image.fill(Qt::white);
        paintInto(window, image, cx, cy, kDotsPerInch, settings.keepAspect);
        ok = writeBytes(fileName, bmpBytes(image));
    }
    // Restored before a failure is reported, so the message box does not appear under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        reportWriteFailure();
        return false;
    }
    // The folder of the written file is where the next export starts.
    remembered().folder = projectstorage::PathToAnsi(projectstorage::AnsiToPath(fileName).parent_path());
    // Also put into the path settings, where the dialog looks when no folder is remembered.
    PathSettings::instance().data_export_dir = remembered().folder;
    return true;
}

// Runs the given painting against an SVG generator and returns the document's bytes; nothing
// touches the disk.
QByteArray SvgPicture(QSize size, double dpi, const std::function<void(QPaintDevice&)>& paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the generator before the buffer is read.
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        // With the view box equal to the size, one drawing unit is one dot; the resolution then
        // gives the physical size, so 12000 dots at 1200 per inch are 10 inches.
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(int(dpi));
        svg.setDescription("Mekvora");
        paint(svg);
    }
    return buffer.data();
}

// The same resolution goes to the generator and to the paint target, so both agree on the size of
// a dot. Capturing by reference works because the painting is over before the return.
QByteArray VectorPicture(MonitorWindow& window, int x, int y, double dpi, int keepAspect)
{
    return SvgPicture(QSize(x, y), dpi,
                      [&](QPaintDevice& device) { paintInto(window, device, x, y, dpi, keepAspect); });
}

QSize ClipboardPictureSize(int cx, int cy)
{
    const double metresPerPixel = 0.0254 / kDotsPerInch;
    return QSize(std::max(1, int(std::lround(cx * metresPerPixel * 10000))),
                 std::max(1, int(std::lround(cy * metresPerPixel * 10000))));
}

// Copies the picture at its present size on screen, without the bar and scroll bars, and with
// proportions kept. False when there is no clipboard, picture or diagram.
bool CopyPictureToClipboard(MonitorWindow& window, bool asBitmap)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QWidget* picture = window.Picture();
    if (!clipboard || !picture || !window.Monitor() || !window.Monitor()->diagram)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int cx = std::max(1, picture->width());
    const int cy = std::max(1, picture->height());
    if (asBitmap) {
        QImage image(cx, cy, QImage::Format_RGB32);
        image.fill(Qt::white);
        paintInto(window, image, cx, cy, kDotsPerInch, 1);
        clipboard->setImage(image);
    } else {
        const QSize size = ClipboardPictureSize(cx, cy);
        // The clipboard takes ownership of this object, so it is not deleted here.
        auto* data = new QMimeData;
        data->setData("image/svg+xml", VectorPicture(window, size.width(), size.height(), 2540, 1));
        clipboard->setMimeData(data);
    }
    QApplication::restoreOverrideCursor();
    return true;
}

namespace {

// The dialog for one monitor; the chosen file (empty after Cancel).
std::string choosePictureFile(PictureSettings& settings, MonitorWindow& window, const std::string& initialName,
                              bool nameLocked)
{
    // The size of the picture area, not of the whole window, is what the first size mode offers.
    const QWidget* picture = window.Picture();
    const int w = picture ? picture->width() : window.width();
    const int h = picture ? picture->height() : window.height();
    SavePictureDialog dialog(settings, w, h, initialName, nameLocked, &window);
    if (vdwin::runModal(dialog) != QDialog::Accepted)
        return {};
    // Read while the dialog still exists, since the name is put together from its fields.
    return dialog.FileName();
}

}  // namespace

// False after Cancel, a refused replacement or a failed write alike.
bool SaveMonitorPicture(MonitorWindow& window)
{
    PictureSettings settings = NewPictureSettings();
    const std::string file = choosePictureFile(settings, window, SafePictureName(window.Monitor()->title), false);
    if (file.empty() || !askOverwrite(file))
        return false;
    return WritePicture(settings, window, file);
}

// Saves every open monitor that has a diagram, asking for the settings once, at the first of them.
// Only Cancel in that dialog gives false; a refused replacement or a failed write passes on to the
// next monitor, and no open monitors count as success.
bool SaveAllMonitorPictures()
{
    const std::vector<MonitorWindow*> windows = OpenMonitors();
    if (windows.empty())
        return true;
    PictureSettings settings = NewPictureSettings();
    std::string folder;
    std::string extension;
    bool first = true;
    for (MonitorWindow* window : windows) {
        if (!window->Monitor() || !window->Monitor()->diagram)
            continue;
        const std::string safe = SafePictureName(window->Monitor()->title);
        std::string file;
        if (first) {
            // The name is locked because each file is named after its own monitor's title.
            file = choosePictureFile(settings, *window, safe, true);
            if (file.empty())
                return false;
            // Folder and extension come from the dialog's finished path: with "out" and ".svg", a
            // later monitor titled "a/b" goes to "a_b.svg" in "out".
            const std::filesystem::path path = projectstorage::AnsiToPath(file);
            folder = projectstorage::PathToAnsi(path.parent_path());
            extension = projectstorage::PathToAnsi(path.extension());
            first = false;
        } else {
            file = projectstorage::PathToAnsi(projectstorage::AnsiToPath(folder) /
                                              projectstorage::AnsiToPath(safe + extension));
        }
        // Two monitors with the same title get the same file name, so the second one asks before
        // it replaces the first.
        if (!askOverwrite(file))
            continue;
        WritePicture(settings, *window, file);
    }
    return true;
}

}  // namespace vdmon
