#include "solver/frequency/ModeShapeSet.h"

#include <cmath>

#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/equations/VDCBase.h"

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
        const ModeShapeRecord& re = real[(i - 1) * count + k];
        const ModeShapeRecord& im = imaginary[(i - 1) * count + k];
        const Vector3 t = scale * (c * Vector3{re.translation[0], re.translation[1], re.translation[2]} -
                                   d * Vector3{im.translation[0], im.translation[1], im.translation[2]});
        const Vector3 w = scale * (c * Vector3{re.rotation[0], re.rotation[1], re.rotation[2]} -
                                   d * Vector3{im.rotation[0], im.rotation[1], im.rotation[2]});
        CoordinateFrame frame = atom.Frame();
        frame.origin = frame.origin + atom.orientation * t;
        Matrix3 rot;
        rotationVectorToMatrix(w, rot);
        frame.axes = atom.orientation * rot;
        if (atom.ModeCount() > 0) {
            // The modal coordinates take the phase by the same convention as the rigid ones.
            std::vector<double> modes(static_cast<std::size_t>(atom.ModeCount()), 0.0);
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

bool ModeShapeSet::ApplyShape(std::size_t i, double phase, double scale)
{
    return ApplyModeShape(atoms, realShapes, imaginaryShapes, i, phase, scale);
}
