/*
 * Poses the atoms from complex shape records, kept as separate real and imaginary arrays, and
 * finds how far a response may be scaled before it stops being small. The records lie mode by
 * mode, so shape i occupies the block of atoms.size() records that starts at (i - 1) * count.
 * ApplyModeShape builds on the atoms' current frames, while ApplyResponseState builds on a
 * captured rest state and sets velocities too; both get their frames from ShapedFrame. Each checks
 * its array sizes before it touches an atom, and calls the state marks only once all atoms are
 * placed.
 */
#include "solver/frequency/ModeShapeSet.h"

#include <algorithm>
#include <cmath>

#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/equations/VDCBase.h"

namespace {

Vector3 TranslationOf(const ModeShapeRecord& r) { return {r.translation[0], r.translation[1], r.translation[2]}; }
Vector3 RotationOf(const ModeShapeRecord& r) { return {r.rotation[0], r.rotation[1], r.rotation[2]}; }

// The largest length of a + b·e^{iφ}'s real part over φ is at most √(|a|² + |b|²); taken as the size.
double Amplitude(const Vector3& re, const Vector3& im) { return std::sqrt(dot(re, re) + dot(im, im)); }

// The modal coordinate q of a record, 0 past its end.
double Mode(const ModeShapeRecord& r, int q) { return q < r.modes.count() ? r.modes[q] : 0.0; }

// The frame moved from `from` by s·Re(X·e^{iφ}) of the records, c = cos φ and d = sin φ: translation and rotation
// vector in from's axes.
CoordinateFrame ShapedFrame(const CoordinateFrame& from, const ModeShapeRecord& re, const ModeShapeRecord& im, double c,
                            double d, double scale)
{
    // The real part of (Re + i·Im)·(c + i·d) is c·Re − d·Im. At phase 0 the real record shows
    // alone, and at π/2 the negated imaginary one.
    const Vector3 t = scale * (c * TranslationOf(re) - d * TranslationOf(im));
    const Vector3 w = scale * (c * RotationOf(re) - d * RotationOf(im));
    CoordinateFrame frame;
    // The shift is given in the axes of `from`, so it is turned to global by the unrotated axes.
    // The rotation below multiplies from the right for the same reason: on the left it would be
    // read as a turn about global axes.
    frame.origin = from.origin + from.axes * t;
    Matrix3 rot;
    rotationVectorToMatrix(w, rot);
    frame.axes = from.axes * rot;
    return frame;
}

}  // namespace

// Since the frames start from the current pose, successive calls add up: a caller that steps
// through phases has to put the atoms back in between.
bool ApplyModeShape(const std::vector<Atom*>& atoms, const std::vector<ModeShapeRecord>& real,
                    const std::vector<ModeShapeRecord>& imaginary, std::size_t i, double phase, double scale)
{
    const std::size_t count = atoms.size();
    // Every read is checked: an excitation dropped by the extraction has no shape.
    if (i < 1 || count == 0 || i * count > real.size() || i * count > imaginary.size())
        return false;
    const double c = std::cos(phase), d = std::sin(phase);
    for (std::size_t k = 0; k < count; ++k) {
        Atom& atom = *atoms[k];
        // With 3 atoms, shape 2 reads records 3 to 5, which is why the check above asks for i *
        // count = 6 records. It also rejects i = 0, for which the unsigned i - 1 would wrap
        // around.
        const ModeShapeRecord& re = real[(i - 1) * count + k];
        const ModeShapeRecord& im = imaginary[(i - 1) * count + k];
        const CoordinateFrame frame = ShapedFrame(atom.Frame(), re, im, c, d, scale);
        if (atom.ModeCount() > 0) {
            // The modal coordinates take the phase by the same convention as the rigid ones.
            std::vector<double> modes(static_cast<std::size_t>(atom.ModeCount()), 0.0);
            // A mode missing from either record keeps the 0 it was initialised with, even if the
            // other record holds it.
            for (int q = 0; q < atom.ModeCount() && q < re.modes.count() && q < im.modes.count(); ++q)
                modes[static_cast<std::size_t>(q)] = scale * (c * re.modes[q] - d * im.modes[q]);
            atom.SetFrameAndModes(frame, modes.data());
        } else {
            atom.SetFrame(frame);
        }
    }
    if (SolverStateMarks& marks = CurrentStateMarks(); marks.newPositionState)
        marks.newPositionState();
    return true;
}

