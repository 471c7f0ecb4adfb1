#include "mechanics/aero/AeroDataReader.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/aero/AeroDataFiles.h"
#include "mechanics/forces/ForceParameters.h"
#include "model/core/CoreServices.h"
#include "model/functions/TableFamily.h"
#include "model/functions/dmsTable2Function.h"
#include "model/functions/dmsTableFunctions.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "model/tables/TableData.h"

using forceparams::UnitOf;

namespace aero::file {

const aero::SensorRow kAlphaS{"alphaS", "Пространственный угол атаки", aero::OutputUnit::Radian};
const aero::SensorRow kPhiS{"phiS", "Аэродинамический угол крена", aero::OutputUnit::Radian};
const aero::SensorRow kVelocity{"velocity", "Скорость звена относительно среды в центре аэродинамического давления",
                                aero::OutputUnit::Velocity};
const aero::SensorRow kMach{"Mach", "Число М движения в центре аэродинамического давления",
                            aero::OutputUnit::Dimensionless};

bool Dimensionless(const Unit& u) { return u.isDimensionless(); }
bool IsAngle(const Unit& u) { return u.exponents == UnitOf("[rad]").exponents; }
bool IsLength(const Unit& u) { return u.exponents == UnitOf("[m]").exponents; }

// The unit of a table column; dimensionless when the table keeps none.
Unit ColumnUnitOf(const Table& table, int column)
{
    const Unit* u = table.ColumnUnit(column);
    return u ? *u : Unit{};
}

void LogNamed(int code, const std::string& element, const char* a, const std::string& b)
{
    logError(19, code);
    addMessageArg(element);
    addMessageArg(a);
    addMessageArg(b);
}

// Parses an element's data file; false after (5,101) when it cannot be parsed.
bool LoadDataFile(pugi::xml_document& document, const std::string& path, std::string* text)
{
    std::string read;
    const pugi::xml_parse_result parsed = aero::LoadXmlDataFile(document, path, read);
    if (text)
        *text = std::move(read);
    if (parsed)
        return true;
    logErrorArgs2(5, 101, path, parsed.description());
    return false;
}

// The reference length La and area Sa of a data file's root, set only when both are quantities of their units
// ((19,156) otherwise).
bool ReadReferences(const pugi::xml_node& root, const std::string& element, double& La, double& Sa)
{
    const aero::Quantity length = aero::ParseQuantity(root.attribute("La").value(), UnitOf("[m]"));
    const aero::Quantity area = aero::ParseQuantity(root.attribute("Sa").value(), UnitOf("[m2]"));
    if (!length.valid || !area.valid) {
        logErrorArg(19, 156, element);
        return false;
    }
    if (!aero::CheckPositiveReference(element, "площади Sa", area.value, "[m2]") ||
        !aero::CheckPositiveReference(element, "характерного размера La", length.value, "[m]"))
        return false;
    La = length.value;
    Sa = area.value;
    return true;
}

// Reads the element's text as a "tbl" table.
std::unique_ptr<Table> ReadOneArgument(const pugi::xml_node& node)
{
    auto table = std::make_unique<Table>();
    saSFile source(node.child_value());
    if (!table->Read(source))
        return nullptr;
    return table;
}

// Reads the element's text as a "tb2" table with its function; null after (19,161). fileLine: where the table
// starts in its data file, which the table's later messages name (0 keeps its line within the text).
std::unique_ptr<dmsTable2Function> ReadTwoArguments(const pugi::xml_node& node, const std::string& element,
                                                    TableData*& data, int fileLine)
{
    auto table = std::make_unique<TableData>();
    saSFile source(node.child_value());
    if (!ReadTableData(*table, source)) {
        logErrorArg(19, 161, element);
        return nullptr;
    }
    if (fileLine > 0)
        table->startLine = fileLine;
    data = table.get();
    return std::make_unique<dmsTable2Function>(std::move(table));
}

// The n values at(0) .. at(n - 1) rise from one to the next: a step below -allowance gives (19,180), one within the
// zero tolerance (19,182), at the line given.
template <class Index, class At>
bool RisingSteps(Index n, At at, double allowance, const std::string& element, int line)
{
    for (Index i = 1; i < n; ++i) {
        const double step = at(i) - at(i - 1);
        if (step < -allowance) {
            logErrorArgInt(19, 180, element, line);
            return false;
        }
        if (std::abs(step) <= zeroTolerance()) {
            logErrorArgInt(19, 182, element, line);
            return false;
        }
    }
    return true;
}

// The Mach column of a "tbl" table must rise by more than the zero tolerance from row to row.
bool CheckMachColumn(const Table& table, const std::string& element, int line, double allowance)
{
    return RisingSteps(
        table.RowCount(), [&](std::int64_t r) { return table.Value(0, r); }, allowance, element, line);
}

// Sorts the members of a family by parameter; two equal parameters give (19,168).
bool SortFamily(TableFamily& family, const std::string& element)
{
    const int n = family.Count();
    for (int pass = 0; pass < n; ++pass)
        for (int i = 0; i + 1 < n; ++i)
            if (family.Parameter(i) > family.Parameter(i + 1))
                family.Swap(i, i + 1);
    for (int i = 0; i + 1 < n; ++i)
        if (family.Parameter(i) == family.Parameter(i + 1)) {
            logErrorArg(19, 168, element);
            return false;
        }
    return true;
}

// (19,189): the first attribute of a table element is not one its tag takes.
void LogWrongAttribute(const std::string& element, const char* tag, const char* attribute, const std::string& path)
{
    logError(19, 189);
    addMessageArg(element);
    addMessageArg(tag);
    addMessageArg(attribute);
    addMessageArg(path);
}

// Reads an element's "tbl" table against the Mach number: `columns` columns, Mach first, and a function of Mach for
// each further column. False after (19,160) when the table cannot be read or (19,158) when its columns are not
// `columns`; the caller then releases its data.
bool ReadMachTable(const pugi::xml_node& node, int columns, const std::string& element, const std::string& path,
                   std::unique_ptr<Table>& table, int& line, MachFunctions& functions, const std::string* fileText)
{
    auto read = ReadOneArgument(node);
    if (!read) {
        logErrorArg(19, 160, element);
        return false;
    }
    if (read->ColumnCount() != columns) {
        logErrorArg(19, 158, element);
        return false;
    }
    functions.clear();
    table = std::move(read);
    line = fileText ? aero::TableLineInText(*fileText, node) : aero::TableLine(path, node);
    for (int k = 1; k < columns; ++k)
        functions.push_back(std::make_unique<dmsTableFunction>(table.get(), 0, k));
    return true;
}

// The table against Mach is there with its `count` functions, each verified ((19,164) otherwise), and every column
// is dimensionless ((19,165) at the table's line).
bool CheckMachTable(const Table* table, const MachFunctions& functions, std::size_t count, const std::string& element,
                    int line)
{
    if (!table || functions.size() != count) {
        logErrorArg(19, 164, element);
        return false;
    }
    for (const auto& f : functions)
        if (!f || !f->Verify()) {
            logErrorArg(19, 164, element);
            return false;
        }
    for (int k = 0; k < table->ColumnCount(); ++k)
        if (!Dimensionless(ColumnUnitOf(*table, k))) {
            logErrorArgInt(19, 165, element, line);
            return false;
        }
    return true;
}

// Adds a member table to a family, made on first need for `count` members in `mode`; false when the family refuses
// it (after its message).
void MachRange(const MachFunctions& functions, double& lo, double& hi)
{
    lo = functions[0]->ArgumentMin(0);
    hi = functions[0]->ArgumentMax(0);
}

bool AddMember(std::unique_ptr<TableFamily>& family, int count, int mode, TableData* data,
               std::unique_ptr<dmsTable2Function>& function, double parameter, const dmsPassport* owner)
{
    if (!family)
        family = std::make_unique<TableFamily>(count, mode);
    return family->Add(data, function, parameter, owner);
}

// Each of `count` families is there ((19,164) otherwise) and sorted by its parameter.
bool FamiliesSorted(std::unique_ptr<TableFamily>* families, int count, const std::string& element)
{
    for (int i = 0; i < count; ++i) {
        if (!families[i]) {
            logErrorArg(19, 164, element);
            return false;
        }
        if (!SortFamily(*families[i], element))
            return false;
    }
    return true;
}

bool TwoArgumentUnits(const Unit& value, const Unit& column, const Unit& row)
{
    return Dimensionless(value) && IsAngle(column) && Dimensionless(row);
}

// The grid of a two-argument table: at least 2 × 2 (19,179), the rows, then the columns rising by more
// than −1e-8 (19,180) and apart by more than the zero tolerance (19,182).
bool CheckGrid(const TableData& t, const std::string& element, int line)
{
    if (t.columnCount < 2 || t.rowCount < 2) {
        logErrorArgInt(19, 179, element, line);
        return false;
    }
    return RisingSteps(
               t.rowCount, [&](int i) { return t.RowArgumentAt(i); }, 1e-8, element, line) &&
           RisingSteps(
               t.columnCount, [&](int i) { return t.ArgumentAt(i); }, 1e-8, element, line);
}

bool CheckInterpolableGrid(const TableData& t, const std::string& element, int line)
{
    if (t.columnCount < 2 || t.rowCount < 2) {
        logErrorArgInt(19, 179, element, line);
        return false;
    }
    const auto apart = [&](int n, const std::function<double(int)>& at) {
        std::vector<double> values;
        for (int i = 0; i < n; ++i)
            values.push_back(at(i));
        std::sort(values.begin(), values.end());
        for (std::size_t i = 1; i < values.size(); ++i)
            if (values[i] - values[i - 1] <= zeroTolerance()) {
                logErrorArgInt(19, 182, element, line);
                return false;
            }
        return true;
    };
    return apart(t.rowCount, [&](int i) { return t.RowArgumentAt(i); }) &&
           apart(t.columnCount, [&](int i) { return t.ArgumentAt(i); });
}

// Member m of a family is a dimensionless value against an angle and a dimensionless row argument ((19,165) at the
// member's line otherwise).
bool MemberUnits(const TableFamily& family, int m, const std::string& element)
{
    if (TwoArgumentUnits(family.TableUnit(m, 0), family.TableUnit(m, 1), family.TableUnit(m, 2)))
        return true;
    logErrorArgInt(19, 165, element, family.StartLine(m));
    return false;
}

// The base table of a coefficient (no deflection) as a family of its own; a second one gives (19,168).
bool AddBase(std::unique_ptr<TableFamily>& base, TableData* data, std::unique_ptr<dmsTable2Function>& function,
             const dmsPassport* owner, const std::string& element)
{
    if (base) {
        logErrorArg(19, 168, element);
        return false;
    }
    base = std::make_unique<TableFamily>(1, 0);
    return base->Add(data, function, 0.0, owner);
}

// The deflection of a member table from its attribute: an angle ((19,171) otherwise), and not 0 (19,168): a member
// at 0 would stand where the base table stands, and the interval between them has no length, so it is refused like
// two members at one deflection.
bool ReadDeflection(const pugi::xml_node& node, const std::string& element, double& deflection)
{
    const aero::Quantity angle = aero::ParseQuantity(node.first_attribute().value(), UnitOf("[rad]"));
    if (!angle.valid) {
        logErrorArg(19, 171, element);
        return false;
    }
    if (std::abs(angle.value) <= kCut) {
        logErrorArg(19, 168, element);
        return false;
    }
    deflection = angle.value;
    return true;
}

void SpaceAngles(const Vector3& w, const Vector3& ex, const Vector3& ey, double a, double& alphaS, double& phiS,
                 double& speed, double& mach)
{
    alphaS = angleBetween(-w, ex);
    speed = length(w);
    if (speed <= kCut)
        speed = 0;
    mach = speed / a;
    phiS = signedAngle(w - ex * dot(w, ex), ey, ex);
}

bool OpenDataFile(pugi::xml_document& document, const std::string& path, const std::string& element,
                  std::initializer_list<std::string_view> roots, bool referencesFirst, double& La, double& Sa,
                  std::string* text)
{
    if (!LoadDataFile(document, path, text))
        return false;
    const pugi::xml_node root = document.first_child();
    if (referencesFirst && !ReadReferences(root, element, La, Sa))
        return false;
    if (std::find(roots.begin(), roots.end(), std::string_view(root.name())) == roots.end()) {
        LogNamed(163, element, root.name(), path);
        return false;
    }
    return referencesFirst || ReadReferences(root, element, La, Sa);
}

namespace {

// A child of the root as its tag rule and, for a coefficient's table, the family it joins (-1: its base table).
struct Note {
    pugi::xml_node node;
    const TagRule* rule = nullptr;
    int family = -1;
    bool skip = false;
};

// Looks a child up in the layout; false after (19,157) or (19,189).
bool Classify(const pugi::xml_node& child, const std::string& path, const DataFileLayout& layout,
              const std::string& element, Note& note, int* counts)
{
    note = Note{child};
    for (const TagRule& rule : layout.tags)
        if (rule.tag == child.name()) {
            note.rule = &rule;
            break;
        }
    if (!note.rule) {
        LogNamed(157, element, child.name(), path);
        return false;
    }
    if (note.rule->into != TagInto::Coefficient)
        return true;
    const pugi::xml_attribute first = child.first_attribute();
    if (!first && layout.bareIsBase)
        return true;
    int attribute = -1;
    if (first)
        for (std::size_t i = 0; i < layout.attributes.size(); ++i)
            if (layout.attributes[i] == first.name()) {
                attribute = static_cast<int>(i);
                break;
            }
    if (attribute < 0) {
        LogWrongAttribute(element, child.name(), first ? first.name() : "", path);
        return false;
    }
    note.family = layout.family(note.rule->index, attribute);
    if (note.family < 0)
        note.skip = true;
    else
        ++counts[note.family];
    return true;
}

// Reads the table of a child into where its rule says.
bool ReadNoted(const Note& note, const std::string& path, const DataFileLayout& layout, const dmsPassport* owner,
               const std::string& element, const int* counts)
{
    if (note.skip)
        return true;
    const TagRule& rule = *note.rule;
    if (rule.into == TagInto::MachTable)
        return ReadMachTable(note.node, rule.index, element, path, *layout.machTable, *layout.machLine,
                             *layout.machFunctions, layout.fileText);
    const int line =
        layout.fileText ? aero::TableLineInText(*layout.fileText, note.node) : aero::TableLine(path, note.node);
    TableData* data = nullptr;
    auto function = ReadTwoArguments(note.node, element, data, line);
    if (!function)
        return false;
    if (rule.into == TagInto::Table) {
        if (layout.checkTables && !CheckTableData(*data, owner)) {
            logErrorArg(19, 161, element);
            return false;
        }
        layout.tables[rule.index] = std::move(function);
        if (layout.tableLines)
            layout.tableLines[rule.index] = line;
        return true;
    }
    if (note.family < 0)
        return AddBase(layout.bases[rule.index], data, function, owner, element);
    double parameter = 0;
    if (layout.refuseZero) {
        if (!ReadDeflection(note.node, element, parameter))
            return false;
    } else {
        const aero::Quantity q = aero::ParseQuantity(note.node.first_attribute().value(), layout.memberUnit);
        if (!q.valid) {
            logErrorArg(19, 171, element);
            return false;
        }
        parameter = q.value;
    }
    return AddMember(layout.families[note.family], counts[note.family], layout.mode, data, function, parameter, owner);
}

}  // namespace

bool ReadDataTables(const pugi::xml_node& root, const std::string& path, const DataFileLayout& layout,
                    const dmsPassport* owner, const std::string& element, const std::function<void()>& release,
                    std::vector<bool>* seen)
{
    const auto refuse = [&] {
        release();
        return false;
    };
    std::vector<int> counts(static_cast<std::size_t>(layout.familyCount), 0);
    if (seen)
        seen->assign(layout.tags.size(), false);
    const auto read = [&](const Note& note) {
        if (!ReadNoted(note, path, layout, owner, element, counts.data()))
            return false;
        if (seen)
            (*seen)[static_cast<std::size_t>(note.rule - layout.tags.data())] = true;
        return true;
    };
    std::vector<Note> notes;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        Note note;
        if (!Classify(child, path, layout, element, note, counts.data()))
            return refuse();
        if (!layout.onePass) {
            notes.push_back(note);
            continue;
        }
        if (!read(note))
            return refuse();
    }
    for (const Note& note : notes)
        if (!read(note))
            return refuse();
    for (int k = 0; k < layout.familyCount; ++k) {
        if (layout.families[k]) {
            if (!SortFamily(*layout.families[k], element))
                return refuse();
        } else if (k < layout.requiredFamilies) {
            logErrorArg(19, 164, element);
            return refuse();
        }
    }
    return true;
}

}  // namespace aero::file
