/*
 * One start-up call stores a make function for each joint method code of a constant table in the
 * joint creator, which later runs it whenever an object of that code is asked for. The same call
 * points two body service hooks at the tests for rigid and constraint joints.
 */
#include "mechanics/joints/JointFamily.h"

#include "mechanics/joints/JointClasses.h"
#include "mechanics/joints/JointVocabulary.h"
#include "model/core/dmsModelLists.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// A constructor has no address to put in a table, so each class gets a plain function of the one
// shared signature; the caller receives the bare pointer from new.
template <class T>
dmsPassport* Make()
{
    return new T();
}

struct ConstructorRow {
    std::int32_t method;
    JointConstructor make;
};

constexpr ConstructorRow kConstructors[] = {
    {dmsMethod::JOINT_ROTATIONAL, &Make<dmsRotationalJoint>},
    {dmsMethod::JOINT_TRANSLATIONAL, &Make<dmsTranslationalJoint>},
    {dmsMethod::JOINT_CYLINDRICAL, &Make<dmsCylindricalJoint>},
    {dmsMethod::JOINT_SPHERICAL, &Make<dmsSphericalJoint>},
    {dmsMethod::JOINT_IDEAL, &Make<dmsEulerJoint>},
    {dmsMethod::JOINT_TRANS_IDEAL, &Make<dmsEulerTransJoint>},
    {dmsMethod::JOINT_CARDAN, &Make<dmsCardanJoint>},
    {dmsMethod::JOINT_TRANS_CARDAN, &Make<dmsCardanTransJoint>},
    {dmsMethod::JOINT_ROT_EXCHANGE, &Make<dmsRotExchangeJoint>},
    {dmsMethod::JOINT_SCREW, &Make<dmsScrewJoint>},
    {dmsMethod::JOINT_RACK, &Make<dmsRackJoint>},
    {dmsMethod::JOINT_SPHERE_SPHERE, &Make<dmsSphereSphereJoint>},
};

}  // namespace

void InstallJointClasses()
{
    for (const ConstructorRow& row : kConstructors)
        SetJointConstructor(row.method, row.make);
    BodyServices& services = Bodies();
    services.IsRigidJoint = &IsRigidJointObject;
    services.IsJointConstraint = &IsJointConstraintObject;
}
