#include "geometry/surfaces/TableSurface.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Builders.h"
#include "model/core/KernelSession.h"
#include "model/functions/FunctionSupport.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"
#include "project/PathText.h"

namespace {

constexpr std::uint64_t kMaxPointsPerRow = 1u << 20;

// The last write time of a regular file named by a path text of the model (Windows-1251), or INT64_MIN
// ("unknown").
std::int64_t WriteTimeOf(const std::string& pathText)
{
    std::error_code ec;
    const std::filesystem::path path = projectstorage::AnsiToPath(pathText);
    if (!std::filesystem::is_regular_file(path, ec))
        return INT64_MIN;
    const auto time = std::filesystem::last_write_time(path, ec);
    return ec ? INT64_MIN : static_cast<std::int64_t>(time.time_since_epoch().count());
}

bool SameDimension(const Unit* unit, const char* text)
{
    return unit && unit->exponents == parseUnitExpression(text).unit.exponents;
}

}  // namespace

dmsTableSurface::dmsTableSurface() : dmsSurface(dmsMethod::TABLE, 10)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::StaticSurface));
}

dmsTableSurface::~dmsTableSurface() = default;

bool dmsTableSurface::ReadPoints(const std::string& path)
{
    cachedPath.clear();
    cachedWriteTime = INT64_MIN;
    points.clear();
    saMapFile::ForgetCachedText(path);
    saMapFile source(path);
    auto read = std::make_unique<Table>();
    bool ok = false;
    try {
        ok = read->Read(source);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        // A file that could not be opened is named, so the user knows which one; a text at fault has been
        // reported by the table with its place in the file, and the file did open.
        if (read->ReadError().code == 0)
            logErrorArg(40, 6, path);
        return false;
    }
    table = std::move(read);
    const int first = table->HasArgumentColumn() ? 1 : 0;
    const int columns = table->ValueColumnCount();
    if (columns != 3) {
        logErrorArgInt(14, 13, MessageName(this), columns);
        return false;
    }
    // A point needs three numbers: a cell written "nan" is refused where it stands (the rows' search would
    // otherwise report a count of points that no row has).
    const dmsErrorTF* notANumber = nullptr;
    for (int k = 0; k < 3; ++k) {
        const dmsErrorTF* at = table->NotANumberAt(first + k);
        if (at && (!notANumber || at->line < notANumber->line ||
                   (at->line == notANumber->line && at->column < notANumber->column)))
            notANumber = at;
    }
    if (notANumber) {
        ReportParseError(nullptr, *notANumber, false);
        table.reset();
        return false;
    }
    const Unit* u[3] = {table->ColumnUnit(first), table->ColumnUnit(first + 1), table->ColumnUnit(first + 2)};
    if (SameDimension(u[0], "m") && SameDimension(u[1], "m") && SameDimension(u[2], "m"))
        tableKind = 0;
    else if (SameDimension(u[0], "rad") && SameDimension(u[1], "m") && SameDimension(u[2], "m"))
        tableKind = 1;
    else if (SameDimension(u[0], "rad") && SameDimension(u[1], "rad") && SameDimension(u[2], "m"))
        tableKind = 2;
    else {
        logError(13, 6);
        return false;
    }
    const std::int64_t rows = table->RowCount();
    if (rows < 4) {
        logErrorArgInt(14, 14, MessageName(this), static_cast<std::int32_t>(std::min<std::int64_t>(rows, INT32_MAX)));
        return false;
    }
    for (std::int64_t r = 0; r < rows; ++r) {
        // In SI: an angle column in degrees becomes radians, a length in millimetres metres.
        const double c0 = table->Value(first, r), c1 = table->Value(first + 1, r), c2 = table->Value(first + 2, r);
        switch (tableKind) {
        case 0: points.push_back({c0, c1, c2}); break;
        case 1: points.push_back({c1 * std::cos(c0), c1 * std::sin(c0), c2}); break;
        default:
            points.push_back({c2 * std::sin(c1) * std::cos(c0), c2 * std::sin(c1) * std::sin(c0), c2 * std::cos(c1)});
        }
    }
    return true;
}

