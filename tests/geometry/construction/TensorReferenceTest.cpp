// Tensor references: the tensor at the end of the chain, used by a node mass and written back as read; an
// empty slot, a slot holding no tensor and a chain that comes back to itself fail the check.
#include <gtest/gtest.h>

#include <string>

#include "geometry/mass/TensorReference.h"
#include "geometry/mass/dmsMIP.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

const char* const kText = "tensor T = tensor(1 [kg m2], 2 [kg m2], 3 [kg m2], 4 [kg m2], 5 [kg m2], 6 [kg m2]);\n"
                          "tensor R = T;\n"
                          "tensor RR = R;\n"
                          "point O = point(0 [m], 0 [m], 0 [m]);\n"
                          "node N = node(O, 0, 0, 0);\n"
                          "MIP mn = massNode(N, 2 [kg], RR);\n"
                          "scalar s = 1;\n";

class TensorReferences : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(model.Read(kText), 0); }

    template <class T>
    T* Named(const char* name)
    {
        dmsPassport* object = model.root->FindChild(name);
        return object ? dynamic_cast<T*>(object) : nullptr;
    }

    dmsTensorRef* Make()
    {
        auto* reference = new dmsTensorRef();
        model.root->AddChild(reference, true, true);
        return reference;
    }

    FlushedMessages messages;
    ReadModel model;
};

TEST_F(TensorReferences, GiveTheTensorAtTheEndOfTheChain)
{
    // "tensor": Ixx, Ixy, Ixz, Iyy, Iyz, Izz with the products carried negated.
    const SymMatrix3 expected{1, 4, 6, -2, -3, -5};
    for (const char* name : {"R", "RR"}) {
        auto* reference = Named<dmsTensorRef>(name);
        ASSERT_NE(reference, nullptr) << name;
        EXPECT_TRUE(reference->Verify());
        SymMatrix3 t;
        ASSERT_TRUE(reference->InertiaTensor(t));
        EXPECT_EQ(t.xx, expected.xx);
        EXPECT_EQ(t.yy, expected.yy);
        EXPECT_EQ(t.zz, expected.zz);
        EXPECT_EQ(t.xy, expected.xy);
        EXPECT_EQ(t.xz, expected.xz);
        EXPECT_EQ(t.yz, expected.yz);
    }
    EXPECT_EQ(Named<dmsPassport>("RR")->GetTarget(), Named<dmsPassport>("T"));

    // The node mass sits at the node's origin in unturned axes: its record is the tensor itself.
    auto* mass = Named<dmsMIP>("mn");
    ASSERT_NE(mass, nullptr);
    const MassInertia g = mass->MassInertiaIn(CoordinateFrame{});
    EXPECT_DOUBLE_EQ(g.mass, 2.0);
    EXPECT_DOUBLE_EQ(g.Ixx, 1.0);
    EXPECT_DOUBLE_EQ(g.Iyy, 4.0);
    EXPECT_DOUBLE_EQ(g.Izz, 6.0);
    EXPECT_DOUBLE_EQ(g.Ixy, -2.0);
    EXPECT_DOUBLE_EQ(g.Ixz, -3.0);
    EXPECT_DOUBLE_EQ(g.Iyz, -5.0);

    bool ok = false;
    const std::string written = model.Write(&ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(written.find("tensor R = T;"), std::string::npos) << written;
    EXPECT_NE(written.find("tensor RR = R;"), std::string::npos) << written;
}

TEST_F(TensorReferences, AnEmptySlotAStrangerOrACycleFailsTheCheck)
{
    dmsTensorRef* empty = Make();
    dmsTensorRef* stranger = Make();
    stranger->SetParam(0, model.root->FindChild("s"));
    dmsTensorRef* a = Make();
    dmsTensorRef* b = Make();
    a->SetParam(0, b);
    b->SetParam(0, a);
    dmsTensorRef* self = Make();
    self->SetParam(0, self);
    for (dmsTensorRef* reference : {empty, stranger, a, b, self}) {
        EXPECT_FALSE(reference->Verify());
        SymMatrix3 t;
        EXPECT_FALSE(reference->InertiaTensor(t));
        EXPECT_EQ(reference->GetTarget(), reference);
    }
}

}  // namespace
