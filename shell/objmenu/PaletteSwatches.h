// The colour buttons of the palette dialogs: a swatch painted with its colour (black-framed while it has the
// focus) and the grid of the program's 100 palette colours, shared by every dialog that picks a palette index.
#pragma once

#include <cstdint>
#include <functional>

#include <QPushButton>

class QGridLayout;
class QPainter;
class QWidget;

namespace objmenu {

// Fills the window's rectangle with the colour (0x00BBGGRR); when focused, the rectangle is filled black first
// and the colour drawn inset by 3 pixels on every side. Without a painter one is opened on the window (so
// only from the window's own paint event).
void PaintColourSwatch(std::uint32_t colour, bool focused, QWidget* window, QPainter* painter = nullptr);

// A button that shows a colour and nothing else.
class ColourSwatch : public QPushButton {
public:
    ColourSwatch(std::uint32_t colour, QWidget* parent);
    std::uint32_t Colour() const { return colour_; }
    void SetColour(std::uint32_t colour);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::uint32_t colour_;
};

// The 100 palette buttons, "c101" to "c200" (button id - 101 is the palette index), ten to a row; a click
// hands the button's index to `choose`.
QGridLayout* MakePaletteGrid(QWidget* dialog, const std::function<void(int)>& choose);

// The preview "c300" of the current palette colour.
ColourSwatch* MakePalettePreview(QWidget* dialog, int index);

}  // namespace objmenu
