/*
 * Runs Qt's colour dialog modally on a packed colour, unpacking it to a QColor on the way in and
 * packing the choice on the way out. One static array of custom colours is copied into the dialog
 * class before each run and read back after it, whatever the answer.
 */
#include "shell/objmenu/ColourChooser.h"

#include <QColorDialog>

#include <algorithm>

#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"

namespace objmenu {

namespace {

// Red sits in the lowest byte: 0x0080FF gives red 255, green 128 and blue 0. Bits above the third
// byte are dropped.
QColor Unpack(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

std::uint32_t Pack(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

}  // namespace

std::array<std::uint32_t, 16>& CustomColours()
{
    static std::array<std::uint32_t, 16> colours = [] {
        std::array<std::uint32_t, 16> white{};
        white.fill(0xFFFFFF);
        return white;
    }();
    return colours;
}

bool ChooseColorDialog(std::uint32_t& colour, QWidget* owner)
{
    if (!owner)
        owner = vdFrameWindow::instance();
    auto& custom = CustomColours();
    const int count = std::min<int>(QColorDialog::customCount(), static_cast<int>(custom.size()));
    for (int i = 0; i < count; ++i)
        QColorDialog::setCustomColor(i, Unpack(custom[i]));
    QColorDialog dialog(Unpack(colour), owner);
    dialog.setObjectName("ChooseColor");
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const int answer = vdwin::runModal(dialog);
    // The custom colours the user set stay offered, also after a cancelled chooser.
    for (int i = 0; i < count; ++i)
        custom[i] = Pack(QColorDialog::customColor(i));
    if (answer != QDialog::Accepted)
        return false;
    colour = Pack(dialog.currentColor());
    return true;
}

}  // namespace objmenu
