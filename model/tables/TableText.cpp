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
#include "base/TextCodec.h"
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

// Where the last word of a column name made of several words starts, for a header at start: plain words
// split by spaces on one line, the last one followed by a space and the bracket of its unit, as the result
// files declare such a column ("Критерий оптимальности []"); -1 for any other text. A tab is no part of a
// name: the writer puts tabs between the columns.
std::int64_t LastWordOfSpacedName(std::string_view all, std::int64_t start)
{
    const auto size = static_cast<std::int64_t>(all.size());
    auto at = [&](std::int64_t p) { return static_cast<unsigned char>(all[static_cast<std::size_t>(p)]); };
    std::int64_t p = start;
    for (int words = 1;; ++words) {
        if (p >= size || !dmsLexer::IsNameStart(at(p)))
            return -1;
        const std::int64_t word = p;
        while (p < size && dmsLexer::IsNameChar(at(p)))
            ++p;
        const std::int64_t end = p;
        while (p < size && at(p) == ' ')
            ++p;
        if (p == end || p >= size)
            return -1;
        if (at(p) == '[')
            return words > 1 ? word : -1;
    }
}

// Whether the header token at start, a number that the lexer has read with its bracketed unit up to end,
// is the name Table::ColumnName gives a column without a name: decimal digits and a point ("0.", "12.").
bool IsIndexName(std::string_view all, std::int64_t start, std::int64_t end, std::string& name)
{
    if (end <= start || all[static_cast<std::size_t>(end - 1)] != ']')
        return false;
    std::size_t p = static_cast<std::size_t>(start);
    while (p < all.size() && all[p] >= '0' && all[p] <= '9')
        ++p;
    if (p == static_cast<std::size_t>(start) || p + 1 >= all.size() || all[p] != '.' ||
        !dmsLexer::IsBlank(static_cast<unsigned char>(all[p + 1])))
        return false;
    name.assign(all.substr(static_cast<std::size_t>(start), p + 1 - static_cast<std::size_t>(start)));
    return true;
}

// Sets the lexer's reader to the offset to of the text, on the line the reader stands on.
void MoveReaderOnLine(dmsLexer& lexer, saFile& source, std::int64_t to)
{
    const std::string_view all = source.Text();
    lexer.reader.column += static_cast<std::int32_t>(to - source.Tell());
    lexer.reader.previousColumn = lexer.reader.column - 1;
    lexer.reader.lastChar = to > 0 ? static_cast<unsigned char>(all[static_cast<std::size_t>(to - 1)]) : 0;
    source.SetPosition(to);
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

const std::string& FailedValueCellText()
{
    static const std::string text = fromUtf8("Ошибка расчета критерия");
    return text;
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
    // The text a result file writes where a value could not be computed stands for a value that is not a
    // number: after the lexer refused it as a name, the reader passes over it.
    const std::string& failed = FailedValueCellText();
    auto passFailedCell = [&](std::int64_t from) {
        const std::string_view all = source.Text();
        const auto start = static_cast<std::size_t>(lexer.tokenStart);
        const std::size_t end = start + failed.size();
        if (lexer.kind != TK_NAME || lexer.tokenStart < from || all.compare(start, failed.size(), failed) != 0 ||
            (end < all.size() && !dmsLexer::IsBlank(static_cast<unsigned char>(all[end]))))
            return false;
        MoveReaderOnLine(lexer, source, static_cast<std::int64_t>(end));
        lexer.kind = TK_NUMBER;
        lexer.number = std::numeric_limits<double>::quiet_NaN();
        return true;
    };
    auto number = [&](bool insideRow, bool& ended) {
        ended = false;
        std::uint32_t kind = TK_NONE;
        const std::int64_t from = source.Tell();
        try {
            kind = next();
        } catch (const TableReadError&) {
            if (!passFailedCell(from))
                throw;
            return lexer.number;
        }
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
    // A column header: a name or a dotted name with its unit; also a name of several words, and the name a
    // column without a name is written with ("0.").
    auto header = [&](std::string& name) {
        std::uint32_t kind = TK_NONE;
        const std::int64_t from = source.Tell();
        try {
            kind = next();
        } catch (const TableReadError& failure) {
            const std::int64_t first = lexer.tokenStart;
            const bool named = failure.code == TF_BAD_UNIT && lexer.kind == TK_NAME && first >= from;
            const std::int64_t last = named ? LastWordOfSpacedName(source.Text(), first) : -1;
            if (last < 0)
                throw;
            MoveReaderOnLine(lexer, source, last);
            kind = next();
            if (kind != TK_NAME)
                throw fail(39);
            name = std::string(
                       source.Text().substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first))) +
                   lexer.text;
            return first;
        }
        if (kind == TK_NUMBER && IsIndexName(source.Text(), lexer.tokenStart, source.Tell(), name))
            return lexer.tokenStart;
        if (kind != TK_NAME && kind != TK_DOTTED)
            throw fail(39);
        name = lexer.text;
        return lexer.tokenStart;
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
        const auto k = static_cast<std::size_t>(i);
        const std::int64_t tokenStart = header((*names_)[k]);
        (*units_)[k] = lexer.unit;
        const std::int64_t close = source.Tell() - 1;
        const std::string_view all = source.Text();
        const std::int64_t start = std::min<std::int64_t>(tokenStart, close);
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
        // A dotted name directly before a bracket would read as an element index, and a name of several
        // words reads as one only with a blank before its bracket.
        if (name.find_first_of(". \t") != std::string::npos && !unitPart.empty() && unitPart.front() == '[')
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
