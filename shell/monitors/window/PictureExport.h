// Pictures of the monitors in files: the window paints itself again (its picture request) into a bitmap or a
// vector picture at the chosen size; the picture is never taken from the screen. The save dialog
// "SAVEPICTURE" offers the size, its unit and how it follows the window.
#pragma once

#include <functional>
#include <string>

#include <QByteArray>
#include <QDialog>
#include <QPaintDevice>
#include <QSize>

class QComboBox;
class QLineEdit;
class QCheckBox;

namespace vdmon {

class MonitorWindow;

// One save's settings, made from the choices last made while the program runs.
struct PictureSettings {
    // Metres for a vector picture, pixels for a bitmap.
    double width = 0;
    double height = 0;
    int keepAspect = 1;
    // 2 a vector picture (SVG), 3 a bitmap (BMP).
    int format = 3;
    int quality1 = 75;
    int quality2 = 75;
};
PictureSettings NewPictureSettings();

// The size of a picture of w × h pixels when its width is typed in size mode 1 (the height follows).
double FollowingHeight(double width, double windowWidth, double windowHeight);
// A picture size as typed (in metres for a vector picture, pixels for a bitmap): at least 0.01, and for a vector
// picture at most 1 m.
bool PictureSizeValid(double value, int format);
// A monitor title as a file name: no folders, no "..", no characters a file name may not hold.
std::string SafePictureName(const std::string& title);

// "SAVEPICTURE": the folder field "folder", the file name field "name" (its extension follows the type) and the type
// list "type" ("SVG(*.svg)", "BMP(*.bmp)"), the size-mode list 1001 (as the window, the height following the width,
// free), the unit list 1002, width 1003, height 1004, keep-aspect 1007, the picture button 1008 (no action), the two
// quality bars 1009 and 1010 with their labels 1011 and 1012 (only for a format that has none here, so always
// disabled). OK with a size that is not valid beeps, selects the field and stays.
class SavePictureDialog : public QDialog {
public:
    SavePictureDialog(PictureSettings& settings, int windowWidth, int windowHeight, const std::string& name,
                      bool nameLocked, QWidget* parent = nullptr);
    std::string FileName() const;
    void accept() override;

private:
    void showSize();
    void widthLeft();
    void heightLeft();
    double unitFactor() const;
    PictureSettings& settings_;
    int windowWidth_;
    int windowHeight_;
    QLineEdit* folder_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* mode_ = nullptr;
    QComboBox* unit_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QCheckBox* keep_ = nullptr;
};

// The picture of the monitor at the settings' size in the file: a 24-bit BMP for format 3, an SVG for format
// 2. A failed write shows (3, 6) and gives false.
bool WritePicture(const PictureSettings& settings, MonitorWindow& window, const std::string& fileName);
// The picture of the monitor at the size of its picture window on the clipboard: as a bitmap, or as an SVG vector
// picture ("image/svg+xml") in tenths of a millimetre at 2540 dots per inch. False without a diagram.
bool CopyPictureToClipboard(MonitorWindow& window, bool asBitmap);
// The monitor's vector picture (SVG) of x × y device units at dpi.
QByteArray VectorPicture(MonitorWindow& window, int x, int y, double dpi, int keepAspect);
// The size a window of cx × cy pixels has on the clipboard as a vector picture: tenths of a millimetre at the
// screen's resolution (drawn at 2540 dots per inch).
QSize ClipboardPictureSize(int cx, int cy);
// An SVG picture of size's units at dpi, painted by `paint`.
QByteArray SvgPicture(QSize size, double dpi, const std::function<void(QPaintDevice&)>& paint);
// The save dialog for the monitor (command 1315); false after Cancel.
bool SaveMonitorPicture(MonitorWindow& window);
// Every monitor of the current project (command 2326): the first asks for the settings and the folder, the
// others are written there under their titles (made safe) with the same type and size; an existing file is
// written over only after a yes. False when the first was cancelled.
bool SaveAllMonitorPictures();

}  // namespace vdmon