bool dmsTableSurface::RowLengthFromSpacing(std::uint64_t& out) const
{
    const double g = geomZeroTolerance();
    auto fail = [&](bool repeated) {
        logErrorArg(14, 5, MessageName(this));
        if (repeated)
            logErrorArg(14, 12, MessageName(this));
        return false;
    };
    double previous = length(points[1] - points[0]);
    if (previous <= g)
        return fail(true);
    std::uint64_t rowLength = 0, lastJump = 0;
    for (std::size_t k = 2; k < points.size(); ++k) {
        const double gap = length(points[k] - points[k - 1]);
        if (gap <= g)
            return fail(true);
        if (gap / previous > 2) {
            if (rowLength == 0)
                rowLength = k;
            else if (k - lastJump != rowLength)
                return fail(false);
            lastJump = k;
        }
        previous = gap;
    }
    if (rowLength == 0)
        return fail(false);
    out = rowLength;
    return true;
}

bool dmsTableSurface::BindParameters()
{
    node = SlotGeom(*this, 0, dmsType::BASE_NODE);
    fileName = GetParam(1);
    std::string text;
    if (!node || !functionsupport::SlotText(this, 1, text))
        return MissingParameter();
    SetDrawingStyles(GetParam(5), GetParam(6), GetParam(7));
    tolerance = 0.01;
    if (!IsUnsetParameter(GetParam(4)) && !ReadValue(GetParam(4), tolerance))
        return false;
    std::string resolved = ResolvePath(text);
    if (resolved.empty())
        resolved = text;
    const std::int64_t writeTime = WriteTimeOf(resolved);
    bool readNow = false;
    // The same file is read again only when it is there with a new write time: a file gone from its place
    // leaves the points last read from it.
    const bool changed = writeTime != INT64_MIN && writeTime != cachedWriteTime;
    if (resolved != cachedPath || changed || points.empty()) {
        if (!ReadPoints(resolved))
            return false;
        readNow = true;
    }
    std::uint64_t g = 0;
    dmsPassport* qPoints = GetParam(2);
    if (IsUnsetParameter(qPoints)) {
        if (!RowLengthFromSpacing(g))
            return false;
    } else {
        double value = 0.0;
        if (!ReadValue(qPoints, value))
            return false;
        // Checked before it becomes an integer: a NaN, a huge or a small count is refused.
        if (!(value > 1 && value <= static_cast<double>(kMaxPointsPerRow))) {
            logErrorArg(14, 4, MessageName(this));
            return false;
        }
        g = static_cast<std::uint64_t>(std::ceil(value));
    }
    if (points.size() % g != 0) {
        logErrorArg(14, 6, MessageName(this));
        return false;
    }
    const std::uint64_t rows = points.size() / g;
    if (rows < 2) {
        logErrorArg(14, 7, MessageName(this));
        return false;
    }
    if (g != pointsPerRow || readNow || !built) {
        std::vector<RGK::Math::Vector3D> kernelPoints;
        for (const Vector3& p : points)
            kernelPoints.push_back({p.x, p.y, p.z});
        const auto* context = static_cast<const RGK::Common::Context*>(CurrentKernelContext());
        RGK::Topols::Body made;
        const RGK::Common::Result r = context ? ru::make_sheet_body_from_nurbs_surface_from_points(
                                                    *context, static_cast<unsigned>(rows), static_cast<unsigned>(g),
                                                    kernelPoints, rows > 2 ? 2 : 1, g > 2 ? 2 : 1, made)
                                              : RGK::Common::NoSession;
        if (r != RGK::Common::Success)
            return KernelFailure(r, "ru::make_sheet_body_from_nurbs_surface_from_points(context, points_in_column, "
                                    "points_in_row, m_points, order_u, order_v, m_rgk_body_in_LSK)");
        m_rgk_body_in_LSK = made;
        built = 1;
    }
    cachedPath = resolved;
    if (writeTime != INT64_MIN)
        cachedWriteTime = writeTime;
    pointsPerRow = g;
    return true;
}

bool dmsTableSurface::Compute()
{
    if (!node)
        return MissingParameter();
    CoordinateFrame frame;
    if (!NodeFrame(node, frame))
        return false;
    m_LSK_in_SKP = frame;
    return true;
}

void dmsTableSurface::CollectParameterDependencies(DependencySets& sets) { sets.AddGeomDependenciesOf(node); }
