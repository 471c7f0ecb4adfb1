#include "PrePostUI/dlgs/CellFormat.h"

#include <cmath>

#include "base/VisualSettings.h"

namespace vd::window {

int cellWidth() { return VisualSettings::instance().digits_after_point + 14; }

QString formatValue(double x)
{
    const VisualSettings& settings = VisualSettings::instance();
    const int width = settings.digits_after_point + 14;
    const double magnitude = std::abs(x);
    if (magnitude < settings.min_not_zero) {
        QString cell(width, QLatin1Char(' '));
        if (width > 8)
            cell[8] = QLatin1Char('0');
        return cell;
    }
    const bool fixed = magnitude >= 0.1 && magnitude < 1e6;
    QString text;
    text.setNum(x, fixed ? 'f' : 'e', settings.digits_after_point);
    // A double holds about fifteen significant digits; the ones a longer notation shows past them are noise.
    const int keep = fixed && magnitude < 1 ? 16 : 15;
    int digits = 0;
    for (QChar& c : text) {
        if (c == QLatin1Char('e'))
            break;
        if (c.isDigit() && ++digits > keep)
            c = QLatin1Char('0');
    }
    if (fixed)
        text += QStringLiteral("    ");
    return text.rightJustified(width, QLatin1Char(' '));
}

QString centreText(const QString& text, int width)
{
    const int before = (width - static_cast<int>(text.size()) - 3) / 2;
    const int blanks = before > 0 ? before : 0;
    return QString(blanks, QLatin1Char(' ')) + text.leftJustified(width - blanks, QLatin1Char(' '));
}

namespace {

QString header(std::initializer_list<const char*> names)
{
    const int width = cellWidth();
    QString out;
    for (const char* name : names)
        out += centreText(QString::fromLatin1(name), width);
    return out;
}

}  // namespace

QString tensorHeader() { return header({"xx", "xy", "xz", "yx", "yy", "yz", "zx", "zy", "zz"}); }
QString symTensorHeader() { return header({"xx", "xy", "xz", "yy", "yz", "zz"}); }
QString forceMomentHeader() { return header({"force_x", "force_y", "force_z", "moment_x", "moment_y", "moment_z"}); }
QString vectorHeader() { return header({"x", "y", "z"}); }

}  // namespace vd::window
