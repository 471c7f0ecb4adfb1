// The point tests' model: the construction fixture with the dictionary holding the point family, named
// values in units, and stand-ins for the node, vector, plane and body objects the points are built on
// (each family's own classes replace them once they exist).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/Unit.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/construction/Point.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/geometry/construction/ConstructionFixture.h"

// A node: a frame it answers through the Nodes() hooks; it can be told to fail.
class TestNode : public BaseGeom {
public:
    TestNode() : BaseGeom(typecode::BASE_NODE, methodcode::DEFINE, 0) {}
    CoordinateFrame frame;
    bool fail = false;
    const CoordinateFrame& get_LSK_in_SKP() const override { return frame; }

protected:
    bool Recompute() override { return !fail; }
};

// A vector: a unit direction and a start point, read through the points' vector reader.
class TestVector : public BaseGeom {
public:
    TestVector() : BaseGeom(typecode::BASE_VECTOR, methodcode::DEFINE, 0) {}
    Vector3 direction{1, 0, 0};
    Vector3 start;

    static bool Read(BaseGeom& object, Vector3& d, Vector3& s)
    {
        auto* v = dynamic_cast<TestVector*>(&object);
        if (!v)
            return false;
        d = v->direction;
        s = v->start;
        return true;
    }

protected:
    bool Recompute() override { return true; }
};

// A plane: its frame, the normal its third axis.
class TestPlane : public BaseGeom {
public:
    TestPlane() : BaseGeom(typecode::BASE_PLANE, methodcode::DEFINE, 0) {}
    CoordinateFrame frame;
    const CoordinateFrame& get_LSK_in_SKP() const override { return frame; }

    // The plane through origin with the normal n (unit), axes completed to a right-handed frame.
    void Set(const Vector3& origin, const Vector3& n)
    {
        frame.origin = origin;
        frame.axes = Matrix3::FromAxis(2, n);
    }

protected:
    bool Recompute() override { return true; }
};

// A body of type 1012 with a mass and a centre in its own frame.
class MassBody : public dmsImage, public Part {
public:
    MassBody() : dmsImage(typecode::BODY, methodcode::DEFINE, 0, std::nullopt, nullptr) {}
    double mass = 0.0;
    Vector3 centre;
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.cx = centre.x;
        out.cy = centre.y;
        out.cz = centre.z;
    }
};

class PointTest : public ConstructionTest {
protected:
    static void SetUpTestSuite()
    {
        RegisterValueClasses();
        InstallConstructionFamilies();
        BuildDictionary(true);
        if (unitSystemList().empty())
            buildUnitSystems();
    }
    void SetUp() override
    {
        ConstructionTest::SetUp();
        savedNodes = Nodes();
        Nodes().IsNode = [](const dmsPassport* o) { return dynamic_cast<const TestNode*>(o) != nullptr; };
        Nodes().GlobalFrame = [](dmsPassport* o, CoordinateFrame& f) {
            f = dynamic_cast<TestNode*>(o)->frame;
            return true;
        };
        Nodes().BringUpToDate = [](dmsPassport* o) { return dynamic_cast<TestNode*>(o)->BringUpToDate(); };
        savedVectorReader = SetPointVectorReader(&TestVector::Read);
    }
    void TearDown() override
    {
        SetPointVectorReader(savedVectorReader);
        Nodes() = savedNodes;
        ConstructionTest::TearDown();
    }

    // A named value of si in the unit of unitText.
    dmsValue* Value(const std::string& name, double si, const char* unitText)
    {
        auto* v = Make<dmsValue>(name);
        v->SetWithUnit(si, parseUnitExpression(unitText).unit, true, false);
        v->ClearInternal();
        return v;
    }
    // A point of class T with its parameters in order, rebuilt; the answer of the rebuild in ok.
    template <class T>
    T* Point(const std::string& name, std::initializer_list<dmsPassport*> params, bool* ok = nullptr)
    {
        auto* p = Make<T>(name);
        int i = 0;
        for (dmsPassport* param : params)
            EXPECT_TRUE(p->SetParam(i++, param));
        const bool built = p->Update();
        if (ok)
            *ok = built;
        return p;
    }
    bool HasCode(int group, int code) const
    {
        for (const auto& c : Codes())
            if (c.first == group && c.second == code)
                return true;
        return false;
    }

    NodeServices savedNodes;
    PointVectorReader savedVectorReader = nullptr;
};

inline void ExpectAt(const Vector3& actual, const Vector3& expected, double tol = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}
