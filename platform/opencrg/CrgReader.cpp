#include "platform/opencrg/CrgReader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include "platform/opencrg/CrgHeader.h"
#include "platform/opencrg/CrgPayload.h"

namespace Mekvora::OpenCrg {

namespace {

// The REFPOINT modifiers: the road point at (REFPOINT_U or the fraction REFPOINT_U_FRACTION, or REFPOINT_U_FRAC,
// of the u range, plus
// REFPOINT_U_OFFSET; v alike, else on the reference line) is carried to REFPOINT_X, REFPOINT_Y, REFPOINT_Z with
// the reference line's heading there turned to REFPOINT_PHI. Coordinates not given stay where they are.
void placeReferencePoint(DataSet& ds, const Keys& mods)
{
    const Entry* x = findKey(mods, "REFPOINT_X");
    const Entry* y = findKey(mods, "REFPOINT_Y");
    const Entry* z = findKey(mods, "REFPOINT_Z");
    const Entry* phi = findKey(mods, "REFPOINT_PHI");
    if (!x && !y && !z && !phi)
        return;
    const Entry& named = x ? *x : y ? *y : z ? *z : *phi;
    auto along = [&](const char* key, const char* fraction, const char* shortFraction, double lo, double hi,
                     double fallback) {
        if (const Entry* e = findKey(mods, key))
            return e->value;
        const Entry* f = findKey(mods, fraction);
        if (!f)
            f = findKey(mods, shortFraction);
        return f ? lo + f->value * (hi - lo) : fallback;
    };
    const double u = along("REFPOINT_U", "REFPOINT_U_FRACTION", "REFPOINT_U_FRAC", ds.uMin, ds.uMax(), ds.uMin) +
                     keyOr(mods, "REFPOINT_U_OFFSET", 0.0);
    const double v = along("REFPOINT_V", "REFPOINT_V_FRACTION", "REFPOINT_V_FRAC", ds.vMin, ds.vMax(), 0.0) +
                     keyOr(mods, "REFPOINT_V_OFFSET", 0.0);
    double px = 0, py = 0;
    if (!ds.uv2xy(u, v, px, py))
        failKey(named, "the reference point lies nowhere on the road");
    if (phi) {
        const double turn = phi->value - ds.headingAt(u);
        const double dx = ds.startX - px, dy = ds.startY - py;
        ds.startX = px + dx * std::cos(turn) - dy * std::sin(turn);
        ds.startY = py + dx * std::sin(turn) + dy * std::cos(turn);
        for (double& p : ds.phi)
            p += turn;
    }
    ds.startX += x ? x->value - px : 0.0;
    ds.startY += y ? y->value - py : 0.0;
    if (z) {
        double pz = 0;
        if (!ds.uv2z(u, v, pz))
            failKey(*z, "the road has no height at the reference point");
        ds.startZ += z->value - pz;
    }
    ds.buildReferenceLine();
}

std::unique_ptr<DataSet> buildDataSet(const Header& h)
{
    const Layout layout = layoutOf(h);
    const bool text = h.kind[0] == 'L';
    const std::size_t width = layout.columns.size();
    const std::string where = text ? lineAt(h.payloadLine) : byteAt(h.payloadOffset);
    auto ds = std::make_unique<DataSet>();
    ds->path = h.file;
    ds->nv = static_cast<int>(layout.longSections.size());
    const auto nv = static_cast<std::size_t>(ds->nv);

    // Heights, filled at the sides of each cross section by the NaN mode and scaled, record by record as the
    // payload is read, so that its values are never held all at once beside the heights. The keys that say how
    // are read first; a fault in them is told once the payload has been read whole, as a fault of the payload
    // goes first.
    const Keys& mods = h.mods;
    NanMode nanMode = NanMode::KeepLast;
    double nanOffset = 0, scaleZ = 1;
    std::exception_ptr keyFault;
    try {
        // The NaN mode is a modifier; an options section may carry it too.
        nanMode = static_cast<NanMode>(modeKey(mods, "GRID_NAN_MODE", modeKey(h.opts, "GRID_NAN_MODE", 2, 2), 2));
        nanOffset = keyOr(mods, "GRID_NAN_OFFSET", keyOr(h.opts, "GRID_NAN_OFFSET", 0.0));
        scaleZ = keyOr(mods, "SCALE_Z_GRID", 1.0);
    } catch (const ReadError&) {
        keyFault = std::current_exception();
    }
    // A single-precision payload's heights are held as floats for as long as each stays the float it was read as
    // once scaled and filled; from the first one that does not, all are held as doubles.
    ds->singleZ = h.kind == "LRFI" || h.kind == "KRBI";
    // The reference-line channels as read, and the first and last u of a u column.
    std::vector<double> phi, slope, banking;
    double uFirst = 0, uLast = 0;
    std::vector<double> filled(nv);
    auto take = [&](const double* record, std::size_t i) {
        if (static_cast<double>(i) >= kMaxCount)
            fail(h.dataFile, where, "more records along u than a grid may have");
        if (layout.uColumn >= 0) {
            if (i == 0)
                uFirst = record[layout.uColumn];
            uLast = record[layout.uColumn];
        }
        for (const auto& [source, out] :
             {std::pair{&layout.phi, &phi}, std::pair{&layout.slope, &slope}, std::pair{&layout.banking, &banking}})
            if (source->given())
                out->push_back(source->at(record, i));
        if (keyFault)
            return;
        if (i == 0) {
            // As many records as the payload was found to hold (binary) or the keys declare (text), where known: a
            // binary payload's NaN padding may make it one record more than there are, which is not given back
            // (that would copy the heights).
            const std::size_t expected = layout.declaredU != 0 ? layout.declaredU
                                         : text                ? 0
                                                : (h.dataSize - h.payloadOffset) / (width * (ds->singleZ ? 4 : 8));
            if (ds->singleZ)
                ds->zSingle.reserve(expected * nv);
            else
                ds->z.reserve(expected * nv);
        }
        double* row = filled.data();
        std::size_t first = nv, last = 0;
        for (std::size_t j = 0; j < nv; ++j) {
            row[j] = layout.longSections[j].at(record, i) * scaleZ;
            if (!std::isnan(row[j])) {
                first = std::min(first, j);
                last = j;
            }
        }
        for (std::size_t j = 0; j < nv; ++j) {
            if (!std::isnan(row[j]))
                continue;
            if (nanMode == NanMode::SetZero)
                row[j] = nanOffset;
            else if (nanMode == NanMode::KeepLast)
                row[j] = row[j < first ? first : last] + nanOffset;
        }
        if (ds->singleZ) {
            // NaN stays NaN; a number is held as a float only where it is one (beyond the floats' range it is
            // not, and is not converted).
            bool floats = true;
            for (std::size_t j = 0; j < nv && floats; ++j)
                floats = std::isnan(row[j]) || (std::abs(row[j]) <= std::numeric_limits<float>::max() &&
                                                static_cast<double>(static_cast<float>(row[j])) == row[j]);
            if (floats) {
                for (std::size_t j = 0; j < nv; ++j)
                    ds->zSingle.push_back(std::isnan(row[j]) ? std::numeric_limits<float>::quiet_NaN()
                                                             : static_cast<float>(row[j]));
                return;
            }
            ds->z.reserve(ds->zSingle.capacity());
            ds->z.assign(ds->zSingle.begin(), ds->zSingle.end());
            std::vector<float>().swap(ds->zSingle);
            ds->singleZ = false;
        }
        ds->z.insert(ds->z.end(), row, row + nv);
    };
    const std::size_t records = readPayload(h, layout, take);
    if (records < 2)
        fail(h.dataFile, where, "the grid needs at least two records along u");
    if (static_cast<double>(records) > kMaxCount)
        fail(h.dataFile, where, "more records along u than a grid may have");
    if (keyFault)
        std::rethrow_exception(keyFault);
    // A text payload that declares no record count grows its heights by doubling, and may hold twice what it
    // read: a reserve beyond an eighth of the heights is given back. A binary payload's one padding record is not
    // (that would copy all the heights for it).
    auto giveBack = [](auto& heights) {
        if (heights.capacity() - heights.size() > heights.size() / 8)
            heights.shrink_to_fit();
    };
    if (ds->singleZ)
        giveBack(ds->zSingle);
    else
        giveBack(ds->z);

    ds->nu = static_cast<int>(records);
    const auto nu = static_cast<std::size_t>(ds->nu);
    if (layout.uColumn >= 0) {
        ds->uMin = uFirst;
        ds->du = (uLast - ds->uMin) / static_cast<double>(records - 1);
    } else {
        ds->uMin = layout.uStart;
        // Without an increment the records span the u range from the start to REFERENCE_LINE_END_U.
        ds->du = layout.uIncrement > 0 ? layout.uIncrement
                                       : (layout.uEnd - layout.uStart) / static_cast<double>(records - 1);
    }
    ds->vMin = layout.vMin;
    ds->dv = layout.vIncrement;
    ds->uniformV = layout.uniformV;
    ds->vNodes = layout.vNodes;

    // Reference-line channels: NaN records at their end repeat the last value. The heading and the slope
    // are those of the segments, from the node before to the record's node: their first record has no
    // segment and is passed over, the first segment's value standing in for it.
    auto channel = [&](const Source& source, const std::vector<double>& read, std::vector<double>& out, double scale,
                       bool perSegment) {
        if (!source.given())
            return;
        out.resize(nu);
        for (std::size_t i = 0; i < nu; ++i) {
            const double value = read[i];
            out[i] = std::isnan(value) ? (i > 0 ? out[i - 1] : 0.0) : value * scale;
        }
        if (perSegment || std::isnan(read[0]))
            out[0] = out[1];
    };
    const Keys& road = h.road;
    channel(layout.slope, slope, ds->slope, keyOr(mods, "SCALE_SLOPE", 1.0), true);
    channel(layout.banking, banking, ds->banking, keyOr(mods, "SCALE_BANK", keyOr(mods, "SCALE_BANKING", 1.0)), false);
    if (layout.phi.given()) {
        channel(layout.phi, phi, ds->phi, 1.0, true);
        // Headings are unwrapped so that the line turns the short way between nodes.
        for (std::size_t i = 1; i < nu; ++i)
            ds->phi[i] = ds->phi[i - 1] + std::remainder(ds->phi[i] - ds->phi[i - 1], 2 * M_PI);
        const double scaleCurvature = keyOr(mods, "SCALE_CURVATURE", 1.0);
        for (std::size_t i = 1; i < nu; ++i)
            ds->phi[i] = ds->phi[0] + scaleCurvature * (ds->phi[i] - ds->phi[0]);
    } else {
        ds->phi.assign(nu, keyOr(road, "REFERENCE_LINE_START_PHI", 0.0));
    }

    const double scaleLength = positiveKey(mods, "SCALE_LENGTH", 1.0);
    const double scaleWidth = positiveKey(mods, "SCALE_WIDTH", 1.0);
    ds->uMin *= scaleLength;
    ds->du *= scaleLength;
    ds->vMin *= scaleWidth;
    ds->dv *= scaleWidth;
    for (double& v : ds->vNodes)
        v *= scaleWidth;

    // The start point, then the reference line moved as a whole: turned about the rotation centre (the start
    // point unless given) and shifted.
    ds->startX = keyOr(road, "REFERENCE_LINE_START_X", layout.hasStartX ? layout.startX : 0.0);
    ds->startY = keyOr(road, "REFERENCE_LINE_START_Y", layout.hasStartY ? layout.startY : 0.0);
    ds->startZ = keyOr(road, "REFERENCE_LINE_START_Z", 0.0);
    const double turn = keyOr(mods, "REFLINE_OFFSET_PHI", 0.0);
    if (turn != 0) {
        const double cx = keyOr(mods, "REFLINE_ROTCENTER_X", ds->startX);
        const double cy = keyOr(mods, "REFLINE_ROTCENTER_Y", ds->startY);
        const double dx = ds->startX - cx, dy = ds->startY - cy;
        ds->startX = cx + dx * std::cos(turn) - dy * std::sin(turn);
        ds->startY = cy + dx * std::sin(turn) + dy * std::cos(turn);
        for (double& p : ds->phi)
            p += turn;
    }
    ds->startX += keyOr(mods, "REFLINE_OFFSET_X", 0.0);
    ds->startY += keyOr(mods, "REFLINE_OFFSET_Y", 0.0);
    ds->startZ += keyOr(mods, "REFLINE_OFFSET_Z", 0.0);

    if (!std::isfinite(ds->uMax()) || !std::isfinite(ds->vMax()) || !(ds->du > 0) || !(ds->dv > 0) ||
        !std::isfinite(ds->du) || !std::isfinite(ds->dv))
        fail(h.dataFile, where, "the grid's axes leave the range of doubles once scaled");
    // A step too small for the axis' magnitude makes neighbouring nodes the same double: the grid would have
    // no extent to evaluate on, or cells of no width.
    const bool uDistinct = ds->uMin + ds->du > ds->uMin && ds->uMax() - ds->du < ds->uMax();
    bool vDistinct = ds->vMin + ds->dv > ds->vMin && ds->vMax() - ds->dv < ds->vMax();
    for (std::size_t j = 1; j < ds->vNodes.size(); ++j)
        vDistinct = vDistinct && ds->vNodes[j] > ds->vNodes[j - 1];
    if (!uDistinct || !vDistinct)
        fail(h.dataFile, where,
             std::string("the grid's nodes along ") + (uDistinct ? "v" : "u") +
                 " are not distinct numbers: the step is too small for the axis' values");

    const Keys& opts = h.opts;
    ds->borderU = static_cast<BorderMode>(modeKey(opts, "BORDER_MODE_U", 2, 4));
    ds->borderV = static_cast<BorderMode>(modeKey(opts, "BORDER_MODE_V", 2, 4));
    ds->borderOffsetU = keyOr(opts, "BORDER_OFFSET_U", 0.0);
    ds->borderOffsetV = keyOr(opts, "BORDER_OFFSET_V", 0.0);

    ds->buildReferenceLine();
    placeReferencePoint(*ds, mods);
    // Scales and offsets may carry the numbers beyond the doubles' range; such a data set is refused.
    auto finite = [](const std::vector<double>& v) {
        return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
    };
    const bool zFinite =
        ds->singleZ ? std::none_of(ds->zSingle.begin(), ds->zSingle.end(), [](float x) { return std::isinf(x); })
                    : std::none_of(ds->z.begin(), ds->z.end(), [](double x) { return std::isinf(x); });
    if (!std::isfinite(ds->uMax()) || !std::isfinite(ds->vMax()) || !(ds->du > 0) || !(ds->dv > 0) || !zFinite ||
        !finite(ds->phi) || !finite(ds->slope) || !finite(ds->banking) || !finite(ds->px) || !finite(ds->py) ||
        !finite(ds->pz))
        fail(h.dataFile, where, "the data set's numbers leave the range of doubles once scaled and placed");
    return ds;
}

}  // namespace

std::unique_ptr<DataSet> readDataSet(const std::string& path)
{
    const Header header = readHeader(path);
    if (!header.hasData)
        fail(path, lineAt(header.lines), "no data definition ($KD_Definition) in the file or the files it references");
    return buildDataSet(header);
}

}  // namespace Mekvora::OpenCrg
