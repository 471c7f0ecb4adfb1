// The text form of result tables: Table::Read over the model-language lexer in its unit mode, and
// Table::Write.
#include "model/tables/TableText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <fstream>
#include <limits>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "model/language/dmsErrorTF.h"
#include "model/language/dmsLexer.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"

namespace {

bool g_readingTableText = false;

// Sets the mark for the time of one read, whatever way the read ends.
struct ReadingMark {
    ReadingMark() { g_readingTableText = true; }
    ~ReadingMark() { g_readingTableText = false; }
};

// Thrown for a reader error inside one read; carries the reader code.
struct TableReadError {
    int code;
    std::int32_t line;
    std::int32_t column;
};

bool SameFactor(double a, double b) { return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b)); }

bool ReadsBackAs(const std::string& text, const Unit& unit)
{
    const ParsedUnit parsed = parseUnitExpression(text);
    return parsed.ok && parsed.unit.exponents == unit.exponents && SameFactor(parsed.unit.factor, unit.factor);
}

// The label of a column from its raw header text (up to, not including, the closing bracket).
std::string HeaderLabel(std::string_view raw)
{
    while (!raw.empty() && dmsLexer::IsBlank(static_cast<unsigned char>(raw.front())))
        raw.remove_prefix(1);
    if (!raw.empty() && dmsLexer::IsBlank(static_cast<unsigned char>(raw.back()))) {
        std::size_t blank = 0;
        while (blank < raw.size() && !dmsLexer::IsBlank(static_cast<unsigned char>(raw[blank])))
            ++blank;
        raw = raw.substr(0, blank);
    }
    const std::size_t open = raw.rfind('[');
    if (open != std::string_view::npos && open + 1 < raw.size())
        raw = raw.substr(open + 1);
    const std::size_t close = raw.find(']');
    if (close != std::string_view::npos)
        raw = raw.substr(0, close);
    return "[" + std::string(raw) + " ]";
}

// The header text after a column's name.
std::string HeaderUnitPart(const Table& table, std::int32_t column)
{
    if (const Unit* unit = table.ColumnUnit(column)) {
        bool found = false;
        const std::string text = ExactUnitText(*unit, found);
        if (found)
            return text.empty() ? " [ ]" : "[" + text + " ]";
    }
    const std::string label = table.ColumnLabel(column);
    return label.empty() ? " [ ]" : label;
}

// A cell as the number format prints it; positive infinity carries its sign, which the reader needs.
std::string CellText(const NumberFormat& format, double value)
{
    if (!(std::isinf(value) && value > 0))
        return format.Format(value);
    std::string text = "+inf";
    if (format.width > static_cast<int>(text.size()))
        text.insert(0, static_cast<std::size_t>(format.width) - text.size(), ' ');
    return text;
}

}  // namespace

