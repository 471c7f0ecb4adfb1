// One OpenCRG data set as read: a regular (u, v) grid of heights along a reference line, and the evaluations
// uv -> xy, uv -> z and xy -> uv over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Mekvora::OpenCrg {

// How an evaluation beyond an end of the grid is answered (the file's BORDER_MODE_U / BORDER_MODE_V).
enum class BorderMode {
    None = 0,      // fails
    SetZero = 1,   // the grid's height is zero (plus the border offset)
    KeepLast = 2,  // the height at the border (plus the border offset)
    Repeat = 3,    // the grid repeats
    Reflect = 4,   // the grid is mirrored at its ends
};

// How the NaN cells at the sides of a cross section are filled (the file's GRID_NAN_MODE).
enum class NanMode {
    Keep = 0,      // stay NaN: an evaluation that needs them fails
    SetZero = 1,   // zero (plus GRID_NAN_OFFSET)
    KeepLast = 2,  // the nearest valid height of the cross section (plus GRID_NAN_OFFSET)
};

struct DataSet {
    std::string path;  // the file the data set was read from

    // The grid: nu nodes along u from uMin by du, nv along v from vMin (right) by dv (leftwards), or, when
    // the long sections stand at unequal distances, at vNodes (increasing; dv is then a step that samples
    // each of them); heights u-major, height(i * nv + j), already scaled and NaN-filled.
    double uMin = 0, du = 0, vMin = 0, dv = 0;
    int nu = 0, nv = 0;
    bool uniformV = true;
    std::vector<double> vNodes;
    // The heights of a single-precision payload are floats, and where they stay floats once scaled and filled they
    // are held as such (zSingle, singleZ set), in half the memory and to the bit the same values; all others are
    // held as doubles (z).
    std::vector<double> z;
    std::vector<float> zSingle;
    bool singleZ = false;
    double height(std::size_t k) const { return singleZ ? static_cast<double>(zSingle[k]) : z[k]; }
    std::size_t heightCount() const { return singleZ ? zSingle.size() : z.size(); }

    // The reference line as the file gives it: phi[i] and slope[i] (i >= 1) are the heading (rad, unwrapped)
    // and the slope (m/m) of the segment from node i - 1 to node i, phi[0] and slope[0] those of the first
    // segment; banking[i] (m/m) is the cross slope at node i. slope and banking are empty when the file has
    // none. Nodes follow from the start point by the segments (px, py, pz); between nodes the line is the
    // straight segment. The lateral direction turns steadily from node to node: frame[i] is the line's
    // direction at node i, half way between the headings of the segments that meet there (the segment's own
    // at the ends), and v is measured to the left of it.
    std::vector<double> phi, slope, banking;
    std::vector<double> px, py, pz;
    std::vector<double> frame;
    std::vector<double> cosPhi, sinPhi;  // of the directions at the nodes (frame)
    double startX = 0, startY = 0, startZ = 0;

    BorderMode borderU = BorderMode::KeepLast, borderV = BorderMode::KeepLast;
    double borderOffsetU = 0, borderOffsetV = 0;

    double uMax() const { return uMin + du * (nu - 1); }
    double vMax() const { return uniformV ? vMin + dv * (nv - 1) : vNodes.back(); }

    // Node positions and heights from the start point, the segments' headings and slopes, and the directions
    // at the nodes. Called once the channels and the modifiers are in place.
    void buildReferenceLine();

    // The point at (u, v): the reference line point at u (continued straight beyond its ends) moved v to the
    // left of the line's direction there. False when u or v is not finite.
    bool uv2xy(double u, double v, double& x, double& y) const;
    // The height at (u, v): grid (bilinear) + reference-line height (linear along each segment by its
    // slope) + banking * v, the banking linear between nodes. False when u or v is not
    // finite, lies outside under border mode None, or meets a NaN cell kept as NaN.
    bool uv2z(double u, double v, double& z) const;
    // The (u, v) whose point is (x, y): the reference line segment is searched from hint (the segment of the
    // last answer, -1 for none), then the foot point on it solved; hint is updated. False when x or y is not
    // finite.
    bool xy2uv(double x, double y, double& u, double& v, int& hint) const;

    // The reference line's direction at u (finite), the one v is measured from.
    double headingAt(double u) const;

    // A digest of everything the evaluations and the queries of the grid read: data sets read alike (the same file,
    // or another with the same numbers) have the same digest, and any number that differs changes it.
    std::uint64_t digest() const;

private:
    // Runs of kChunk segments of the reference line, each within a circle: the search for the nearest chord
    // passes over the runs whose circle lies farther than the best chord found.
    static constexpr int kChunk = 64;
    struct Chunk {
        double cx = 0, cy = 0, radius = 0;
    };
    std::vector<Chunk> chunks_;
    // Groups of kGroup runs, each within a circle that holds its runs' circles: the search passes over whole
    // groups first, so that a long road costs it a few groups and the runs of one or two.
    static constexpr int kGroup = 32;
    std::vector<Chunk> groups_;

    // Segment i and length s along it of u (-1 and nu - 1 beyond the ends).
    void locate(double u, int& i, double& s) const;
    // Point and direction of the reference line at length s along segment i (-1: straight before the start,
    // nu - 1: straight beyond the end).
    void linePoint(int i, double s, double& x, double& y, double& heading) const;
    // The same with the heading's cosine and sine.
    void linePoint(int i, double s, double& x, double& y, double& heading, double& cosHeading,
                   double& sinHeading) const;
    // Length s along segment i and lateral offset v of (x, y); s may fall outside the segment.
    void solveSegment(int i, double x, double y, double& s, double& v) const;
    // The segment whose chord lies nearest to (x, y).
    int nearestChord(double x, double y) const;
};

}  // namespace Mekvora::OpenCrg
