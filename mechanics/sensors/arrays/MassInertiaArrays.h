// Mass-inertia arrays: the mass, centre of mass and inertia tensor of a list of bodies ("MIP") or of every
// body of the owning assembly ("assemblyMIP"), in the axes of a node; and the relative-position array
// ("positionNN"): where a second node lies in the axes of a first, with the nine direction cosines.
#pragma once

#include <vector>

#include "base/MassInertia.h"
#include "base/Vector3.h"
#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/Semantic.h"

class dmsBody;
class dmsNode;

namespace Mekvora {
enum class dmsBodyMIPSensors { mass, Xmc, Ymc, Zmc, Ixx, Ixy, Ixz, Iyy, Iyz, Izz };
enum class dmsPositionNNSensors {
    x,
    y,
    z,
    cosX1X2,
    cosY1X2,
    cosZ1X2,
    cosX1Y2,
    cosY1Y2,
    cosZ1Y2,
    cosX1Z2,
    cosY1Z2,
    cosZ1Z2
};
}  // namespace Mekvora

class dmsBodyMIP : public dmsSensorArray, public Mekvora::Semantic<dmsBodyMIP> {
public:
    static constexpr int kMethodCode = 3829;

    dmsBodyMIP();
    ~dmsBodyMIP() override;

    // The node and the bodies of the list (each distinct body once); a list element of another type
    // than body logs (16,13), and the values stay as they were.
    bool Verify() override;
    bool ComputeOutput(int index) override;

    // The sum over the bodies in the node's axes, as the node stands now.
    void ComputeMassInertia();
    // Recomputes and writes every output into its sensor.
    void RefreshOutputs();

    const MassInertia& Result() const { return result_; }

protected:
    explicit dmsBodyMIP(int methodCode, int paramCount);

    dmsNode* node_ = nullptr;
    std::vector<dmsBody*> bodies_;

private:
    MassInertia result_;
    double ixy_ = 0, ixz_ = 0, iyz_ = 0;  // products of inertia, the tensor's elements with the sign changed
};

// "assemblyMIP": the bodies of the assembly that owns the array and of its sub-assemblies, without the
// nodes of flexible bodies.
class dmsAssemblyBodyMIP : public dmsBodyMIP {
public:
    static constexpr int kMethodCode = 4101;

    dmsAssemblyBodyMIP();
    bool Verify() override;
};

class dmsPositionNN : public dmsSensorArray, public Mekvora::Semantic<dmsPositionNN> {
public:
    static constexpr int kMethodCode = 4105;

    dmsPositionNN();
    ~dmsPositionNN() override;

    bool Verify() override;
    // Brings both nodes up to date and takes the relative frame again.
    bool ComputeOutput(int index) override;

    const CoordinateFrame& Relative() const { return relative_; }

private:
    // Origin R1ᵀ (o2 - o1), axes R1ᵀ R2.
    void TakeRelativeFrame();

    dmsNode* node1_ = nullptr;
    dmsNode* node2_ = nullptr;
    CoordinateFrame relative_;
};

// The frame g seen from the frame f: origin fᵀ (g.o - f.o), axes fᵀ g.
CoordinateFrame RelativeFrame(const CoordinateFrame& f, const CoordinateFrame& g);

// Adds the three arrays to the dictionary and to the maker of sensor arrays.
void InstallMassPositionArrays();