bool ApplyResponseState(const std::vector<Atom*>& atoms, const SystemStateLayout& rest,
                        const std::vector<ModeShapeRecord>& real, const std::vector<ModeShapeRecord>& imaginary,
                        std::size_t i, double phase, double scale, double omega)
{
    const std::size_t count = atoms.size();
    if (i < 1 || count == 0 || i * count > real.size() || i * count > imaginary.size() || rest.Poses().size() < count ||
        rest.Velocities().size() < count)
        return false;
    const double c = std::cos(phase), d = std::sin(phase);
    // Differentiating s·(cos ωt·Re − sin ωt·Im) brings down ω. With scale 0.5 and omega 4 the rate
    // is 2, so the added velocity is −2·Im at phase 0 and −2·Re at phase π/2.
    const double rate = scale * omega;
    // Every frame first, then every velocity: a part's velocity takes its lever from the frame of its atom.
    std::vector<Vector3> velocities(count), angularVelocities(count);
    std::vector<std::vector<double>> modeRates(count);
    for (std::size_t k = 0; k < count; ++k) {
        Atom& atom = *atoms[k];
        const ModeShapeRecord& re = real[(i - 1) * count + k];
        const ModeShapeRecord& im = imaginary[(i - 1) * count + k];
        const SystemStateLayout::PoseRecord& pose = rest.Poses()[k];
        const SystemStateLayout::VelocityRecord& motion = rest.Velocities()[k];
        const Matrix3& R = pose.frame.axes;
        const Vector3 reT = TranslationOf(re), imT = TranslationOf(im);
        const Vector3 reW = RotationOf(re), imW = RotationOf(im);
        const CoordinateFrame frame = ShapedFrame(pose.frame, re, im, c, d, scale);
        // R holds the rest axes, not those of the displaced frame, because the records are
        // expressed in the rest axes.
        velocities[k] = motion.velocity + R * (rate * (-d * reT - c * imT));
        angularVelocities[k] = motion.angularVelocity + R * (rate * (-d * reW - c * imW));
        const int n = atom.ModeCount();
        if (n > 0) {
            // The modal coordinates take the phase by the convention of the rigid ones, on top of the
            // rest deformation.
            const bool kept = pose.modes.count() == n && motion.modeRates.count() == n;
            std::vector<double> modes(static_cast<std::size_t>(n));
            // The rates are stored per atom because they are needed only in the second loop. A
            // rigid atom leaves its entry empty, and that loop, making the same ModeCount test,
            // doesn't read it.
            std::vector<double>& rates = modeRates[k];
            rates.assign(static_cast<std::size_t>(n), 0.0);
            // The rest deformation and its rates are used together or not at all: if either count
            // differs from n, both start from zero and the response alone remains.
            for (int q = 0; q < n; ++q) {
                const auto u = static_cast<std::size_t>(q);
                modes[u] = (kept ? pose.modes[q] : 0.0) + scale * (c * Mode(re, q) - d * Mode(im, q));
                rates[u] = (kept ? motion.modeRates[q] : 0.0) + rate * (-d * Mode(re, q) - c * Mode(im, q));
            }
            atom.SetFrameAndModes(frame, modes.data());
        } else {
            atom.SetFrame(frame);
        }
    }
    SolverStateMarks& marks = CurrentStateMarks();
    if (marks.newPositionState)
        marks.newPositionState();
    for (std::size_t k = 0; k < count; ++k) {
        Atom& atom = *atoms[k];
        if (atom.ModeCount() > 0)
            atom.SetVelocitiesAndModes(velocities[k], angularVelocities[k], modeRates[k].data());
        else
            atom.SetVelocities(velocities[k], angularVelocities[k]);
    }
    if (marks.newVelocityState)
        marks.newVelocityState();
    return true;
}

// The shape grows linearly with the scale, so one pass at unit scale is enough. With model size 2,
// a translation amplitude of 0.1 counts as 0.05; if that is the largest and smallness is 0.001,
// the scale is 0.02.
double SmallResponseScale(const std::vector<Atom*>& atoms, const std::vector<ModeShapeRecord>& real,
                          const std::vector<ModeShapeRecord>& imaginary, std::size_t i, double modelSize,
                          double smallness)
{
    const std::size_t count = atoms.size();
    if (i < 1 || count == 0 || i * count > real.size() || i * count > imaginary.size())
        return 0;
    // Without a positive size the translations are compared as they stand.
    const double size = modelSize > 0 ? modelSize : 1.0;
    double largest = 0;
    bool finite = true;
    auto take = [&](double amplitude) {
        // Finiteness needs its own flag, because std::max keeps `largest` when the amplitude is
        // NaN and the bad record would go unnoticed.
        finite = finite && std::isfinite(amplitude);
        largest = std::max(largest, amplitude);
    };
    for (std::size_t k = 0; k < count; ++k) {
        const Atom& atom = *atoms[k];
        const ModeShapeRecord& re = real[(i - 1) * count + k];
        const ModeShapeRecord& im = imaginary[(i - 1) * count + k];
        take(Amplitude(TranslationOf(re), TranslationOf(im)) / size);
        take(Amplitude(RotationOf(re), RotationOf(im)));
        // The elastic displacement and rotation of every interface node: Σ q_m times the node's shape.
        const auto* flex = dynamic_cast<const AtomFlex*>(&atom);
        if (!flex || flex->ModeCount() == 0 || !flex->nodeModeShapes)
            continue;
        const std::size_t nodes = flex->parts.size();
        for (std::size_t j = 0; j < nodes; ++j) {
            // The modes are summed before the amplitude is taken, since their contributions at a
            // node may cancel.
            Vector3 reU, imU, reTheta, imTheta;
            for (int q = 0; q < flex->ModeCount(); ++q) {
                // The table runs mode by mode, then node by node, with six numbers each: three of
                // translation, three of rotation. With 4 nodes, mode 2 at node 1 starts at 6 * (2
                // * 4 + 1) = 54.
                const double* phi = flex->nodeModeShapes + 6 * (static_cast<std::size_t>(q) * nodes + j);
                const Vector3 u{phi[0], phi[1], phi[2]}, theta{phi[3], phi[4], phi[5]};
                reU += Mode(re, q) * u;
                imU += Mode(im, q) * u;
                reTheta += Mode(re, q) * theta;
                imTheta += Mode(im, q) * theta;
            }
            take(Amplitude(reU, imU) / size);
            take(Amplitude(reTheta, imTheta));
        }
    }
    if (!finite)
        return 0;
    return largest > 0 ? smallness / largest : 1.0;
}

bool ModeShapeSet::ApplyShape(std::size_t i, double phase, double scale)
{
    return ApplyModeShape(atoms, realShapes, imaginaryShapes, i, phase, scale);
}
