#include "geometry/lines/LineTable.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/AppPaths.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/NodeGlobalSystem.h"
#include "geometry/construction/VectorInputs.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/functions/FunctionSupport.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// The last write time of a regular file named by a text of the model (8-bit), or INT64_MIN when there is none.
std::int64_t WriteTimeOf(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path file = pathFromText(path);
    if (!std::filesystem::is_regular_file(file, ec))
        return INT64_MIN;
    const auto time = std::filesystem::last_write_time(file, ec);
    return ec ? INT64_MIN : static_cast<std::int64_t>(time.time_since_epoch().count());
}

bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(pathFromText(path), ec);
}

bool Measures(const Unit* unit, const char* text)
{
    return unit && unit->exponents == parseUnitExpression(text).unit.exponents;
}

}  // namespace

Vector3 TableRowPoint(int kind, const double* c)
{
    switch (kind) {
    case 0: return {c[0], c[1], 0.0};
    case 1: return {c[0], c[1], c[2]};
    case 2: return {c[1] * std::cos(c[0]), c[1] * std::sin(c[0]), 0.0};
    case 3: return {c[1] * std::cos(c[0]), c[1] * std::sin(c[0]), c[2]};
    default:
        return {c[2] * std::sin(c[1]) * std::cos(c[0]), c[2] * std::sin(c[1]) * std::sin(c[0]), c[2] * std::cos(c[1])};
    }
}

int TableCoordinateKind(const std::vector<const Unit*>& u)
{
    if (u.size() == 2) {
        if (Measures(u[0], "m") && Measures(u[1], "m"))
            return 0;
        if (Measures(u[0], "rad") && Measures(u[1], "m"))
            return 2;
    } else if (u.size() == 3) {
        if (Measures(u[0], "m") && Measures(u[1], "m") && Measures(u[2], "m"))
            return 1;
        if (Measures(u[0], "rad") && Measures(u[1], "m") && Measures(u[2], "m"))
            return 3;
        if (Measures(u[0], "rad") && Measures(u[1], "rad") && Measures(u[2], "m"))
            return 4;
    }
    return -1;
}

// The class keeps the method number of the general table objects.
dmsTablePolyline::dmsTablePolyline() : LineCommon(dmsMethod::TABLE, 8)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::TablePolyline));
}

dmsTablePolyline::~dmsTablePolyline() = default;

const dmsPointGeomChild* dmsTablePolyline::ChildPointInUse() const
{
    for (const dmsPointGeomChild* child : m_child_points)
        if (child->HasUsers())
            return child;
    return nullptr;
}

void dmsTablePolyline::DeleteChildPoints()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    for (dmsPointGeomChild* child : m_child_points) {
        if (store)
            store->DeleteObject(child);
        else
            delete child;
    }
    m_child_points.clear();
}

bool dmsTablePolyline::ReadPoints(const std::string& path)
{
    m_file_path.clear();
    m_file_time = INT64_MIN;
    m_points.clear();
    // The points of the old file go with it, so that their names can be given again; while another object
    // uses one of them they all stay, to be placed at the new rows.
    if (!ChildPointInUse())
        DeleteChildPoints();
    saMapFile::ForgetCachedText(path);
    saMapFile source(path);
    auto table = std::make_unique<Table>();
    bool ok = false;
    try {
        ok = table->Read(source);
    } catch (const std::exception&) {
        ok = false;
    }
    m_table = std::move(table);
    // The table reader names the file and the place of a fault itself.
    if (!ok)
        return false;
    const int columns = m_table->ValueColumnCount();
    if (columns != 2 && columns != 3) {
        logErrorArg(13, 5, MessageName(this));
        return false;
    }
    std::vector<const Unit*> units;
    for (int i = 0; i < columns; ++i)
        units.push_back(m_table->ColumnUnit(i));
    const int kind = TableCoordinateKind(units);
    if (kind < 0) {
        logError(13, 6);
        return false;
    }
    m_coordinate_kind = kind;
    const std::int64_t rows = m_table->RowCount();
    if (rows < 2) {
        logErrorArg(13, 3, MessageName(this));
        return false;
    }
    std::vector<Vector3> points;
    for (std::int64_t r = 0; r < rows; ++r) {
        double c[3] = {};
        for (int i = 0; i < columns; ++i)
            c[i] = m_table->Value(i, r);
        points.push_back(TableRowPoint(kind, c));
    }
    m_points = std::move(points);
    return true;
}

bool dmsTablePolyline::BindParameters()
{
    node = SlotGeom(*this, 0, dmsType::BASE_NODE);
    std::string text;
    if (!node || !functionsupport::SlotText(this, 1, text))
        return MissingParameter();
    m_approximation_tolerance = 0.01;
    dmsPassport* tolerance = KeyParameter(dmsKey::keySplineTolerance);
    if (!IsUnsetParameter(tolerance) && !ReadValue(tolerance, m_approximation_tolerance))
        return false;
    std::string path = ResolvePath(text);
    if (path.empty())
        path = text;
    bool read = true;
    if (path == m_file_path)
        read = IsRegularFile(path) ? WriteTimeOf(path) != m_file_time : false;
    if (read && !ReadPoints(path))
        return false;
    if (m_points.size() < 2) {
        logErrorArg(13, 3, MessageName(this));
        return false;
    }
    const bool interpolate =
        FlagCode(KeyParameter(dmsKey::keyLINEINTERPOL)) == dmsFlag::flagLINEINTERPOL_C2 && m_points.size() >= 3;
    const bool rebuild = read || m_interpolated != interpolate || m_curves_in_LSK.empty();
    if (rebuild) {
        if (!SetCurvesThroughPoints(m_points, interpolate, m_approximation_tolerance, geomZeroTolerance(), true))
            return false;
        m_interpolated = interpolate;
    }
    if (FlagCode(KeyParameter(dmsKey::keyBuildPoints)) != dmsFlag::flagBuildPoints) {
        // A point another object still uses may not go.
        if (const dmsPointGeomChild* used = ChildPointInUse()) {
            logErrorArg(5, 19, FullDottedName(used));
            return false;
        }
        DeleteChildPoints();
    } else if (m_child_points.empty()) {
        EnsureNameTable();
        for (std::size_t i = 0; i < m_points.size(); ++i) {
            auto* child = new dmsPointGeomChild(this, fmt::format("point{}", i + 1));
            child->SetVisible(true);
            child->pointStyle = 0;
            child->SetUpdateLevel(0);
            m_child_points.push_back(child);
        }
    }
    m_file_path = path;
    m_file_time = WriteTimeOf(path);
    return true;
}

bool dmsTablePolyline::Compute()
{
    CoordinateFrame frame;
    if (!node || !NodeFrame(node, frame))
        return false;
    m_LSK_in_SKP = frame;
    return true;
}

bool dmsTablePolyline::Recompute()
{
    if (!dmsLine::Recompute())
        return false;
    PlaceChildPoints();
    return true;
}

void dmsTablePolyline::PlaceChildPoints()
{
    const std::size_t n = std::min(m_points.size(), m_child_points.size());
    for (std::size_t i = 0; i < n; ++i)
        m_child_points[i]->position = m_LSK_in_SKP.toGlobal(m_points[i]);
}

void dmsTablePolyline::BeforeCreateDrawObject()
{
    drawnInterpolated_ = m_interpolated;
    for (dmsPointGeomChild* child : m_child_points)
        child->Rebuild();
}

void dmsTablePolyline::UpdateDrawObjectKind()
{
    if (DrawObject() && drawnInterpolated_ != m_interpolated)
        ResetDrawObject(*this);
    drawnInterpolated_ = m_interpolated;
}
