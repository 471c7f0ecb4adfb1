// The coordinate points: Cartesian, cylindrical and spherical coordinates in the placement frame of the
// enclosing assembly ("point", "pointCyl", "pointSph") or in the frame of a node ("pointN",
// "pointNCyl", "pointNSph"), and the making of such a point from three picked numbers.
#pragma once

#include <array>

#include "geometry/construction/Point.h"
#include "geometry/construction/PointGeometry.h"

// The shared steps of the six coordinate classes: three coordinate values (after the node for the node
// kinds), each checked against the unit of its place, forming a local point placed in the assembly's or
// the node's frame.
template <class T, CoordinateForm Form, bool OnNode>
class CoordinatePoint : public PointCommon<T> {
public:
    CoordinatePoint(int methodCode) : PointCommon<T>(methodCode, OnNode ? 7 : 6) {}

protected:
    using Slot = BaseFixablePoint::Slot;

    static constexpr std::array<const char*, 3> Units()
    {
        if constexpr (Form == CoordinateForm::Cylindrical)
            return {"rad", "m", "m"};
        else if constexpr (Form == CoordinateForm::Spherical)
            return {"rad", "rad", "m"};
        else
            return {"m", "m", "m"};
    }

    bool BindParameters() override
    {
        constexpr auto u = Units();
        if constexpr (OnNode)
            return this->BindSlots({Slot::Node, Slot::Value, Slot::Value, Slot::Value}, {nullptr, u[0], u[1], u[2]});
        else
            return this->BindSlots({Slot::Value, Slot::Value, Slot::Value}, {u[0], u[1], u[2]});
    }

    bool ComputePosition() override
    {
        constexpr std::size_t first = OnNode ? 1 : 0;
        if (this->bound.size() < first + 3)
            return false;
        double c[3];
        for (std::size_t i = 0; i < 3; ++i)
            if (!ReadPointValue(this->Bound(first + i), c[i]))
                return false;
        const Vector3 local = LocalPointOf(Form, c[0], c[1], c[2]);
        if constexpr (OnNode) {
            CoordinateFrame frame;
            if (!ReadNodeFrame(this->Bound(0), frame))
                return false;
            this->position = frame.toGlobal(local);
        } else {
            this->LocalToGlobal(local);
        }
        return true;
    }
};

class dmsPointDef : public CoordinatePoint<dmsPointDef, CoordinateForm::Cartesian, false> {
public:
    dmsPointDef() : CoordinatePoint(5) {}
};
class dmsPointCYL : public CoordinatePoint<dmsPointCYL, CoordinateForm::Cylindrical, false> {
public:
    dmsPointCYL() : CoordinatePoint(503) {}
};
class dmsPointSPH : public CoordinatePoint<dmsPointSPH, CoordinateForm::Spherical, false> {
public:
    dmsPointSPH() : CoordinatePoint(504) {}
};
class dmsPointN : public CoordinatePoint<dmsPointN, CoordinateForm::Cartesian, true> {
public:
    dmsPointN() : CoordinatePoint(505) {}
};
class dmsPointNCYL : public CoordinatePoint<dmsPointNCYL, CoordinateForm::Cylindrical, true> {
public:
    dmsPointNCYL() : CoordinatePoint(506) {}
};
class dmsPointNSPH : public CoordinatePoint<dmsPointNSPH, CoordinateForm::Spherical, true> {
public:
    dmsPointNSPH() : CoordinatePoint(507) {}
};

class dmsValue;

// What MakePointFromCoordinates gives: three new values and a new point, none of them in the model yet.
struct PointFromCoordinates {
    std::array<dmsValue*, 3> values{};
    BaseFixablePoint* point = nullptr;
};

// Three numbers (SI) in a coordinate form, with or without a base node -> three values in the units of
// the form (m, m, m; rad, m, m; rad, rad, m) and the point of the matching class. The caller enters
// them into the model, sets the parameters (the node first when given, then the three values), names
// the point and rebuilds it.
PointFromCoordinates MakePointFromCoordinates(const double coordinates[3], CoordinateForm form, bool onNode);
