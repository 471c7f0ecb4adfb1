// What the aerodynamic elements with data files share: the sensor rows, the checks of the tables read from
// the files, and the reader of a file's tables that each element configures with the tags it takes and what
// each tag reads into.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "base/CalcSettings.h"
#include "base/Unit.h"
#include "mechanics/aero/AeroElements.h"

class Table;
class TableData;
class TableFamily;
class dmsPassport;
class dmsTable2Function;
class dmsTableFunction;

namespace aero::file {

inline constexpr double kCut = 1e-8;
inline constexpr double kHalfTurn = std::numbers::pi;

extern const aero::SensorRow kAlphaS;
extern const aero::SensorRow kPhiS;
extern const aero::SensorRow kVelocity;
extern const aero::SensorRow kMach;

inline bool WithinZero(double x) { return std::abs(x) <= zeroTolerance(); }
inline bool AlongAxis(double angle) { return WithinZero(angle) || WithinZero(kHalfTurn - angle); }
inline double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// The spatial angle of attack αS between the flow -w and the axis ex, the roll angle φS of the flow's cross part
// from ey about ex, the speed (0 within 1e-8) and the Mach number at the speed of sound a.
void SpaceAngles(const Vector3& w, const Vector3& ex, const Vector3& ey, double a, double& alphaS, double& phiS,
                 double& speed, double& mach);

bool Dimensionless(const Unit& u);
bool IsAngle(const Unit& u);
bool IsLength(const Unit& u);
// The unit of a table column; dimensionless when the table keeps none.
Unit ColumnUnitOf(const Table& table, int column);
// (19,code) with the element's name and two more arguments.
void LogNamed(int code, const std::string& element, const char* a, const std::string& b);

// Parses an element's data file; false after (5,101) when it cannot be parsed. text (when given) receives the text
// the document was read from.
bool LoadDataFile(pugi::xml_document& document, const std::string& path, std::string* text = nullptr);
// The reference length La and area Sa of a data file's root ((19,156) or (19,201) otherwise).
bool ReadReferences(const pugi::xml_node& root, const std::string& element, double& La, double& Sa);
// Loads the data file and checks its root: a name among `roots` ((19,163) otherwise) with its reference quantities,
// which are read (and kept) before the name is looked at when referencesFirst.
bool OpenDataFile(pugi::xml_document& document, const std::string& path, const std::string& element,
                  std::initializer_list<std::string_view> roots, bool referencesFirst, double& La, double& Sa,
                  std::string* text = nullptr);

// The element's text as a "tbl" table; null when it cannot be read.
std::unique_ptr<Table> ReadOneArgument(const pugi::xml_node& node);
// The element's text as a "tb2" table with its function; null after (19,161).
std::unique_ptr<dmsTable2Function> ReadTwoArguments(const pugi::xml_node& node, const std::string& element,
                                                    TableData*& data, int fileLine);
// The Mach column of a "tbl" table rises by more than the zero tolerance from row to row.
bool CheckMachColumn(const Table& table, const std::string& element, int line, double allowance);
// Sorts the members of a family by parameter; two equal parameters give (19,168).
bool SortFamily(TableFamily& family, const std::string& element);
// (19,189): the first attribute of a table element is not one its tag takes.
void LogWrongAttribute(const std::string& element, const char* tag, const char* attribute, const std::string& path);

using MachFunctions = std::vector<std::unique_ptr<dmsTableFunction>>;

// Reads a "tbl" table against the Mach number of `columns` columns with a function of Mach for each further column.
// Its line is counted in fileText, the text the document was read from, when given (else in the file at the path).
bool ReadMachTable(const pugi::xml_node& node, int columns, const std::string& element, const std::string& path,
                   std::unique_ptr<Table>& table, int& line, MachFunctions& functions,
                   const std::string* fileText = nullptr);
// The table against Mach is there with its `count` verified functions and dimensionless columns.
bool CheckMachTable(const Table* table, const MachFunctions& functions, std::size_t count, const std::string& element,
                    int line);
// The Mach numbers the first function of a table against Mach covers.
void MachRange(const MachFunctions& functions, double& lo, double& hi);
// Adds a member table to a family, made on first need for `count` members in `mode`.
bool AddMember(std::unique_ptr<TableFamily>& family, int count, int mode, TableData* data,
               std::unique_ptr<dmsTable2Function>& function, double parameter, const dmsPassport* owner);
// Each of `count` families is there ((19,164) otherwise) and sorted by its parameter.
bool FamiliesSorted(std::unique_ptr<TableFamily>* families, int count, const std::string& element);

// A dimensionless value against an angle and a dimensionless row argument.
bool TwoArgumentUnits(const Unit& value, const Unit& column, const Unit& row);
// The grid of a two-argument table: at least 2 × 2 (19,179), its arguments rising ((19,180), (19,182)).
bool CheckGrid(const TableData& t, const std::string& element, int line);
// A grid the table function can interpolate in whatever order its arguments are written: at least 2 × 2 (19,179)
// and no two row or two column arguments within the zero tolerance of each other (19,182).
bool CheckInterpolableGrid(const TableData& t, const std::string& element, int line);
// Member m of a family has the units of TwoArgumentUnits ((19,165) at the member's line otherwise).
bool MemberUnits(const TableFamily& family, int m, const std::string& element);
// The base table of a coefficient as a family of its own; a second one gives (19,168).
bool AddBase(std::unique_ptr<TableFamily>& base, TableData* data, std::unique_ptr<dmsTable2Function>& function,
             const dmsPassport* owner, const std::string& element);
// The deflection of a member table from its first attribute: an angle (19,171), not 0 (19,168).
bool ReadDeflection(const pugi::xml_node& node, const std::string& element, double& deflection);

// What a tag of a data file reads into.
enum class TagInto {
    MachTable,    // the table against the Mach number, of `index` columns
    Table,        // a two-argument table into single table `index`
    Coefficient,  // a two-argument table of coefficient `index`: its base table or a member of one of its families
};

struct TagRule {
    std::string_view tag;
    TagInto into;
    int index;
};

// An element's data-file layout: the tags it takes, how the members of its coefficients' families are told apart,
// and where the tables go.
struct DataFileLayout {
    std::vector<TagRule> tags;

