/*
 * Measures the shortest distance between two construction objects and keeps their closest points,
 * leaving the geometry to a calculator chosen during the check. Verify must succeed before Compute
 * yields a valid value: it binds the calculator, stores the two objects and measures once. The
 * objects are held as raw pointers, so the methods that use them later first compare them with the
 * sensor's parameters and treat a mismatch as nothing bound. The closest points are saved and
 * restored together with the sensor's own state.
 */
#include "mechanics/sensors/DistanceSensor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/BaseGeom.h"
#include "mechanics/sensors/SensorClassInfo.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "solver/atoms/Part.h"

namespace {

using namespace Mekvora::Distance;

BaseGeom* GeomOf(dmsPassport* object) { return object ? object->AsResolvedBaseGeom() : nullptr; }

// Writes the lowest byte first whatever the machine's byte order, and ReadDouble relies on that
// order. For 1.0, whose bits are 0x3FF0000000000000, the bytes are six times 00, then F0, then 3F.
void AppendDouble(std::vector<std::uint8_t>& buffer, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        buffer.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

double ReadDouble(const std::uint8_t* bytes)
{
    std::uint64_t bits = 0;
    // Each byte is widened to 64 bits before the shift; promoted to a plain int it could not be
    // shifted by 32 or more.
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

}  // namespace

dmsDistance::dmsDistance() : dmsSensor(kMethodCode, 2)
{
    Unit length;
    length.exponents[kLength] = 1;
    SetVariableUnit(length);
    enabled = false;
}

bool dmsDistance::Verify()
{
    // A check that fails leaves nothing measured: the objects of the last binding may be gone.
    Unbind();
    dmsPassport* a = GetParam(0);
    dmsPassport* b = GetParam(1);
    BaseGeom* first = GeomOf(a);
    BaseGeom* second = GeomOf(b);
    if (!first || !second) {
        logErrorArg(20, 117, FullDottedName(this));
        return false;
    }
    for (BaseGeom* object : {first, second}) {
        // With a body, levels up to 2 pass; without one only level 0 does, so an unfixed object at
        // level 1 gives (20,118).
        const int level = object->UpdateLevel();
        if (level > 2 || (!object->body && level != 0)) {
            logErrorArg(20, 118, FullDottedName(this));
            return false;
        }
    }
    if (first == second) {
        logErrorArg(20, 119, FullDottedName(this));
        return false;
    }
    // The contact calculator needs the contact machinery's topologies; without them the kernel measures.
    usesKernel_ = calcSettings().is_use_rgk_distance_calculator || !HasDistanceContactServices();
    if (usesKernel_)
        calculator_ = std::make_unique<KernelEntityDistance>();
    else
        calculator_ = std::make_unique<MekvoraDistance>();
    // Only the contact kind has a step counter to advance; the kernel kind inherits an empty
    // AdvanceStep, so the flag stays false for it whatever the setting says.
    enabled = !usesKernel_ && calcSettings().is_check_global_minimum_distance;
    if (!calculator_->Bind(FullDottedName(this), first, second)) {
        calculator_.reset();
        return false;
    }
    // The objects must be stored before Compute: StillBound compares them with the parameters, and
    // null pointers here would make it drop the calculator just bound.
    first_ = first;
    second_ = second;
    Compute();
    RecomputeUpdateLevel();
    return true;
}

void dmsDistance::ReleaseFixation()
{
    Compute();
    dmsSensor::ReleaseFixation();
}

void dmsDistance::Unbind()
{
    calculator_.reset();
    first_ = second_ = nullptr;
}

bool dmsDistance::StillBound()
{
    // A deleted object leaves the parameter that named it empty: the calculator would measure what is
    // gone.
    if (calculator_ && (GeomOf(GetParam(0)) != first_ || GeomOf(GetParam(1)) != second_))
        Unbind();
    return calculator_ != nullptr;
}

BaseGeom* dmsDistance::FirstObject() const
{
    // Repeats the comparison of StillBound because a const method cannot unbind. The loss of
    // either object makes both accessors null.
    return first_ && GeomOf(GetParam(0)) == first_ && GeomOf(GetParam(1)) == second_ ? first_ : nullptr;
}

BaseGeom* dmsDistance::SecondObject() const { return FirstObject() ? second_ : nullptr; }

void dmsDistance::Compute()
{
    if (!StillBound()) {
        SetValid(false);
        return;
    }
    const DistanceResult result = calculator_->Evaluate();
    // The points are replaced even when the result is not valid, so they must be read together
    // with the sensor's validity.
    firstPoint_ = result.first;
    secondPoint_ = result.second;
    SetComputed(result.distance, result.valid);
}

void dmsDistance::RecomputeUpdateLevel()
{
    StillBound();
    // An unbound side counts as level 0. Negative levels are raised to 0 before the cast, which
    // would turn -1 into a huge unsigned number.
    const int level = std::max(first_ ? first_->UpdateLevel() : 0, second_ ? second_->UpdateLevel() : 0);
    SetChannel(static_cast<std::uint64_t>(std::max(0, level)));
}

DependencySets dmsDistance::CollectDependencies()
{
    DependencySets sets;
    StillBound();
    for (BaseGeom* object : {first_, second_})
        if (object && object->body)
            DependencySets::AddBodyDependency(sets.bodies, dynamic_cast<Part*>(object->body));
    return sets;
}

void dmsDistance::StepNotification(bool /*beforeOutput*/)
{
    if (StillBound())
        calculator_->AdvanceStep();
}

void dmsDistance::SaveState(std::vector<std::uint8_t>& buffer) const
{
    dmsSensor::SaveState(buffer);
    for (const Vector3& p : {firstPoint_, secondPoint_}) {
        AppendDouble(buffer, p.x);
        AppendDouble(buffer, p.y);
        AppendDouble(buffer, p.z);
    }
}

// The offset is compared with the size first so that the unsigned subtraction cannot wrap. A short
// record leaves the state and the offset as they were.
void dmsDistance::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    // A record without its 65 bytes is not read.
    if (offset > buffer.size() || buffer.size() - offset < kDistanceStateSize)
        return;
    dmsSensor::RestoreState(buffer, offset);
    for (Vector3* p : {&firstPoint_, &secondPoint_}) {
        p->x = ReadDouble(buffer.data() + offset);
        p->y = ReadDouble(buffer.data() + offset + 8);
        p->z = ReadDouble(buffer.data() + offset + 16);
        offset += 24;
    }
}

// ---- descriptor and maker ----

namespace {

void AddDistanceClass(dmsClassInfoList& list)
{
    list.push_back(sensorclass::Make("distance", dmsDistance::kMethodCode,
                                     {{1, "Первый геометрический объект для определения расстояния"},
                                      {1, "Второй геометрический объект для определения расстояния"}},
                                     {}));
}

}  // namespace

void InstallDistanceSensorKind()
{
    RegisterClassFamily(dmsClassFamily::OutputSensor, &AddDistanceClass);
    RegisterSensorKind(dmsDistance::kMethodCode, [](int) -> dmsPassport* { return new dmsDistance(); });
}
