// What a monitor or the sensor-value board knows about its curves before drawing them (names, argument,
// caption, pens, an optional results table), the default curve colours, and the per-column record of a
// table diagram.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Table;

namespace monitors {

// Colours are 0x00BBGGRR values.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

// Solid pen style; widths are in millimetres for curves (0: the thinnest line).
inline constexpr int kPenSolid = 0;
inline constexpr int kPenDash = 1;
inline constexpr int kPenDot = 2;

struct EaselPen {
    std::int32_t colour = 15;
    std::int32_t style = kPenSolid;
    double width = 0;

    EaselPen Set(std::int32_t c, std::int32_t s, double w)
    {
        const EaselPen previous = *this;
        colour = c;
        style = s;
        width = w;
        return previous;
    }
    EaselPen Exchange(const EaselPen& other)
    {
        const EaselPen previous = *this;
        *this = other;
        return previous;
    }
};

// The seven default curve colours of monitors and boards; the first follows the monitor background.
struct CurvePaletteRecord {
    std::array<std::uint32_t, 7> colours;
    int count = 7;
};
CurvePaletteRecord& CurvePalette();
// Makes the first colour the complement of the background when every channel differs from 127 by more
// than 10; otherwise nothing changes.
void ContrastFirstCurveColour(std::uint32_t background);

class CurveSet {
public:
    CurveSet();
    ~CurveSet();
    CurveSet(const CurveSet&) = delete;
    CurveSet& operator=(const CurveSet&) = delete;

    // Drops names, argument, pens and table; the caption stays.
    void Reset();
    void SetCaption(const std::string& text) { caption_ = text; }
    void ExpectArgumentName() { argumentMode_ = true; }
    void ExpectCurveNames() { argumentMode_ = false; }
    // The argument name in argument mode, else a new curve name unless an equal one is there.
    void AddName(const std::string& text);
    // Appends copies of the curve names; returns the target's count.
    std::size_t CopyNames(std::vector<std::string>& target) const;
    // count + 1 pens: the stored ones, or the palette defaults (entry 0 the argument's).
    std::vector<EaselPen> GetPens() const;
    void SetPen(std::size_t index, const EaselPen& pen);

    const std::vector<std::string>& Names() const { return names_; }
    const std::string& ArgumentName() const { return argument_; }
    const std::string& Caption() const { return caption_; }
    bool HasPens() const { return pens_ != nullptr; }
    bool ArgumentMode() const { return argumentMode_; }
    Table* GetTable() const { return table_.get(); }
    void SetTable(std::unique_ptr<Table> table);
    double DefaultLineWidth() const { return defaultWidth_; }

private:
    std::vector<std::string> names_;
    std::string argument_;
    std::string caption_;
    std::unique_ptr<std::vector<EaselPen>> pens_;
    std::unique_ptr<Table> table_;
    bool argumentMode_ = false;
    double defaultWidth_ = 0.5;
};

// The per-column record of a table diagram: scale bounds, labels and the scale settings of a column.
struct DiagramColumn {
    DiagramColumn(std::int16_t labelCount, std::int16_t columnNumber);
    DiagramColumn(const DiagramColumn& other) = default;

    std::int32_t reserved = 0;
    float lower = 0.0f;
    float upper = 1.0f;
    std::int16_t labelCount = 0;
    std::string name;
    std::int16_t column = 0;
    bool flag = false;
    bool boundsSet = false;
    std::string unitText;
    bool enabled = true;
    double scaleBase = 1.0;
    double scaleRatio = 10.0;
    std::int32_t scaleCount = 1;
    std::vector<std::string> labels;  // labelCount + 1 texts of 10 blanks
    std::string text;                 // 39 blanks
};

}  // namespace monitors
