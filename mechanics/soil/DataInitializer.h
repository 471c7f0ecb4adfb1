// The data initializers of the soil-contact elements: each knows its element's soil and contact
// surface, checks them while the element is verified, and at fixation hands out the per-kind surface
// data of its interaction model (as a type-erased value) together with the common calculation data.
#pragma once

#include <any>
#include <memory>

#include "mechanics/soil/SoilInteraction.h"
#include "platform/geomkernel/Topols.h"

class dmsPassport;

namespace Mekvora::Soil {

class DataInitializer {
public:
    explicit DataInitializer(dmsPassport* element) : element_(element) {}
    virtual ~DataInitializer() = default;

    void SetSoil(dmsPassport* soil) { soil_ = soil; }
    dmsPassport* SoilObject() const { return soil_; }
    // The soil object's mechanics; null when the object is no soil or has none yet.
    const SoilModel* Soil() const;

    // True when the element can be prepared: a soil with mechanics and a usable contact surface.
    virtual bool Check() const;
    // Fresh common data (its soil binding not made yet) and the per-kind surface data.
    virtual std::any Prepare() = 0;
    // Binds the soil's mechanics into the common data that the models share.
    void BindSoils();
    const CommonCalcData& Common() const { return common_; }

protected:
    // The soil's base axes into a record.
    template <int N>
    void FillAxes(SurfaceCalcData<N>& data) const;

    dmsPassport* element_;
    dmsPassport* soil_ = nullptr;
    CommonCalcData common_;
};

// "contactPSoil": a circular patch under the force point.
class PointInitializer : public DataInitializer {
public:
    using DataInitializer::DataInitializer;
    void SetRadius(double radius) { radius_ = radius; }
    bool Check() const override;
    std::any Prepare() override;

private:
    double radius_ = 0.0;
};

// "contactSSoil": the faceted surface of a rigid geometry's kernel body.
class SurfaceInitializer : public DataInitializer {
public:
    using DataInitializer::DataInitializer;
    // The contacting body in the geometry's own frame; a sheet takes the soil on both sides. False
    // when the kernel cannot facet it (the initializer then has no surface).
    bool SetBody(const RGK::Topols::Body& body, bool sheet);
    bool Check() const override;
    std::any Prepare() override;
    std::size_t TriangleCount() const { return surface_ ? surface_->triangles.size() : 0; }

private:
    std::shared_ptr<Contact::ContactSurface<1>> surface_;
};

}  // namespace Mekvora::Soil
