// Number cells of the parameter tables and text views: a number right-aligned in a cell of
// digits_after_point + 14 characters (fixed or exponent notation, so that the units digits line up), and the
// component headings centred over them.
#pragma once

#include <QString>
#include <QStringList>

namespace vd::window {

// The cell width of the current visual settings: digits_after_point + 14.
int cellWidth();

// x in a cell of cellWidth() characters: fixed notation with four blanks after it when 0.1 <= |x| < 1e6,
// exponent notation otherwise, digits past the fifteenth significant one written as 0; a magnitude under
// min_not_zero is a lone "0" at position 8.
QString formatValue(double x);

// (width - length - 3) / 2 blanks, then the text left-aligned in the rest of the width (never cut).
QString centreText(const QString& text, int width);
inline QString centerInCell(const QString& text, int width) { return centreText(text, width); }

// The heading cells "xx" ... "zz" (nine), "xx" "xy" "xz" "yy" "yz" "zz" (six), "force_x" ... "moment_z" (six) and
// "x" "y" "z" (three), each centred in cellWidth() and joined.
QString tensorHeader();
QString symTensorHeader();
QString forceMomentHeader();
QString vectorHeader();

}  // namespace vd::window
