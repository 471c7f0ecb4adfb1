/*
 * Reads a two-argument grid from its table text into a TableData record and checks that its axes
 * suit interpolation. ReadTableData opens the source and runs a Tb2Reader over it; the reader
 * pulls tokens from the lexer, fills the record in text order and throws at the first wrong token.
 * ReadTableData catches what is thrown, so its caller gets either a filled record and true or an
 * emptied one and false. CheckTableData comes after a successful read and puts the record's
 * startLine into its messages.
 */
#include "model/tables/TableData.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "model/core/CoreServices.h"
#include "model/language/dmsErrorTF.h"
#include "model/language/dmsLexer.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/tables/TableText.h"

namespace {

constexpr int kUnexpectedToken = 39;
// A first guess at the row count, not a limit: the vectors grow past it and are trimmed after the
// last row.
constexpr int kRowRoom = 10;
// No grid has more columns than a table text may address.
constexpr double kMaxColumns = 32767.0;

struct Entry {
    std::string name, unitText;
    Unit unit;
};

// Serves one pass over a source that is already open; it holds references, so the table and the
// source must outlive it.
class Tb2Reader {
public:
    Tb2Reader(TableData& table, saFile& source) : table_(table), source_(source)
    {
        lexer_.unitsMode = true;
        lexer_.keepComments = false;
        lexer_.SetSource(&source);
    }

    void Read()
    {
        if (Next() != TK_NUMBER)
            Fail(kUnexpectedToken);
        const double count = lexer_.number;
        // The negated test also refuses nan. Refusing before the cast keeps the conversion to int
        // in range and bounds the reserves below. A fraction is cut off: 2.9 gives 2 columns,
        // while 0.5 is refused.
        if (!(count >= 1.0) || count >= kMaxColumns + 1.0)
            Fail(kUnexpectedToken);
        const int n = static_cast<int>(count);
        table_.columnCount = n;
        table_.rowArguments.reserve(kRowRoom);
        table_.values.reserve(static_cast<std::size_t>(n) * kRowRoom);
        Entry value = ReadEntry(), column = ReadEntry();
        table_.columnArguments.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            table_.columnArguments[static_cast<std::size_t>(i)] = Number(true);
        // The row entry stands after the column arguments in the text, so it cannot be read
        // together with the other two.
        Entry row = ReadEntry();
        table_.valueName = value.name;
        table_.valueUnitText = value.unitText;
        table_.valueUnit = value.unit;
        table_.columnName = column.name;
        table_.columnUnitText = column.unitText;
        table_.columnUnit = column.unit;
        table_.rowName = row.name;
        table_.rowUnitText = row.unitText;
        table_.rowUnit = row.unit;
        int rows = 0;
        for (;;) {
            bool ended = false;
            const double argument = Number(false, &ended);
            if (ended)
                break;
            table_.rowArguments.push_back(argument);
            // With 3 columns the values of the third row land at indices 6 to 8. Each value is
            // required, so a row cut short throws instead of leaving the grid uneven.
            for (int i = 0; i < n; ++i)
                table_.values.push_back(Number(true));
            ++rows;
        }
        table_.rowCount = rows;
        table_.rowArguments.shrink_to_fit();
        table_.values.shrink_to_fit();
    }

private:
    [[noreturn]] void Fail(int code)
    {
        throw dmsErrorTF{source_.Name(), code, static_cast<std::int32_t>(lexer_.reader.line), lexer_.reader.column};
    }

    std::uint32_t Next()
    {
        const int rc = lexer_.NextToken();
        // The end of the text comes as an error code together with TK_END. It is let through here
        // so that Number can tell the end of the table from a row cut short.
        if (rc != 0 && !(rc == TF_END && lexer_.kind == TK_END))
            Fail(rc);
        return lexer_.kind;
    }

    // A signed number; inside a row the end of the text is an error, at a row's start it ends the table.
    double Number(bool required, bool* ended = nullptr)
    {
        auto kind = Next();
        bool minus = false;
        // A sign is a token of its own: -5 arrives as TK_MINUS and then 5, and the two are joined
        // in the last return.
        if (kind == TK_PLUS || kind == TK_MINUS) {
            minus = kind == TK_MINUS;
            kind = Next();
        }
        if (kind == TK_END) {
            if (required || !ended)
                Fail(TF_END);  // an early end is reported as a wrong text (0,1)
            *ended = true;
            return 0.0;
        }
        if (kind != TK_NUMBER)
            Fail(kUnexpectedToken);
        // A grid that a function interpolates has no value where a cell, a row or a column argument is "nan":
        // refused where it stands (the reader has already passed the blank after it).
        if (std::isnan(lexer_.number)) {
            const TextPosition at = PositionInText(source_.Text(), lexer_.tokenStart);
            throw dmsErrorTF{source_.Name(), kUnexpectedToken, at.line, at.column};
        }
        return minus ? -lexer_.number : lexer_.number;
    }

