// A fresh store and root model into which vectors and planes are read from model text, with stand-in
// points, nodes and bodies (their own families are tested apart) and every logged (group, code).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/construction/Plane.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/PlaneFamily.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorFamily.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "solver/atoms/Part.h"

namespace vectorplane_test {

// A point that sits where the test puts it.
class TestPoint : public BaseGeom {
public:
    TestPoint() : BaseGeom(dmsType::BASE_POINT, dmsMethod::DEFINE, 0) {}
    Vector3 position;
    bool fail = false;

protected:
    bool Recompute() override { return !fail; }
};

// A node whose frame the test sets.
class TestNode : public BaseGeom {
public:
    TestNode() : BaseGeom(dmsType::BASE_NODE, dmsMethod::DEFINE, 0) {}
    CoordinateFrame nodeFrame;

protected:
    bool Recompute() override { return true; }
};

// A body: a model object whose current frame the test moves.
class MovingBody : public dmsImage, public Part {
public:
    MovingBody() : dmsImage(dmsType::BODY, dmsMethod::DEFINE, 0, std::nullopt, nullptr) {}
};

inline void InstallStandIns()
{
    SetPointPositionReader([](BaseGeom& point, Vector3& out) {
        if (auto* p = dynamic_cast<TestPoint*>(&point)) {
            out = p->position;
            return true;
        }
        return PointPositionOf(point, out);
    });
    // The stand-in nodes first; every other object goes to the node family's own services.
    static NodeServices real;
    real = Nodes();
    NodeServices& nodes = Nodes();
    nodes.IsNode = [](const dmsPassport* o) {
        return dynamic_cast<const TestNode*>(o) != nullptr || (real.IsNode && real.IsNode(o));
    };
    nodes.GlobalFrame = [](dmsPassport* o, CoordinateFrame& frame) {
        if (auto* n = dynamic_cast<TestNode*>(o)) {
            frame = n->nodeFrame;
            return true;
        }
        return real.GlobalFrame && real.GlobalFrame(o, frame);
    };
    nodes.BringUpToDate = [](dmsPassport* o) {
        BaseGeom* g = o ? o->AsBaseGeom() : nullptr;
        return g && g->BringUpToDate();
    };
}

inline void UseSI()
{
    buildUnitSystems();
    for (const auto& system : unitSystemList())
        if (system && system->name() == "SI")
            setCurrentUnitSystem(*system);
}

struct VectorPlaneModel {
    std::unique_ptr<dmsObjectStore> store;
    NodeServices savedNodes;
    assembly2* root = nullptr;
    std::vector<std::pair<int, int>> flushed;

    VectorPlaneModel()
    {
        UseSI();
        RegisterValueClasses();
        InstallConstructionFamilies();
        // A dictionary built earlier in the process without these families is built again.
        dmsDictionary* dictionary = dmsDictionary::Prepare(false);
        if (!dictionary->HasClass(dmsType::BASE_PLANE, dmsMethod::DEFINE))
            dmsDictionary::Prepare(true);
        savedNodes = Nodes();
        InstallStandIns();
        ru::install_kernel_session_factory();
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        store->PublishCalcStamps();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        MessageLog::instance().truncateMessages(0);
        MessageLog::instance().setEntryObserver([this](const LogMessage& m) { flushed.push_back({m.group, m.code}); });
    }
    ~VectorPlaneModel()
    {
        MessageLog::instance().setEntryObserver(nullptr);
        store.reset();
        Nodes() = savedNodes;
        SetPointPositionReader(&PointPositionOf);
    }

    // Reads statements into the root model; the reader's error code (0 when it read the whole text).
    int Read(const std::string& text)
    {
        saSFile source(text);
        try {
            dmsTF reader;
            reader.ReadModel(source, root);
        } catch (const dmsFileError&) {
            return -2;
        } catch (const dmsErrorTF& error) {
            return error.code ? error.code : -1;
        }
        return 0;
    }

    // A named stand-in placed in the root model.
    template <class T>
    T* Add(const std::string& name)
    {
        auto* o = new T();
        root->AddChild(o, false, false);
        EXPECT_EQ(dmsNameTable::Register(root->EnsureNameTable(), name, o, true), 0);
        store->objectList.Append(o);
        return o;
    }
    TestPoint* AddPoint(const std::string& name, Vector3 position)
    {
        auto* p = Add<TestPoint>(name);
        p->position = position;
        return p;
    }

    template <class T = dmsPassport>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(root->FindChild(name));
    }
    dmsVector* VectorNamed(const std::string& name) { return Find<dmsVector>(name); }
    dmsPlane* PlaneNamed(const std::string& name) { return Find<dmsPlane>(name); }

    // Every (group, code) logged since the last ClearCodes, flushed or pending.
    std::vector<std::pair<int, int>> Codes() const
    {
        std::vector<std::pair<int, int>> out = flushed;
        for (const LogMessage& m : MessageLog::instance().entries())
            out.push_back({m.group, m.code});
        return out;
    }
    void ClearCodes()
    {
        MessageLog::instance().truncateMessages(0);
        flushed.clear();
    }

    // The logged texts, for failure output.
    std::string Messages() const
    {
        std::string out;
        for (const LogMessage& m : MessageLog::instance().entries())
            out += "(" + std::to_string(m.group) + "," + std::to_string(m.code) + ") " + m.text + "\n";
        return out;
    }

    bool Logged(int group, int code) const
    {
        for (const auto& c : Codes())
            if (c == std::make_pair(group, code))
                return true;
        return false;
    }
};

inline void ExpectNear(const Vector3& actual, const Vector3& expected, double tol = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

}  // namespace vectorplane_test