    // A coefficient's table names its family by its first attribute, one of `attributes`, or is the base table
    // when it has none and bareIsBase ((19,189) otherwise). family(coefficient, attribute): the family it joins,
    // or -1 when it is passed over without a message.
    std::vector<std::string_view> attributes;
    bool bareIsBase = false;
    std::function<int(int coefficient, int attribute)> family;
    // A member's parameter: the attribute's quantity in this unit ((19,171) otherwise), refused at 0 with (19,168)
    // when refuseZero; the families interpolate in `mode`.
    Unit memberUnit;
    bool refuseZero = false;
    int mode = 0;
    // The families there are, and how many of the first must be present ((19,164) otherwise).
    int familyCount = 0, requiredFamilies = 0;

    // Whether each table is read as its tag is looked at (else all tags are looked at first), and whether a single
    // table is checked against its owner ((19,161) after the check's messages).
    bool onePass = false;
    bool checkTables = false;

    // The table against Mach, its line in the file and its functions go there.
    void MachTableInto(std::unique_ptr<Table>& table, int& line, MachFunctions& functions)
    {
        machTable = &table;
        machLine = &line;
        machFunctions = &functions;
    }

    // The text the document was read from (OpenDataFile): the lines of the tables are counted in it, so that the
    // file is read once for a load. Without it they are counted in the file at the path.
    const std::string* fileText = nullptr;

    std::unique_ptr<Table>* machTable = nullptr;
    int* machLine = nullptr;
    MachFunctions* machFunctions = nullptr;
    std::unique_ptr<dmsTable2Function>* tables = nullptr;
    int* tableLines = nullptr;  // may be null
    std::unique_ptr<TableFamily>* bases = nullptr;
    std::unique_ptr<TableFamily>* families = nullptr;
};

// Reads the tables under a data file's root as the layout says: (19,157) for a tag it does not take, then the
// messages of the tables in the order of the file. After the first refusal `release` runs and the result is false.
// seen (when given): for each tag rule, whether a table of it was read.
bool ReadDataTables(const pugi::xml_node& root, const std::string& path, const DataFileLayout& layout,
                    const dmsPassport* owner, const std::string& element, const std::function<void()>& release,
                    std::vector<bool>* seen = nullptr);

}  // namespace aero::file