    Entry ReadEntry()
    {
        // Reset first, so that a name without a unit does not take over the one left by an earlier
        // token.
        lexer_.unit = Unit{};
        const auto kind = Next();
        if (kind != TK_NAME && kind != TK_DOTTED && kind != TK_STRING)
            Fail(kUnexpectedToken);
        Entry entry{lexer_.text, {}, lexer_.unit};
        const std::int64_t end = source_.Tell();
        const std::string_view all = source_.Text();
        const std::int64_t start = std::min<std::int64_t>(lexer_.tokenStart, end);
        // Cut from the source to keep the unit as written: F[kN] gives the unit text kN, while
        // entry.unit holds the parsed form. The min above keeps the length from going negative.
        const std::string_view written =
            all.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        const auto open = written.find('[');
        if (open != std::string_view::npos) {
            const auto close = written.find(']', open);
            entry.unitText = std::string(
                written.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
        } else if (kind == TK_STRING && lexer_.PeekNonBlank() == '[') {
            // A quoted name takes its unit from the bracket after it.
            Next();
            // The bracket is already consumed, so the text is read from behind it. The lexer has
            // not parsed this unit with the name, hence the parseUnit call.
            std::string text;
            lexer_.ReadBracketText(text);
            entry.unitText = text;
            if (!parseUnit(entry.unit, text))
                Fail(kUnexpectedToken);
        }
        return entry;
    }

    TableData& table_;
    saFile& source_;
    dmsLexer lexer_;
};

void ReportGrid(int code, const dmsPassport* element, int line)
{
    logError(19, code);
    addMessageArg(FullDottedName(element));
    addMessageIntArg(line);
}

// Rising and apart, in SI; false after the message.
template <class At>
bool CheckAxis(int count, At at, const dmsPassport* element, int line)
{
    for (int i = 1; i < count; ++i) {
        const double previous = at(i - 1), current = at(i);
        if (previous > current) {
            ReportGrid(180, element, line);
            return false;
        }
        // Reached only when the axis does not fall: 1, 2, 2 ends here with 182, while 1, 3, 2 has
        // ended above with 180. The arguments come in SI, so the tolerance does not depend on the
        // unit in the text.
        if (std::fabs(current - previous) <= zeroTolerance()) {
            ReportGrid(182, element, line);
            return false;
        }
    }
    return true;
}

}  // namespace

void TableData::Clear()
{
    valueName.clear();
    columnName.clear();
    rowName.clear();
    valueUnitText.clear();
    columnUnitText.clear();
    rowUnitText.clear();
    valueUnit = columnUnit = rowUnit = Unit{};
    columnCount = rowCount = 0;
    columnArguments.clear();
    rowArguments.clear();
    values.clear();
}

bool ReadTableData(TableData& table, saFile& source)
{
    // Another pass follows only when ReportParseError returns true; each pass starts from an empty
    // table.
    for (;;) {
        table.Clear();
        if (!source.Open()) {
            logErrorArgs2(3, 0, source.Name(), defaultFileFolder());
            return false;
        }
        // Declared outside the try block, so the mark still stands while a handler reports the
        // error.
        TableTextReadingMark mark;
        try {
            Tb2Reader(table, source).Read();
            source.Close();
            return true;
        } catch (const dmsFileError& failure) {
            source.Close();
            table.Clear();
            if (failure.code == TF_FILE)
                logErrorArgs2(3, 0, source.Name(), defaultFileFolder());
            return false;
        } catch (const dmsErrorTF& error) {
            source.Close();
            table.Clear();
            if (!ReportParseError(nullptr, error, false))
                return false;
            // The text was mended: read it again.
            saMapFile::ForgetCachedText(source.Name());
        } catch (...) {
            // Other exceptions, such as a failed allocation, also end as an empty table and false.
            source.Close();
            table.Clear();
            return false;
        }
    }
}

bool CheckTableData(const TableData& table, const dmsPassport* element)
{
    if (table.columnCount < 2 || table.rowCount < 2) {
        ReportGrid(179, element, table.startLine);
        return false;
    }
    // The second check runs only if the first passes, so at most one message is reported.
    return CheckAxis(
               table.rowCount, [&](int i) { return table.RowArgumentAt(i); }, element, table.startLine) &&
           CheckAxis(
               table.columnCount, [&](int i) { return table.ArgumentAt(i); }, element, table.startLine);
}
