// The display settings of one scene view: the content filter (which kinds of objects, names and pictograms
// are shown while it is on), arrow size, drawing style, trace and its fading, the visible parts of the window,
// the drawing colours by category, and the rules that turn them into the view's traversal masks, arrow factor and trace
// alpha.
#pragma once

#include <array>
#include <cstdint>

namespace Mekvora::Graphics {

struct SceneViewSettings {
    bool filter_enabled = false;
    bool point_image = false, point_label = false;
    bool vector_image = false, vector_label = false;
    bool node_image = false, node_label = false;
    bool line_image = true, line_label = false;
    bool plane_image = false, plane_label = false;
    bool surface_image = true, surface_label = false;
    bool solid_image = true, solid_label = false;
    bool mip_image = false, mip_label = false;
    bool assembly_image = true;
    bool body_image = true, body_label = false;
    bool joint_image = false, joint_label = false, joint_pictogram = false;
    bool force_image = false, force_label = false, force_pictogram = false;
    bool solid_style = false;  // solid drawing instead of wireframe
    bool trace = false;
    std::int32_t arrow_size = 50;  // 0..100, 50 the normal size
    std::int32_t trace_fade = 50;  // 0 (off) .. 99 (strongest)
    bool toolbar = true, statusbar = true, coordinate_system = true;
    // Colours as 0xAARRGGBB: row 0 the selection, rows 1..10 the categories of ColorTypeCodes.
    std::array<std::uint32_t, 11> colors = DefaultColors();

    static std::array<std::uint32_t, 11> DefaultColors();
};

// The object-type codes of colour rows 1..10 (solid, surface, line, plane, node, vector, point, joint, force,
// mass-inertia object); the host palette keeps a colour for each.
inline constexpr std::array<int, 10> ColorTypeCodes = {1005, 1006, 1007, 1008, 1009, 1010, 1011, 1013, 1014, 1025};

// The arrow size factor: 0.5 at 0, 1.0 at 50, 1.5 at 100, linear in between.
double ArrowSizeFactor(std::int32_t arrow_size);
// The alpha the trace fades by per frame: 1 at 0 (no fading), 0.5 at 99 and above.
float TraceAlpha(std::int32_t trace_fade);
// The four traversal masks (names, images, pictograms, the draw objects' own node masks) for the settings
// in a drawing style (1 solid, 0 wireframe).
std::array<std::uint32_t, 4> FilterMasks(const SceneViewSettings& settings, int display_mode);

}  // namespace Mekvora::Graphics
