// The Simbody side of the contact peer: a sphere on a free body against a half space on the ground under Simbody's
// Hunt-Crossley force. Compiled as C++17 (Simbody's headers predate C++20); includes nothing of ours but
// PeerContact.h.
#include <Simbody.h>

#include <algorithm>
#include <cmath>

#include "tests/peers/PeerContact.h"

namespace peers {

BallImpact SimbodyBallImpact(double mass, double radius, double k, double c, double speed, double gap, double duration,
                             double sample)
{
    using namespace SimTK;
    MultibodySystem system;
    SimbodyMatterSubsystem matter(system);
    GeneralForceSubsystem forces(system);
    GeneralContactSubsystem contacts(system);
    const ContactSetIndex set = contacts.createContactSet();

    const Body::Rigid body(MassProperties(mass, Vec3(0), UnitInertia::sphere(radius)));
    MobilizedBody::Free ball(matter.Ground(), Transform(), body, Transform());
    contacts.addBody(set, ball, ContactGeometry::Sphere(radius), Transform());
    // The half space's outward normal is -x in its own frame: turned to +z, the floor fills z < 0.
    contacts.addBody(set, matter.Ground(), ContactGeometry::HalfSpace(), Transform(Rotation(Pi / 2, YAxis), Vec3(0)));

    // k = 4/3 sqrt(R) E with E = E1 when the floor's modulus is far larger; no friction (u = 2 u1 u2 / (u1 + u2)).
    const Real modulus = k / (4.0 / 3.0 * std::sqrt(radius));
    HuntCrossleyForce contact(forces, contacts, set);
    contact.setBodyParameters(ContactSurfaceIndex(0), modulus, c, 0, 0, 0);
    contact.setBodyParameters(ContactSurfaceIndex(1), 1e30, c, 0.5, 0.5, 0.5);

    State state = system.realizeTopology();
    system.realizeModel(state);
    ball.setQToFitTranslation(state, Vec3(0, 0, radius + gap));
    ball.setUToFitLinearVelocity(state, Vec3(0, 0, -speed));
    RungeKuttaMersonIntegrator integrator(system);
    integrator.setAccuracy(1e-10);
    integrator.setAllowInterpolation(false);
    TimeStepper stepper(system, integrator);
    stepper.initialize(state);

    BallImpact out;
    for (double t = sample; t <= duration + 0.5 * sample; t += sample) {
        stepper.stepTo(t);
        const State& now = integrator.getState();
        system.realize(now, Stage::Velocity);
        const Vec3 p = ball.getBodyOriginLocation(now);
        out.maxPenetration = std::max(out.maxPenetration, radius - p[2]);
        out.rebound = ball.getBodyOriginVelocity(now)[2];
    }
    return out;
}

}  // namespace peers
