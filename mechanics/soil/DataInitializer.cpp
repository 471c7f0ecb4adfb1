#include "mechanics/soil/DataInitializer.h"

#include <cmath>

#include "geometry/ru/KernelSession.h"
#include "model/core/dmsPassport.h"
#include "platform/geomkernel/Generators.h"

namespace Mekvora::Soil {

const SoilModel* DataInitializer::Soil() const
{
    dmsPassport* target = soil_ ? soil_->GetTarget() : nullptr;
    const auto* source = dynamic_cast<const SoilSource*>(target);
    return source ? source->ContactSoil() : nullptr;
}

bool DataInitializer::Check() const { return Soil() != nullptr; }

void DataInitializer::BindSoils()
{
    if (!common_.binding)
        common_.binding = std::make_shared<SoilBinding>();
    common_.binding->soil = Soil();
}

template <int N>
void DataInitializer::FillAxes(SurfaceCalcData<N>& data) const
{
    const SoilModel* soil = Soil();
    const CoordinateFrame base = soil ? soil->BaseFrame() : CoordinateFrame{};
    data.origin = base.origin;
    data.axisX = base.axes.column(0);
    data.axisY = base.axes.column(1);
    data.axisZ = base.axes.column(2);
}

bool PointInitializer::Check() const { return DataInitializer::Check() && radius_ > 0.0; }

std::any PointInitializer::Prepare()
{
    common_ = CommonCalcData{};
    SurfaceCalcData<0> data;
    data.surface = std::make_shared<Contact::ContactSurface<0>>();
    data.surface->radius = radius_;
    FillAxes(data);
    return data;
}

bool SurfaceInitializer::SetBody(const RGK::Topols::Body& body, bool sheet)
{
    surface_.reset();
    if (!currentKernelSession)
        return false;
    const RGK::Common::Context context = currentKernelSession->mainContext;
    RGK::Math::BoundingBox box;
    if (body.FindBoundingBox(context, box) != RGK::Common::Success || box.IsEmpty())
        return false;
    const double size =
        std::sqrt(box.GetSizeX() * box.GetSizeX() + box.GetSizeY() * box.GetSizeY() + box.GetSizeZ() * box.GetSizeZ());
    // Facets no longer than a tenth of the body's size, so that the pressure of each centroid stands
    // for its triangle.
    RGK::Generators::Faceter::Data data(RGK::Mesh::FacetData(0.01 * size, 0.2, 0.1 * size), body);
    data.SetMeshMode(1);
    data.SetSideLengthTolerance(0.1 * size);
    RGK::Generators::Faceter::Report report;
    if (RGK::Generators::Faceter::Create(context, data, report) != RGK::Common::Success)
        return false;
    const RGK::Mesh::SurfaceMesh& mesh = report.GetMesh();
    auto surface = std::make_shared<Contact::ContactSurface<1>>();
    surface->sheet = sheet;
    for (auto face = mesh.GetValidFacesBegin(); face != mesh.GetValidFacesEnd(); ++face) {
        const RGK::Mesh::EdgeId first = mesh.GetFaceEdge(*face);
        const RGK::Mesh::EdgeId second = mesh.GetEdgeNext(first);
        const RGK::Mesh::EdgeId third = mesh.GetEdgeNext(second);
        std::array<Vector3, 3> triangle;
        const RGK::Mesh::EdgeId corners[3] = {first, second, third};
        for (int k = 0; k < 3; ++k) {
            const RGK::Math::Vector3D& p = mesh.GetXYZ(corners[k]);
            triangle[static_cast<std::size_t>(k)] = {p.x(), p.y(), p.z()};
        }
        surface->triangles.push_back(triangle);
    }
    if (surface->triangles.empty())
        return false;
    surface_ = std::move(surface);
    return true;
}

bool SurfaceInitializer::Check() const { return DataInitializer::Check() && surface_ != nullptr; }

std::any SurfaceInitializer::Prepare()
{
    common_ = CommonCalcData{};
    SurfaceCalcData<1> data;
    data.surface = surface_ ? surface_ : std::make_shared<Contact::ContactSurface<1>>();
    FillAxes(data);
    return data;
}

}  // namespace Mekvora::Soil
