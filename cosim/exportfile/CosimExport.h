// The file of exchange regions that the flow-solver side reads: for every body on which a listed
// "forceOutRigid" or "forcesOutRigid" element acts, its position and axes in the co-simulation's exchange
// frame, with a region name and a description, and a free comment for the whole file. The texts here are
// UTF-8; model names are converted on the way in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/Vector3.h"

class dmsPassport;
class dmsForceElement;

namespace Mekvora::Cosim {

// One row of the export table: the element, the body's place in the element's list and the body's full
// dotted name (UTF-8).
struct ExportRow {
    dmsForceElement* element = nullptr;
    int bodyIndex = 0;
    std::string bodyName;
};

// One element of the table: its full dotted name, its first row and its number of rows.
struct ExportElement {
    dmsForceElement* element = nullptr;
    std::string name;
    int firstRow = 0;
    int rows = 0;
};

struct ExportTable {
    std::vector<ExportElement> elements;
    std::vector<ExportRow> rows;
};

// The rows of a flow-solver co-simulation object's force-element list: one for a "forceOutRigid", one per
// body for a "forcesOutRigid", none for any other entry.
ExportTable ExportTableOf(dmsPassport* cosimulation);

// A name not yet in the set, recorded there: the text trimmed; a repeated one gets " #2", " #3", ...; a
// repeated name ending in "#" and a number goes on from that number. An empty text stays empty.
std::string MakeUniqueName(const std::string& text, std::set<std::string>& used);

// One number of the file: "0" below minNotZero, fixed with `digits` decimals from 0.1 to a million,
// exponent notation otherwise; digits beyond the 15th significant one (16th below 1) are zeroed.
std::string FormatExportNumber(double x, int digits, double minNotZero);

// One exported body.
struct ExportBody {
    std::string name;
    std::string description;
    Vector3 position;
    Matrix3 orientation = Matrix3::identity();
};

// The whole file. Every number must be finite (CollectExportBodies refuses others).
std::string ExportFileText(const std::string& comment, const std::vector<ExportBody>& bodies, int digits,
                           double minNotZero);

// Why an export was refused.
enum class ExportFault { None, NoExchangeNode, BadAttachment, NotFinite, CannotWrite };

// The region names and descriptions typed in the table, one per row.
struct ExportTexts {
    std::string name;
    std::string description;
};

// The bodies of the rows in the exchange frame of the object's node (parameter 1); the names made unique
// (a blank region name takes the body's name). Refuses a missing node, a row whose element has no
// attachment for its body, and a position or axis that is not finite; `faultRow` tells the row.
ExportFault CollectExportBodies(dmsPassport* cosimulation, const ExportTable& table,
                                const std::vector<ExportTexts>& texts, std::vector<ExportBody>& bodies, int& faultRow);

// Writes the text into a temporary file beside the target and renames it over the target, so that a
// failed write leaves the previous file as it was. False with the system's reason.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& reason);

// What a previous file gives back: the comment and one entry per row, or nothing (`taken` false).
struct RememberedExport {
    bool taken = false;
    std::string comment;
    std::vector<ExportTexts> regions;
};
// Reads the file; its bodies count only when there are exactly `rows` of them.
RememberedExport ReadExportFile(const std::filesystem::path& path, std::size_t rows);

// The default folder joined with the object's full dotted name, with the extension given ("" for none).
std::filesystem::path DefaultExportPath(const dmsPassport* cosimulation, const std::string& extension);

}  // namespace Mekvora::Cosim
