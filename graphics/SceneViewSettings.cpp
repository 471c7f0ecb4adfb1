#include "graphics/SceneViewSettings.h"

#include <cmath>

#include "graphics/WorkbenchCallbacks.h"

namespace Mekvora::Graphics {

std::array<std::uint32_t, 11> SceneViewSettings::DefaultColors()
{
    std::array<std::uint32_t, 11> colors{};
    colors[0] = 0xFFFF0000u;
    for (std::size_t i = 0; i < ColorTypeCodes.size(); ++i)
        colors[i + 1] = 0xFF000000u | (WorkbenchCallbacks::palette_color()(ColorTypeCodes[i]) & 0xFFFFFFu);
    return colors;
}

double ArrowSizeFactor(std::int32_t s) { return s <= 50 ? 0.5 + 0.5 * s / 50.0 : 1.0 + 0.5 * (s - 50) / 50.0; }

float TraceAlpha(std::int32_t f)
{
    if (f <= 0)
        return 1.0f;
    if (f >= 99)
        return 0.5f;
    return static_cast<float>(1.0 - 0.5 * (std::pow(100.0, f / 99.0) - 1.0) / 99.0);
}

std::array<std::uint32_t, 4> FilterMasks(const SceneViewSettings& s, int display_mode)
{
    const bool solid = display_mode == 1;
    if (!s.filter_enabled) {
        const std::uint32_t images = solid ? 0xFFFFF6DFu : 0xFFFFFB6Fu;
        return {0xFFFFFFFFu, images, 0xFFFFFFFFu, 0xFFFFFFFFu};
    }
    std::array<std::uint32_t, 4> m{0, 0, 0, 1};
    if (s.assembly_image)
        m[3] |= 2;
    if (s.body_image)
        m[3] |= 4;
    struct Row {
        bool image, label, pictogram;
        std::uint32_t image_bits, label_bits, pictogram_bits;
    };
    const Row rows[] = {
        {s.point_image, s.point_label, false, 0x1, 0x1, 0},
        {s.vector_image, s.vector_label, false, 0x2, 0x2, 0},
        {s.node_image, s.node_label, false, 0x4, 0x4, 0},
        {s.line_image, s.line_label, false, 0x8, 0x8, 0},
        {s.plane_image, s.plane_label, false, (solid ? 0x10u : 0x20u) | 0x40u, 0x10, 0},
        {s.surface_image, s.surface_label, false, (solid ? 0x80u : 0x100u) | 0x200u, 0x20, 0},
        {s.solid_image, s.solid_label, false, (solid ? 0x400u : 0x800u) | 0x1000u, 0x40, 0},
        {s.mip_image, s.mip_label, false, 0x2000, 0x80, 0},
        {s.body_image, s.body_label, false, 0xC000, 0x300, 0},
        {s.joint_image, s.joint_label, s.joint_pictogram, 0x10000, 0x400, 0x1},
        {s.force_image, s.force_label, s.force_pictogram, 0x60000, 0x800, 0x2},
    };
    for (const Row& row : rows) {
        if (!row.image)
            continue;
        m[1] |= row.image_bits;
        if (row.label)
            m[0] |= row.label_bits;
        if (row.pictogram)
            m[2] |= row.pictogram_bits;
    }
    return m;
}

}  // namespace Mekvora::Graphics
