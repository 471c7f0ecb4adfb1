#include "platform/opencrg/CrgDataSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Mekvora::OpenCrg {

namespace {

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
    px.assign(nu, 0.0);
    py.assign(nu, 0.0);
    pz.assign(nu, 0.0);
    px[0] = startX;
    py[0] = startY;
    pz[0] = startZ;
    for (int i = 1; i < nu; ++i) {
        px[i] = px[i - 1] + du * std::cos(phi[i]);
        py[i] = py[i - 1] + du * std::sin(phi[i]);
        pz[i] = pz[i - 1] + (slope.empty() ? 0.0 : du * slope[i]);
    }
    frame.resize(nu);
    cosPhi.resize(nu);
    sinPhi.resize(nu);
    for (int i = 0; i < nu; ++i) {
        const int before = std::max(i, 1), after = std::min(i + 1, nu - 1);
        frame[i] = phi[before] == phi[after] ? phi[before] : 0.5 * (phi[before] + phi[after]);
        cosPhi[i] = std::cos(frame[i]);
        sinPhi[i] = std::sin(frame[i]);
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
    groups_.clear();
    for (std::size_t first = 0; first < chunks_.size(); first += kGroup) {
        const std::size_t last = std::min(first + kGroup, chunks_.size());
        double lowX = INFINITY, highX = -INFINITY, lowY = INFINITY, highY = -INFINITY;
        for (std::size_t c = first; c < last; ++c) {
            lowX = std::min(lowX, chunks_[c].cx - chunks_[c].radius);
            highX = std::max(highX, chunks_[c].cx + chunks_[c].radius);
            lowY = std::min(lowY, chunks_[c].cy - chunks_[c].radius);
            highY = std::max(highY, chunks_[c].cy + chunks_[c].radius);
        }
        Chunk g{0.5 * (lowX + highX), 0.5 * (lowY + highY), 0.0};
        for (std::size_t c = first; c < last; ++c)
            g.radius = std::max(g.radius, std::hypot(chunks_[c].cx - g.cx, chunks_[c].cy - g.cy) + chunks_[c].radius);
        g.radius *= 1 + 1e-12;
        groups_.push_back(g);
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
        heading = frame[node];
        cosHeading = cosPhi[node];
        sinHeading = sinPhi[node];
        x = px[node] + s * cosHeading;
        y = py[node] + s * sinHeading;
        return;
    }
    const double t = s / du;
    x = px[i] + t * (px[i + 1] - px[i]);
    y = py[i] + t * (py[i + 1] - py[i]);
    if (frame[i + 1] == frame[i]) {
        heading = frame[i];
        cosHeading = cosPhi[i];
        sinHeading = sinPhi[i];
        return;
    }
    heading = frame[i] + t * (frame[i + 1] - frame[i]);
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
        const double h[4] = {height(a), height(a + nv), height(a + nv + 1), height(a + 1)};
        for (int k = 0; k < 4; ++k)
            if (w[k] != 0)
                grid += w[k] * h[k];
        if (std::isnan(grid))
            return false;
    }
    const double height = pz[i] + tu * (pz[i + 1] - pz[i]);
    const double bank = banking.empty() ? 0.0 : banking[i] + tu * (banking[i + 1] - banking[i]);
    result = grid + offset + height + bank * vm;
    return true;
}

