/*
 * Keeps the names, pens and results table that describe a set of curves, with a shared palette
 * supplying pens until one is set explicitly. GetPens builds defaults on demand, and the first
 * SetPen stores them as the set's own. Palette changes therefore reach only sets without stored
 * pens.
 */
#include "shell/monitors/core/CurveSet.h"

#include <algorithm>

#include "model/tables/Table.h"

namespace monitors {

CurvePaletteRecord& CurvePalette()
{
    static CurvePaletteRecord palette{{Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(51, 153, 102), Rgb(0, 0, 255),
                                       Rgb(204, 51, 153), Rgb(0, 204, 255), Rgb(204, 76, 0)},
                                      7};
    return palette;
}

void ContrastFirstCurveColour(std::uint32_t background)
{
    const int channels[3] = {static_cast<int>(background & 0xff), static_cast<int>((background >> 8) & 0xff),
                             static_cast<int>((background >> 16) & 0xff)};
    // A mid-grey channel is nearly its own complement (127 gives 128), so the curve would vanish
    // into the background.
    for (int c : channels)
        if (c >= 117 && c <= 137)
            return;
    CurvePalette().colours[0] = Rgb(255 - channels[0], 255 - channels[1], 255 - channels[2]);
}

CurveSet::CurveSet() = default;
// Defined here because deleting table_ needs the complete Table type, which the header only
// declares.
CurveSet::~CurveSet() = default;

void CurveSet::Reset()
{
    names_.clear();
    argument_.clear();
    pens_.reset();
    table_.reset();
}

void CurveSet::AddName(const std::string& text)
{
    if (argumentMode_) {
        argument_ = text;
        return;
    }
    if (std::find(names_.begin(), names_.end(), text) == names_.end())
        names_.push_back(text);
}

std::size_t CurveSet::CopyNames(std::vector<std::string>& target) const
{
    target.insert(target.end(), names_.begin(), names_.end());
    return target.size();
}

std::vector<EaselPen> CurveSet::GetPens() const
{
    if (pens_)
        return *pens_;
    const CurvePaletteRecord& palette = CurvePalette();
    std::vector<EaselPen> pens(names_.size() + 1);
    pens[0] = {static_cast<std::int32_t>(palette.colours[0]), kPenSolid, defaultWidth_};
    // Curve 1 takes colour 0, like the argument, and colours repeat after palette.count curves.
    for (std::size_t i = 1; i < pens.size(); ++i)
        pens[i] = {static_cast<std::int32_t>(palette.colours[(i - 1) % static_cast<std::size_t>(palette.count)]),
                   kPenSolid, defaultWidth_};
    return pens;
}

// The stored list is sized for the names present at the first call; later names do not extend it,
// and an index beyond it is ignored.
void CurveSet::SetPen(std::size_t index, const EaselPen& pen)
{
    if (!pens_)
        pens_ = std::make_unique<std::vector<EaselPen>>(GetPens());
    if (index < pens_->size())
        (*pens_)[index] = pen;
}

void CurveSet::SetTable(std::unique_ptr<Table> table) { table_ = std::move(table); }

DiagramColumn::DiagramColumn(std::int16_t n, std::int16_t columnNumber)
    : labelCount(n), column(columnNumber),
      labels(static_cast<std::size_t>(std::max<int>(n, 0) + 1), std::string(10, ' ')), text(39, ' ')
{
}

}  // namespace monitors
