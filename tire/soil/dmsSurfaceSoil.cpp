// The "surface" soil: a surface or plane object of the model as the soil, faceted in the background.
#include <algorithm>
#include <array>
#include <future>

#include "base/MessageLog.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/Plane.h"
#include "geometry/ru/KernelSession.h"
#include "geometry/surfaces/Surface.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "tire/road/RoadParameters.h"
#include "tire/soil/dmsSoil.h"

namespace sg = Mekvora::Soil::Geometry;
namespace sv = Mekvora::Soil::Visualization;

namespace {
constexpr int kSurfaceParams = 12;  // node, surface, template; nine keys
}

dmsSurfaceSoil::dmsSurfaceSoil() : dmsSimpleSoil(methodcode::SOIL_SURFACE, kSurfaceParams) {}

dmsSurfaceSoil::~dmsSurfaceSoil()
{
    // The pending build finishes before its geometry and this soil go.
    if (buildResult.valid())
        buildResult.wait();
}

bool dmsSurfaceSoil::Verify()
{
    return GuardedBuild([this] { return VerifyAndBuild(); });
}

bool dmsSurfaceSoil::VerifyAndBuild()
{
    if (!dmsImage::Verify())
        return false;
    dmsNode* node = BaseNode();
    dmsPassport* given = GetParam(1);
    dmsPassport* target = given ? given->GetTarget() : nullptr;
    auto* surface = dynamic_cast<dmsSurface*>(target);
    auto* plane = surface ? nullptr : dynamic_cast<dmsPlane*>(target);
    if (!BindTemplate(2))
        return false;
    gridStep = 0.02;
    quality = 0.5;
    if (!RoadParameters::CheckScalars(*this, {{3, &gridStep, RoadParameters::kLength},
                                              {4, &frictionCoefficient, RoadParameters::kNumber},
                                              {5, &staticFrictionFactor, RoadParameters::kNumber},
                                              {6, &quality, RoadParameters::kNumber}}))
        return false;
    if (!node)
        return false;
    // Neither a surface nor a plane, or a plane the kernel cannot make a sheet of: nothing to facet,
    // reported as a soil whose size cannot be found.
    std::optional<RGK::Topols::Body> body;
    CoordinateFrame placement;
    if (surface) {
        body = surface->get_rgk_body_in_LSK();
        placement = surface->get_LSK_in_SKP();
    } else if (plane) {
        body = plane->get_rgk_sheet_body();
        placement = plane->get_LSK_in_SKP();
    }
    RGK::Math::BoundingBox box;
    if (!body || !currentKernelSession ||
        body->FindBoundingBox(currentKernelSession->mainContext, box) != RGK::Common::Success || box.IsEmpty()) {
        logErrorArg(42, 3, FullDottedName(this));
        return false;
    }
    std::array<double, 3> sizes{box.GetSizeX(), box.GetSizeY(), box.GetSizeZ()};
    std::sort(sizes.begin(), sizes.end());
    if (!CheckStepLimit(0.05 * sizes[1]))
        return false;
    // The facets of the surface at the step, about as many as of a rectangle of its two largest sizes.
    if (!CheckGridMemory(sg::RectangularSoilGeometry::BuildBytes(sizes[2], sizes[1], gridStep) +
                         sv::RectangularSoil::BuildBytes(sizes[2], sizes[1], DrawingStep())))
        return false;
    if (!CheckQuality())
        return false;
    if (!node->BringUpToDate())
        return false;
    const CoordinateFrame* frame = &node->m_LSK_in_SKP;
    auto drawing = std::make_shared<sv::SurfaceSoil>(frame, DrawingStep(), placement, *body);
    surfaceVisualization = drawing;
    if (!drawing->Build(currentKernelSession->mainContext)) {
        logErrorArg(42, 2, FullDottedName(this));
        return false;
    }
    if (!drawing->CheckNormals()) {
        logErrorArg(42, 11, FullDottedName(this));
        return false;
    }
    if (builtFrom.node != node || builtFrom.surface != target || builtFrom.step != gridStep) {
        auto built = std::make_shared<sg::SurfaceSoil>(frame, gridStep, placement, *body);
        // The verifying thread clears the flag; the task touches nothing but its own geometry (with its
        // own copy of the body) and answers through the future. Replacing a pending future waits for
        // the older task first.
        geometryReady = false;
        if (buildResult.valid())
            buildResult.wait();
        const RGK::Common::Context context = currentKernelSession->mainContext;
        buildResult = std::async(std::launch::async, [built, context]() { return built->Build(context); });
        ++buildsStarted;
        surfaceGeometry = std::move(built);
        builtFrom = {node, target, gridStep};
    }
    CollectBody();
    geometry = surfaceGeometry;
    visualization = surfaceVisualization;
    // A geometry already built binds the new drawing at once; a pending one binds when its result is taken.
    if (!buildResult.valid() && geometryReady && surfaceGeometry)
        surfaceVisualization->BindToGeometry(surfaceGeometry->points, surfaceGeometry->elements);
    RefreshSoilDrawing();
    return true;
}

void dmsSurfaceSoil::TakeBuildResult()
{
    if (!buildResult.valid())
        return;
    if (buildResult.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        logErrorArg(42, 4, FullDottedName(this));
        flushMessages();
    }
    bool built = false;
    try {
        built = buildResult.get();
    } catch (const std::exception&) {
        built = false;  // a build that broke off counts as failed
    }
    geometryReady = built && surfaceVisualization &&
                    surfaceVisualization->BindToGeometry(surfaceGeometry->points, surfaceGeometry->elements);
    if (geometryReady)
        PublishDrawingHeights();
}

bool dmsSurfaceSoil::Fixation()
{
    if (!CopyTemplate())
        return false;
    TakeBuildResult();
    // Also without a pending build: a geometry whose build failed is not run on.
    if (!geometryReady || !surfaceGeometry) {
        logErrorArg(42, 2, FullDottedName(this));
        return false;
    }
    return dmsSimpleSoil::Fixation();
}

void dmsSurfaceSoil::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    TakeBuildResult();
    dmsSimpleSoil::RestoreState(buffer, offset);
}

void dmsSurfaceSoil::ReleaseFixation()
{
    if (!BuildPending())
        dmsSimpleSoil::ReleaseFixation();
}

void dmsSurfaceSoil::SaveState(std::vector<std::uint8_t>& buffer) const
{
    if (!BuildPending()) {
        dmsSimpleSoil::SaveState(buffer);
        return;
    }
    const std::int32_t none = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&none);
    buffer.insert(buffer.end(), bytes, bytes + sizeof none);
}
