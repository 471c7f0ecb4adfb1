// Solids of the model (type 1005): a kernel body kept in the solid's own local frame, the placement
// of that frame in the global system, the mass or density the user gave and the mass properties
// that follow from the body; as every BaseMIP it answers its mass properties in any frame.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "base/MassInertia.h"
#include "base/Vector3.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/mass/BaseMIP.h"
#include "geometry/solids/SolidBodyPool.h"
#include "platform/geomkernel/Topols.h"

// The analytic shape a primitive hands to the contact code: a super-ellipsoid of the given
// semi-axes and exponents (a box: its extents, kind 19), centred at `centre` of the solid's frame.
// It is made once per solid and updated in place, so holders see the current sizes.
struct SolidContactShape {
    enum class Shape { Sphere, Box, SuperEllipsoid, Cylinder };
    Shape shape = Shape::Sphere;
    int kind = 0;  // the contact geometry kind: 15 sphere, 19 box, 12 super-ellipsoid; 0 cylinder (its own)
    Vector3 centre;
    Vector3 semiAxes;  // a box keeps its full extents here
    double exponent1 = 1.0;
    double exponent2 = 1.0;
};

// Reads a mass or a density given in one of two optional parameters into isMass and massOrDensity,
// messages naming owner (both absent: a mass of 0). (15,16) both given; (5,2)/(5,4) wrong dimension;
// (5,3)/(5,5) negative (the value then drops to 0). Solids and special bodies share the rule.
bool ReadMassOrDensity(const dmsPassport* owner, dmsPassport* mass, dmsPassport* density, bool& isMass,
                       double& massOrDensity);

class dmsSolid : public BaseMIP {
public:
    dmsSolid(int methodCode, int paramCount);
    ~dmsSolid() override;

    // On a body: the design frame and the frame in the body are taken; true in every case.
    bool Fixation() override;
    // On a body the design frame returns; then the solid is brought up to date.
    void ReleaseFixation() override;

    const CoordinateFrame& get_LSK_in_SKP() const override { return m_LSK_in_SKP; }
    std::optional<DistanceEntity> copy_rgk_body_in_LSK() const override;
    std::optional<DistanceEntity> copy_rgk_body_in_SK(const CoordinateFrame& target) const override;
    const RGK::Topols::Body& get_rgk_body_in_LSK() const
    {
        JoinBody();
        return m_rgk_body_in_LSK;
    }
    // A body being built on the body pool joins the solid: its body and mass properties are installed (a refused
    // one is noted to the pool and leaves the old ones). Nothing when none is pending.
    void JoinBody() const
    {
        if (m_pending_body.valid())
            const_cast<dmsSolid*>(this)->InstallPooledBody();
    }
    bool BodyPending() const { return m_pending_body.valid(); }

    MassInertia MassInertiaIn(const CoordinateFrame& frame) override;
    // The analytic contact shape of the primitives; empty for the other solids.
    virtual std::shared_ptr<SolidContactShape> ContactGeometry() const { return nullptr; }

    // Reads the mass or the density from the class's Mass and Density key parameters (both absent:
    // mass 0). (15,16) both given; (5,2)/(5,4) wrong dimension; (5,3)/(5,5) negative.
    bool BindMassOrDensity(dmsPassport* mass, dmsPassport* density);

    bool m_is_mass = false;
    double m_mass_or_density = 0.0;
    CoordinateFrame m_LSK_in_SKP;
    CoordinateFrame m_design_LSK_in_SKP;
    CoordinateFrame m_LSK_in_parent;
    MassInertia m_MIP_in_LSK;
    RGK::Topols::Body m_rgk_body_in_LSK;

protected:
    // The class binds its inputs (BindSolidParameters), then the mass or density is read when the
    // class has those keys.
    bool BindParameters() final;
    virtual bool BindSolidParameters() = 0;
    // Follows the body while fixed on one in a fixed model; else the class's kernel build.
    bool Recompute() final;
    virtual bool BuildBody() = 0;
    // The class's parameter dependencies; none in the base.
    void CollectParameterDependencies(DependencySets& /*sets*/) override {}

    // (15,5) with the solid's name when value < -1e-8; false then.
    bool CheckSize(double value) const;
    // Mass properties of the current body from the solid's own mass or density; (47,0) on failure.
    bool MassFromBody();
    // A body made from up to three sizes alone (the primitives and the capsule, in their own frames) is made again
    // only when a size or the kernel session (its precision included) changed since it was made: a solid brought up
    // to date for every object fixed beside it on a body keeps its body.
    bool BodyMadeFor(double a, double b, double c) const;
    void RecordBodySizes(double a, double b, double c);
    // True when this build may go to the body pool: a pooled reading is open and the build is a statement's own
    // (a solid brought up to date inside another's build is made at once).
    static bool PoolThisBuild();
    // Hands build to the pool and takes the frame at once; the body and mass properties come when joined.
    void PoolBody(std::function<PooledSolidBody()> build, const CoordinateFrame& frame);
    // The class's own part of a pooled body once joined (none in the base).
    virtual void AdoptPooledBody(const PooledSolidBody& /*made*/) {}
    // The solid's drawing waits for the drawing batch's close while bodies are pooled (in the order asked).
    bool DrawingWaitsForBatch() const override { return SolidBodyPoolOpen(); }

    std::shared_ptr<SolidContactShape> contactShape;

private:
    struct BodySizes {
        const void* context = nullptr;
        double precision = 0;
        double sizes[3] = {0, 0, 0};
    };
    BodySizes m_body_sizes;
    void InstallPooledBody();
    std::shared_future<PooledSolidBody> m_pending_body;
};

// The solid an object stands for (itself or through a reference), or null.
dmsSolid* AsSolid(dmsPassport* object);
// The kernel context of the current store, or null.
const RGK::Common::Context* SolidKernelContext();
