/*
 * Shows palette colours as buttons. A ColourSwatch paints itself through PaintColourSwatch, the
 * grid reports the index of the swatch clicked, and the preview is a wide swatch recoloured
 * through SetColour.
 */
#include "shell/objmenu/PaletteSwatches.h"

#include <algorithm>

#include <QGridLayout>
#include <QPainter>

#include "model/core/EditingServices.h"

namespace objmenu {

void PaintColourSwatch(std::uint32_t colour, bool focused, QWidget* window, QPainter* painter)
{
    if (!window)
        return;
    QPainter own;
    // Qt lets a painter open on a widget only while that widget is being painted, so callers
    // without a painter must be inside paintEvent.
    if (!painter) {
        own.begin(window);
        painter = &own;
    }
    QRect r = window->rect();
    // Focus shows as a black ring 3 pixels wide, leaving 16 by 12 of a 22 by 18 swatch.
    if (focused) {
        painter->fillRect(r, Qt::black);
        r.adjust(3, 3, -3, -3);
    }
    painter->fillRect(r, QColor(int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff)));
}

ColourSwatch::ColourSwatch(std::uint32_t colour, QWidget* parent) : QPushButton(parent), colour_(colour)
{
    setFixedSize(22, 18);
    setAutoDefault(false);
}

void ColourSwatch::SetColour(std::uint32_t colour)
{
    colour_ = colour;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent*) { PaintColourSwatch(colour_, hasFocus(), this); }

QGridLayout* MakePaletteGrid(QWidget* dialog, const std::function<void(int)>& choose)
{
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int i = 0; i < 100; ++i) {
        // Index 37 is named c138 and sits in row 3, column 7.
        auto* button = new ColourSwatch(PaletteColor(nullptr, i), dialog);
        button->setObjectName(QStringLiteral("c%1").arg(101 + i));
        QObject::connect(button, &QPushButton::clicked, dialog, [choose, i] {
            if (choose)
                choose(i);
        });
        grid->addWidget(button, i / 10, i % 10);
    }
    return grid;
}

ColourSwatch* MakePalettePreview(QWidget* dialog, int index)
{
    auto* preview = new ColourSwatch(PaletteColor(nullptr, std::clamp(index, 0, 99)), dialog);
    preview->setObjectName("c300");
    preview->setFixedSize(238, 24);
    preview->setFocusPolicy(Qt::NoFocus);
    return preview;
}

}  // namespace objmenu