TextPosition PositionInText(std::string_view text, std::int64_t offset)
{
    TextPosition at;
    const auto end =
        static_cast<std::size_t>(std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(text.size())));
    for (std::size_t p = 0; p < end; ++p) {
        const char c = text[p];
        if (c == '\r' && p + 1 < end && text[p + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

bool IsReadingTableText() { return g_readingTableText; }
TableTextReadingMark::TableTextReadingMark() { g_readingTableText = true; }
TableTextReadingMark::~TableTextReadingMark() { g_readingTableText = false; }

std::string ExactUnitText(const Unit& unit, bool& found)
{
    found = true;
    if (unit.isDimensionless() && SameFactor(unit.factor, 1.0))
        return {};
    // One symbol of the unit's own quantity ("1" alone is no unit text the parser takes).
    for (const auto& symbol : unitSymbolTable) {
        const std::string text = symbol.symbol;
        if (text != "1" && baseUnitTable[static_cast<std::size_t>(symbol.quantityCode)].exponents == unit.exponents &&
            ReadsBackAs(text, unit))
            return text;
    }
    // A product of symbols with powers, one symbol per dimension; the SI symbols are tried first.
    static constexpr struct {
        int dimension;
        int quantity;
    } kOrder[] = {{kMass, kQuantityMass},   {kLength, kQuantityLength},           {kTime, kQuantityTime},
                  {kAngle, kQuantityAngle}, {kTemperature, kQuantityTemperature}, {kCurrent, kQuantityCurrent}};
    std::array<const char*, 6> chosen{};
    auto compose = [&]() {
        std::string numerator;
        std::string denominator;
        for (std::size_t k = 0; k < std::size(kOrder); ++k) {
            const int e = unit.exponents[static_cast<std::size_t>(kOrder[k].dimension)];
            if (e == 0)
                continue;
            std::string& part = e > 0 ? numerator : denominator;
            if (!part.empty())
                part += ' ';
            part += chosen[k];
            if (std::abs(e) != 1)
                part += std::to_string(std::abs(e));
        }
        if (denominator.empty())
            return numerator;
        return (numerator.empty() ? std::string("1") : numerator) + " / " + denominator;
    };
    std::string text;
    std::function<bool(std::size_t)> choose = [&](std::size_t k) {
        if (k == std::size(kOrder)) {
            text = compose();
            return ReadsBackAs(text, unit);
        }
        if (unit.exponents[static_cast<std::size_t>(kOrder[k].dimension)] == 0)
            return choose(k + 1);
        chosen[k] = baseUnitTable[static_cast<std::size_t>(kOrder[k].quantity)].name;
        if (choose(k + 1))
            return true;
        for (const auto& symbol : unitSymbolTable) {
            if (symbol.quantityCode != kOrder[k].quantity || symbol.factor == 1.0)
                continue;
            chosen[k] = symbol.symbol;
            if (choose(k + 1))
                return true;
        }
        return false;
    };
    if (choose(0))
        return text;
    found = false;
    return {};
}

// ---------------------------------------------------------------------------------------------
// reading

void Table::ReadText(saFile& source)
{
    dmsLexer lexer;
    lexer.unitsMode = true;
    lexer.keepComments = false;
    lexer.allowIndex = true;
    lexer.SetSource(&source);

    auto fail = [&lexer](int code) {
        return TableReadError{code, static_cast<std::int32_t>(lexer.reader.line), lexer.reader.column};
    };
    auto next = [&lexer, &fail]() {
        const int rc = lexer.NextToken();
        if (rc != 0 && !(rc == TF_END && lexer.kind == TK_END))
            throw fail(rc);
        return lexer.kind;
    };
    auto number = [&](bool insideRow, bool& ended) {
        ended = false;
        auto kind = next();
        if (kind == TK_END) {
            if (insideRow)
                throw fail(TF_UNEXPECTED_END);
            ended = true;
            return 0.0;
        }
        bool minus = false;
        if (kind == TK_PLUS || kind == TK_MINUS) {
            minus = kind == TK_MINUS;
            kind = next();
            if (kind == TK_END) {
                if (insideRow)
                    throw fail(TF_UNEXPECTED_END);
                ended = true;
                return 0.0;
            }
        }
        if (kind != TK_NUMBER)
            throw fail(39);
        return minus ? -lexer.number : lexer.number;
    };
    // The first "nan" of a column is remembered where it stands (the reader has already passed the
    // blank after it), for the owners that need numbers.
    std::vector<dmsErrorTF> notANumberAt;
    auto note = [&](std::int32_t column, double value) {
        dmsErrorTF& at = notANumberAt[static_cast<std::size_t>(column)];
        if (!std::isnan(value) || at.code != 0)
            return;
        const TextPosition position = PositionInText(source.Text(), lexer.tokenStart);
        at.source = source.Name();
        at.code = 39;
        at.line = position.line;
        at.column = position.column;
    };

    if (next() != TK_NUMBER)
        throw fail(39);
    // The count is refused before anything is allocated for it.
    const double count = lexer.number;
    if (!(count >= 1.0) || count >= static_cast<double>(kMaxTableColumns) + 1.0)
        throw fail(39);
    const auto columns = static_cast<std::int32_t>(count);

    SetShape(columns, 0, false);
    names_.emplace(static_cast<std::size_t>(columns));
    labels_.emplace(static_cast<std::size_t>(columns));
    units_.emplace(static_cast<std::size_t>(columns));
    for (std::int32_t i = 0; i < columns; ++i) {
        const auto kind = next();
        if (kind != TK_NAME && kind != TK_DOTTED)
            throw fail(39);
        const auto k = static_cast<std::size_t>(i);
        (*units_)[k] = lexer.unit;
        (*names_)[k] = lexer.text;
        const std::int64_t close = source.Tell() - 1;
        const std::string_view all = source.Text();
        const std::int64_t start = std::min<std::int64_t>(lexer.tokenStart, close);
        (*labels_)[k] =
            HeaderLabel(all.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(close - start)));
    }

    notANumberAt.resize(static_cast<std::size_t>(columns));
    std::vector<double> row(static_cast<std::size_t>(columns));
    for (;;) {
        bool ended = false;
        row[0] = number(false, ended);
        if (ended)
            break;
        note(0, row[0]);
        for (std::int32_t i = 1; i < columns; ++i) {
            row[static_cast<std::size_t>(i)] = number(true, ended);
            note(i, row[static_cast<std::size_t>(i)]);
        }
        AddRow(row.data());
    }
    notANumberAt_ = std::move(notANumberAt);
}

bool Table::Read(saFile& source)
{
    readError_ = dmsErrorTF{};
    for (;;) {
        Clear();
        if (!source.Open()) {
            logErrorArgs2(3, 0, source.Name(), defaultFileFolder());
            return false;
        }
        ReadingMark mark;
        try {
            ReadText(source);
            source.Close();
            return true;
        } catch (const TableReadError& failure) {
            source.Close();
            dmsErrorTF error;
            error.source = source.Name();
            error.code = failure.code;
            error.line = failure.line;
            error.column = failure.column;
            readError_ = error;
            if (!ReportParseError(nullptr, error, false))
                return false;
            // The user mended the text: read it again from the file.
            saMapFile::ForgetCachedText(source.Name());
        } catch (const dmsFileError& failure) {
            source.Close();
            Clear();
            if (failure.code == TF_FILE)
                logErrorArgs2(3, 0, source.Name(), defaultFileFolder());
            return false;
        } catch (...) {
            source.Close();
            Clear();
            return false;
        }
    }
}

bool TableD::Read(saFile& source)
{
    factors_.reset();
    const bool read = Table::Read(source);
    FactorsFromUnits();
    return read;
}

// ---------------------------------------------------------------------------------------------
// writing

bool Table::Write(const std::string& fileName, const std::vector<std::string>& comments) const
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const auto& line : comments)
        out << "//" << line << "\n";
    const std::int32_t values = ValueColumnCount();
    out << values << "\n";
    for (std::int32_t i = 0; i < values; ++i) {
        const std::string name = ColumnName(i);
        std::string unitPart = HeaderUnitPart(*this, i);
        // A dotted name directly before a bracket would read as an element index.
        if (name.find('.') != std::string::npos && !unitPart.empty() && unitPart.front() == '[')
            unitPart.insert(unitPart.begin(), ' ');
        out << name << unitPart << "\t";
    }
    const std::string zeros(static_cast<std::size_t>(std::max(format_.width, 0)), '0');
    for (std::int64_t r = 0; r < rowCount_; ++r) {
        out << "\n";
        for (std::int32_t i = 0; i < values; ++i) {
            if (r >= ColumnLength(i))
                out << zeros;
            else
                out << CellText(format_, Cell(i, r));
            out << "\t";
        }
    }
    out.close();
    return !out.fail();
}