void DataSet::solveSegment(int i, double x, double y, double& s, double& v) const
{
    const double cx = (px[i + 1] - px[i]) / du, cy = (py[i + 1] - py[i]) / du;  // the segment's direction
    const double dx0 = x - px[i], dy0 = y - py[i];
    const double turn = (frame[i + 1] - frame[i]) / du;
    if (turn == 0) {
        // The lateral direction stands still: (x, y) - P(s) along it is one linear equation in s.
        const double along = cx * cosPhi[i] + cy * sinPhi[i];
        s = (dx0 * cosPhi[i] + dy0 * sinPhi[i]) / along;
        v = -(dx0 - s * cx) * sinPhi[i] + (dy0 - s * cy) * cosPhi[i];
        return;
    }
    // Newton on f(s) = ((x, y) - P(s)) . d(s), d the line's direction at s: the foot point is where the
    // offset stands lateral. The projection on the segment starts it; where f' comes near 0 (at or beyond
    // the centre of the turn) or the walk leaves the segment's reach, the projection's answer stands.
    const double s0 = dx0 * cx + dy0 * cy;
    const double v0 = -dx0 * cy + dy0 * cx;
    s = s0;
    const double residual = 1e-13 + 2e-16 * (std::abs(x) + std::abs(y));
    for (int iteration = 0; iteration < 30; ++iteration) {
        double lx = 0, ly = 0, heading = 0, c = 0, sn = 0;
        linePoint(i, s, lx, ly, heading, c, sn);
        const double dx = x - lx, dy = y - ly;
        const double f = dx * c + dy * sn;
        v = -dx * sn + dy * c;
        if (std::abs(f) <= residual)
            return;
        const double slopeOfF = (cx * c + cy * sn) - turn * v;  // -f'(s)
        if (slopeOfF < 1e-3) {
            s = s0;
            v = v0;
            return;
        }
        const double step = f / slopeOfF;
        s += step;
        if (std::abs(s) > 4 * du + 1) {
            s = s0;
            v = v0;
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
    auto gapTo = [&](const Chunk& circle) {
        const double dx = x - circle.cx, dy = y - circle.cy;
        const double gap = std::max(0.0, std::sqrt(dx * dx + dy * dy) - circle.radius);
        return gap * gap;
    };
    const int segments = nu - 1;
    auto run = [&](std::size_t c) {
        const int a = static_cast<int>(c) * kChunk;
        scan(a, std::min(a + kChunk, segments));
    };
    if (chunks_.empty())
        return best;
    // The run nearest by its circle within the group nearest by its circle first; then every group whose circle
    // comes nearer than the best chord, and in it every run whose circle does. A circle holds every chord of
    // its runs, so the runs passed over hold none as near as the best, and the answer is the scan's of every
    // segment, whatever the order.
    std::size_t firstGroup = 0, first = 0;
    double firstGap = INFINITY;
    for (std::size_t g = 0; g < groups_.size(); ++g)
        if (const double gap = gapTo(groups_[g]); gap < firstGap) {
            firstGap = gap;
            firstGroup = g;
        }
    firstGap = INFINITY;
    const auto groupEnd = [&](std::size_t g) { return std::min((g + 1) * kGroup, chunks_.size()); };
    for (std::size_t c = firstGroup * kGroup; c < groupEnd(firstGroup); ++c)
        if (const double gap = gapTo(chunks_[c]); gap < firstGap) {
            firstGap = gap;
            first = c;
        }
    run(first);
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (gapTo(groups_[g]) > bestDistance * (1 + 1e-12))
            continue;
        for (std::size_t c = g * kGroup; c < groupEnd(g); ++c)
            if (c != first && !(gapTo(chunks_[c]) > bestDistance * (1 + 1e-12)))
                run(c);
    }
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
    // Where the line bends sharply a segment may also have (x, y) far to its side: an answer farther aside than
    // the road's width is left to the search for the nearest segment.
    if (i >= 0 && std::abs(lateral) > 2 * std::max(std::abs(vMin), std::abs(vMax())))
        i = -1;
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

std::uint64_t DataSet::digest() const
{
    std::uint64_t h = 0x243f6a8885a308d3ull;
    // Each word is spread over all 64 bits before it is folded in, so that nearby numbers part at once.
    auto word = [&h](std::uint64_t w) {
        w += 0x9e3779b97f4a7c15ull;
        w = (w ^ (w >> 30)) * 0xbf58476d1ce4e5b9ull;
        w = (w ^ (w >> 27)) * 0x94d049bb133111ebull;
        w ^= w >> 31;
        h = ((h ^ w) << 23 | (h ^ w) >> 41) * 0x9fb21c651e98df25ull;
    };
    auto number = [&word](double x) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        word(bits);
    };
    auto numbers = [&](const std::vector<double>& values) {
        word(values.size());
        for (const double x : values)
            number(x);
    };
    for (const double x : {uMin, du, vMin, dv, startX, startY, startZ, borderOffsetU, borderOffsetV})
        number(x);
    word(static_cast<std::uint64_t>(nu) << 32 | static_cast<std::uint32_t>(nv));
    word(static_cast<std::uint64_t>(uniformV) | static_cast<std::uint64_t>(singleZ) << 1 |
         static_cast<std::uint64_t>(borderU) << 8 | static_cast<std::uint64_t>(borderV) << 16);
    for (const std::vector<double>* values : {&vNodes, &phi, &slope, &banking, &px, &py, &pz, &frame})
        numbers(*values);
    if (singleZ) {
        // Two floats a word.
        word(zSingle.size());
        std::size_t k = 0;
        for (; k + 1 < zSingle.size(); k += 2) {
            std::uint32_t a = 0, b = 0;
            std::memcpy(&a, &zSingle[k], sizeof a);
            std::memcpy(&b, &zSingle[k + 1], sizeof b);
            word(static_cast<std::uint64_t>(a) << 32 | b);
        }
        if (k < zSingle.size()) {
            std::uint32_t a = 0;
            std::memcpy(&a, &zSingle[k], sizeof a);
            word(a);
        }
    } else {
        numbers(z);
    }
    return h;
}

}  // namespace Mekvora::OpenCrg
