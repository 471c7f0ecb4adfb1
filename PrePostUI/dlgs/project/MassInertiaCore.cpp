#include "PrePostUI/dlgs/project/MassInertiaCore.h"

#include <cmath>
#include <cstdio>

namespace vd::window {

MassInertia combinedMassInertia(const std::vector<const MassInertia*>& parts, const SystemFrame* frame,
                                bool aboutOrigin)
{
    MassInertia mic;
    for (const MassInertia* part : parts)
        if (part)
            mic += *part;
    const SystemFrame global;
    const SystemFrame& f = frame ? *frame : global;
    const double* o = f.origin;
    const double m = mic.mass;
    if (aboutOrigin) {
        const double dx = o[0] - mic.cx, dy = o[1] - mic.cy, dz = o[2] - mic.cz;
        mic.Ixx += m * (dy * dy + dz * dz);
        mic.Iyy += m * (dx * dx + dz * dz);
        mic.Izz += m * (dx * dx + dy * dy);
        mic.Ixy -= m * dx * dy;
        mic.Ixz -= m * dx * dz;
        mic.Iyz -= m * dy * dz;
    }
    const double* R = f.axes;
    // Centre: R^T (c - o).
    const double c[3] = {mic.cx - o[0], mic.cy - o[1], mic.cz - o[2]};
    double local[3];
    for (int i = 0; i < 3; ++i)
        local[i] = R[0 * 3 + i] * c[0] + R[1 * 3 + i] * c[1] + R[2 * 3 + i] * c[2];
    // Tensor: R^T T R.
    const double T[3][3] = {{mic.Ixx, mic.Ixy, mic.Ixz}, {mic.Ixy, mic.Iyy, mic.Iyz}, {mic.Ixz, mic.Iyz, mic.Izz}};
    double TR[3][3];
    for (int a = 0; a < 3; ++a)
        for (int j = 0; j < 3; ++j)
            TR[a][j] = T[a][0] * R[0 * 3 + j] + T[a][1] * R[1 * 3 + j] + T[a][2] * R[2 * 3 + j];
    double out[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = R[0 * 3 + i] * TR[0][j] + R[1 * 3 + i] * TR[1][j] + R[2 * 3 + i] * TR[2][j];
    mic.cx = local[0];
    mic.cy = local[1];
    mic.cz = local[2];
    mic.Ixx = out[0][0];
    mic.Iyy = out[1][1];
    mic.Izz = out[2][2];
    mic.Ixy = out[0][1];
    mic.Ixz = out[0][2];
    mic.Iyz = out[1][2];
    return mic;
}

void applyZeroThreshold(MassInertia& mic, double threshold)
{
    for (double* v : {&mic.mass, &mic.cx, &mic.cy, &mic.cz, &mic.Ixx, &mic.Iyy, &mic.Izz, &mic.Ixy, &mic.Ixz, &mic.Iyz})
        if (std::abs(*v) < threshold)
            *v = 0;
}

void convertToDisplayUnits(MassInertia& mic, double massFactor, double lengthFactor)
{
    const double inertiaFactor = lengthFactor * lengthFactor * massFactor;
    mic.mass /= massFactor;
    for (double* v : {&mic.cx, &mic.cy, &mic.cz})
        *v /= lengthFactor;
    for (double* v : {&mic.Ixx, &mic.Iyy, &mic.Izz, &mic.Ixy, &mic.Ixz, &mic.Iyz})
        *v /= inertiaFactor;
}

std::string exponentText(double value, int digits)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits < 0 ? 0 : digits, value);
    return buffer;
}

std::string valueLabelText(double value, int digits)
{
    std::string text = exponentText(value, digits);
    const std::size_t width = static_cast<std::size_t>(digits < 0 ? 7 : digits + 7);
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

std::string massInertiaReportText(const MassInertiaReport& r)
{
    std::string out = "Список объектов:\n\t";
    for (std::size_t i = 0; i < r.objects.size(); ++i)
        out += (i ? ", " : "") + r.objects[i];
    out += "\nСистема координат:\n\t" + r.system;
    out += "\nМасса:\n\t" + r.mass;
    out += "\nЦентр масс:";
    const char* axes[3] = {"x = ", "y = ", "z = "};
    for (int i = 0; i < 3; ++i)
        out += std::string("\n\t") + axes[i] + r.centre[i] + " " + r.lengthUnit;
    out += "\nТензор инерции (" + r.reference + "):";
    const std::string* rows[3][3] = {{&r.xx, &r.xy, &r.xz}, {&r.xy, &r.yy, &r.yz}, {&r.xz, &r.yz, &r.zz}};
    for (const auto& row : rows) {
        out += "\n\t";
        for (int j = 0; j < 3; ++j)
            out += (j ? "\t\t" : "") + *row[j] + " " + r.inertiaUnit;
    }
    return out;
}

}  // namespace vd::window
