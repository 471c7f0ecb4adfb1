#include "platform/opencrg/CrgDataSet.h"

#include <algorithm>
#include <cmath>

namespace Mekvora::OpenCrg {

namespace {

// sin(h) / h, exact to rounding near zero too.
double sinc(double h) { return std::abs(h) < 1e-4 ? 1.0 - h * h / 6.0 : std::sin(h) / h; }

// Brings a coordinate into [lo, hi] by the border mode. False when the mode refuses or the value cannot be
// brought in (not finite). zeroGrid and offset gather what the mode adds to the height.
// A value this close to an end (in increments) counts as on it: a grid position computed as start + index *
// step lands a rounding error beyond the last node.
constexpr double kEndTolerance = 1e-9;

bool mapAxis(double value, double lo, double hi, double step, BorderMode mode, double borderOffset, double& mapped,
             bool& zeroGrid, double& offset)
{
    if (value >= lo - kEndTolerance * step && value <= hi + kEndTolerance * step) {
        mapped = std::clamp(value, lo, hi);
        return true;
    }
    const double length = hi - lo;
    switch (mode) {
    case BorderMode::None: return false;
    case BorderMode::SetZero:
        zeroGrid = true;
        offset += borderOffset;
        mapped = std::clamp(value, lo, hi);
        break;
    case BorderMode::KeepLast:
        offset += borderOffset;
        mapped = std::clamp(value, lo, hi);
        break;
    case BorderMode::Repeat: {
        double r = std::fmod(value - lo, length);
        if (r < 0)
            r += length;
        mapped = lo + r;
        break;
    }
    case BorderMode::Reflect: {
        double r = std::fmod(value - lo, 2 * length);
        if (r < 0)
            r += 2 * length;
        mapped = lo + (r <= length ? r : 2 * length - r);
        break;
    }
    }
    if (!std::isfinite(mapped))
        return false;
    mapped = std::clamp(mapped, lo, hi);
    return true;
}

// Cell index and fraction of a coordinate already inside [lo, lo + step * (count - 1)]; the index is clamped
// in floating point before it becomes an integer.
void cellOf(double value, double lo, double step, int count, int& index, double& fraction)
{
    double f = (value - lo) / step;
    f = f > 0 ? std::min(f, static_cast<double>(count - 1)) : 0.0;  // NaN goes to 0 too
    index = std::min(static_cast<int>(f), count - 2);
    fraction = f - index;
}

}  // namespace

void DataSet::buildReferenceLine()
{
    cosPhi.resize(phi.size());
    sinPhi.resize(phi.size());
    for (std::size_t i = 0; i < phi.size(); ++i) {
        cosPhi[i] = std::cos(phi[i]);
        sinPhi[i] = std::sin(phi[i]);
    }
    px.assign(nu, 0.0);
    py.assign(nu, 0.0);
    pz.assign(nu, 0.0);
    px[0] = startX;
    py[0] = startY;
    pz[0] = startZ;
    for (int i = 0; i + 1 < nu; ++i) {
        double heading = 0;
        px[i + 1] = px[i];
        py[i + 1] = py[i];
        // linePoint reads node i only, so the next node can be filled from it.
        linePoint(i, du, px[i + 1], py[i + 1], heading);
        const double s0 = slope.empty() ? 0.0 : slope[i];
        const double s1 = slope.empty() ? 0.0 : slope[i + 1];
        pz[i + 1] = pz[i] + du * 0.5 * (s0 + s1);
    }
    // The circles of the runs of segments, around the middle of each run's box.
    chunks_.clear();
    for (int first = 0; first + 1 < nu; first += kChunk) {
        const int last = std::min(first + kChunk, nu - 1);  // the run's last node
        double lowX = px[first], highX = lowX, lowY = py[first], highY = lowY;
        for (int n = first; n <= last; ++n) {
            lowX = std::min(lowX, px[n]);
            highX = std::max(highX, px[n]);
            lowY = std::min(lowY, py[n]);
            highY = std::max(highY, py[n]);
        }
        Chunk c{0.5 * (lowX + highX), 0.5 * (lowY + highY), 0.0};
        for (int n = first; n <= last; ++n)
            c.radius = std::max(c.radius, std::hypot(px[n] - c.cx, py[n] - c.cy));
        c.radius *= 1 + 1e-12;  // the chords lie within the circle of their ends, whatever the rounding
        chunks_.push_back(c);
    }
}

void DataSet::linePoint(int i, double s, double& x, double& y, double& heading) const
{
    double c = 0, sn = 0;
    linePoint(i, s, x, y, heading, c, sn);
}

void DataSet::linePoint(int i, double s, double& x, double& y, double& heading, double& cosHeading,
                        double& sinHeading) const
{
    if (i < 0 || i >= nu - 1) {
        const int node = i < 0 ? 0 : nu - 1;
        heading = phi[node];
        cosHeading = cosPhi[node];
        sinHeading = sinPhi[node];
        x = px[node] + s * cosHeading;
        y = py[node] + s * sinHeading;
        return;
    }
    const double curvature = (phi[i + 1] - phi[i]) / du;
    if (curvature == 0) {
        heading = phi[i];
        cosHeading = cosPhi[i];
        sinHeading = sinPhi[i];
        x = px[i] + s * cosHeading;
        y = py[i] + s * sinHeading;
        return;
    }
    // Heading changes linearly over the segment: an arc, whose chord from the node is s * sinc(half turn)
    // long and points along the mean heading.
    const double half = 0.5 * curvature * s;
    const double chord = s * sinc(half);
    const double direction = phi[i] + half;
    x = px[i] + chord * std::cos(direction);
    y = py[i] + chord * std::sin(direction);
    heading = phi[i] + curvature * s;
    cosHeading = std::cos(heading);
    sinHeading = std::sin(heading);
}

void DataSet::locate(double u, int& i, double& s) const
{
    const double f = (u - uMin) / du;
    if (!(f >= 0)) {  // NaN too: the caller's answer is then NaN, never an index
        i = -1;
        s = u - uMin;
    } else if (f >= nu - 1) {
        i = nu - 1;
        s = u - uMax();
    } else {
        i = std::min(static_cast<int>(f), nu - 2);
        s = u - (uMin + du * i);
    }
}

double DataSet::headingAt(double u) const
{
    int i = 0;
    double s = 0, x = 0, y = 0, heading = 0;
    locate(u, i, s);
    linePoint(i, s, x, y, heading);
    return heading;
}

bool DataSet::uv2xy(double u, double v, double& x, double& y) const
{
    if (!std::isfinite(u) || !std::isfinite(v))
        return false;
    int i = 0;
    double s = 0, heading = 0, c = 0, sn = 0;
    locate(u, i, s);
    linePoint(i, s, x, y, heading, c, sn);
    x -= v * sn;
    y += v * c;
    return std::isfinite(x) && std::isfinite(y);
}

bool DataSet::uv2z(double u, double v, double& result) const
{
    if (!std::isfinite(u) || !std::isfinite(v))
        return false;
    bool zeroGrid = false;
    double offset = 0;
    double um = 0, vm = 0;
    if (!mapAxis(u, uMin, uMax(), du, borderU, borderOffsetU, um, zeroGrid, offset) ||
        !mapAxis(v, vMin, vMax(), dv, borderV, borderOffsetV, vm, zeroGrid, offset))
        return false;
    int i = 0, j = 0;
    double tu = 0, tv = 0;
    cellOf(um, uMin, du, nu, i, tu);
    if (uniformV) {
        cellOf(vm, vMin, dv, nv, j, tv);
    } else {
        // The long section at or right of vm, and the share of the way to the next one.
        const auto next = std::upper_bound(vNodes.begin() + 1, vNodes.end() - 1, vm);
        j = static_cast<int>(next - vNodes.begin()) - 1;
        tv = std::clamp((vm - vNodes[j]) / (vNodes[j + 1] - vNodes[j]), 0.0, 1.0);
    }
    double grid = 0;
    if (!zeroGrid) {
        // Corners of zero weight are left out, so that a node next to a NaN cell kept as NaN still answers.
        const double w[4] = {(1 - tu) * (1 - tv), tu * (1 - tv), tu * tv, (1 - tu) * tv};
        const std::size_t a = static_cast<std::size_t>(i) * nv + j;
        const double h[4] = {z[a], z[a + nv], z[a + nv + 1], z[a + 1]};
        for (int k = 0; k < 4; ++k)
            if (w[k] != 0)
                grid += w[k] * h[k];
        if (std::isnan(grid))
            return false;
    }
    const double s = tu * du;
    double height = pz[i];
    if (!slope.empty())
        height += s * slope[i] + 0.5 * s * s * (slope[i + 1] - slope[i]) / du;
    const double bank = banking.empty() ? 0.0 : banking[i] + tu * (banking[i + 1] - banking[i]);
    result = grid + offset + height + bank * vm;
    return true;
}

void DataSet::solveSegment(int i, double x, double y, double& s, double& v) const
{
    const double cx = px[i + 1] - px[i], cy = py[i + 1] - py[i];
    const double dx0 = x - px[i], dy0 = y - py[i];
    const double curvature = (phi[i + 1] - phi[i]) / du;
    if (curvature == 0) {
        s = dx0 * cosPhi[i] + dy0 * sinPhi[i];
        v = -dx0 * sinPhi[i] + dy0 * cosPhi[i];
        return;
    }
    // Newton on the foot point: the tangent at s is normal to the offset from the line point to (x, y). The
    // chord projection starts it; at or beyond the centre of curvature the chord answer stands.
    const double chord2 = cx * cx + cy * cy;
    const double s0 = du * (dx0 * cx + dy0 * cy) / chord2;
    s = s0;
    const double residual = 1e-13 + 2e-16 * (std::abs(x) + std::abs(y));
    for (int iteration = 0; iteration < 30; ++iteration) {
        double lx = 0, ly = 0, heading = 0, c = 0, sn = 0;
        linePoint(i, s, lx, ly, heading, c, sn);
        const double dx = x - lx, dy = y - ly;
        const double f = dx * c + dy * sn;
        v = -dx * sn + dy * c;
        // A residual at the rounding of the coordinates ends it here, with v of this s.
        if (std::abs(f) <= residual)
            return;
        const double slopeOfF = 1 - curvature * v;
        if (slopeOfF < 1e-3) {
            s = s0;
            v = (-dx0 * cy + dy0 * cx) / std::sqrt(chord2);
            return;
        }
        const double step = f / slopeOfF;
        s += step;
        if (std::abs(s) > 4 * du + 1) {
            // Far outside the segment: the chord's answer shows the walk its way along the line, where the arc's
            // circle might lead it round the wrong side.
            s = s0;
            v = (-dx0 * cy + dy0 * cx) / std::sqrt(chord2);
            return;
        }
        if (std::abs(step) <= 1e-13 * (du + std::abs(s)))
            break;
    }
    double lx = 0, ly = 0, heading = 0, c = 0, sn = 0;
    linePoint(i, s, lx, ly, heading, c, sn);
    v = -(x - lx) * sn + (y - ly) * c;
}

int DataSet::nearestChord(double x, double y) const
{
    int best = 0;
    double bestDistance = INFINITY;
    auto scan = [&](int first, int last) {  // segments first .. last - 1
        for (int i = first; i < last; ++i) {
            const double cx = px[i + 1] - px[i], cy = py[i + 1] - py[i];
            const double dx = x - px[i], dy = y - py[i];
            const double t = std::clamp((dx * cx + dy * cy) / (cx * cx + cy * cy), 0.0, 1.0);
            const double ex = dx - t * cx, ey = dy - t * cy;
            const double d = ex * ex + ey * ey;
            // The first of equally near chords, as a scan of every segment in order finds.
            if (d < bestDistance || (d == bestDistance && i < best)) {
                bestDistance = d;
                best = i;
            }
        }
    };
    auto nearest = [&](std::size_t c) {
        const double dx = x - chunks_[c].cx, dy = y - chunks_[c].cy;
        const double gap = std::max(0.0, std::sqrt(dx * dx + dy * dy) - chunks_[c].radius);
        return gap * gap;
    };
    // The run nearest by its circle first, then every run whose circle comes nearer than the best chord.
    std::size_t first = 0;
    double firstGap = INFINITY;
    for (std::size_t c = 0; c < chunks_.size(); ++c)
        if (const double g = nearest(c); g < firstGap) {
            firstGap = g;
            first = c;
        }
    const int segments = nu - 1;
    auto run = [&](std::size_t c) {
        const int a = static_cast<int>(c) * kChunk;
        scan(a, std::min(a + kChunk, segments));
    };
    if (!chunks_.empty())
        run(first);
    for (std::size_t c = 0; c < chunks_.size(); ++c)
        if (c != first && !(nearest(c) > bestDistance * (1 + 1e-12)))
            run(c);
    return best;
}

bool DataSet::xy2uv(double x, double y, double& u, double& v, int& hint) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    const double tolerance = 1e-9 * du;
    // Walks from segment to segment towards the foot point; a walk that turns back has found the node
    // between two segments. A long walk from a stale hint gives way to the global search.
    auto walk = [&](int i, int budget, double& s, double& lateral) {
        int last = 0;
        for (int step = 0; step < budget; ++step) {
            solveSegment(i, x, y, s, lateral);
            int move = 0;
            if (s < -tolerance && i > 0)
                move = -1;
            else if (s > du + tolerance && i < nu - 2)
                move = 1;
            if (move == 0 || move == -last)
                return i;
            i += move;
            last = move;
        }
        return -1;
    };
    // The walk from the last segment serves points within its reach; farther ones are searched afresh, as a
    // short walk on a bending line could settle on the far side of another segment's circle.
    const double reach = 8 * du + std::max(std::abs(vMin), std::abs(vMax()));
    bool nearHint = false;
    if (hint >= 0 && hint <= nu - 2) {
        const double dx = x - px[hint], dy = y - py[hint];
        nearHint = dx * dx + dy * dy <= reach * reach;
    }
    double s = 0, lateral = 0;
    int i = nearHint ? walk(hint, 16, s, lateral) : -1;
    if (i < 0)
        i = walk(nearestChord(x, y), nu + 1, s, lateral);
    if (i < 0)
        return false;
    hint = i;
    if (i == 0 && s < 0) {
        // Before the start the line goes on straight, as uv2xy continues it.
        const double dx = x - px[0], dy = y - py[0];
        s = dx * cosPhi[0] + dy * sinPhi[0];
        lateral = -dx * sinPhi[0] + dy * cosPhi[0];
        u = uMin + s;
    } else if (i == nu - 2 && s > du) {
        const int e = nu - 1;
        const double dx = x - px[e], dy = y - py[e];
        s = dx * cosPhi[e] + dy * sinPhi[e];
        lateral = -dx * sinPhi[e] + dy * cosPhi[e];
        u = uMax() + s;
    } else {
        u = uMin + du * i + s;
    }
    v = lateral;
    return std::isfinite(u) && std::isfinite(v);
}

}  // namespace Mekvora::OpenCrg
