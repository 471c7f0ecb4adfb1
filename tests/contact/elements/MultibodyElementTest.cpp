// "contactMB" read from model text: every object fixed to a listed body becomes a topology on that body, region
// solids choose their domains by the count of discrete elements and the region's shape, and the checks of the
// lists refuse with their messages. The domain thresholds are the element's: more than 64 discrete elements in
// a box region make a regular mesh.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "contact/domains/ContactManifold.h"
#include "contact/domains/InfiniteDomain.h"
#include "contact/domains/RegularMeshDomain.h"
#include "contact/domains/SimpleDomain.h"
#include "contact/topology/ContactTopology.h"
#include "tests/contact/elements/ElementSceneFixture.h"

namespace {

namespace ct = Mekvora::Contact;

// n small spheres on body B1 in a row along x (0.1 apart), a box and a sphere of 10 m about the origin, free.
std::string Spheres(int n, const std::string& element)
{
    std::ostringstream text;
    text << "body G = body();\nbody B1 = body();\nbody B2 = body();\nset ground = G;\n"
            "point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "solid Box = box(N, 10 [m], 10 [m], 10 [m]);\nsolid Ball = sphere(O, 10 [m]);\n"
            "point Z = point(0 [m], 0 [m], 1 [m]);\nvector ez = vector(0, 0, 1);\nline K = circle(O, ez, 0.1 [m]);\n"
            "solid Ex = extrude(K, O, Z);\n"
            "template T = contactParams(1000 [N/m], 10 [N s/m], 0.3);\n";
    for (int i = 0; i < n; ++i) {
        text << "point C" << i << " = point(" << 0.1 * i << " [m], 0 [m], 0 [m]);\n"
             << "solid S" << i << " = sphere(C" << i << ", 0.02 [m]);\n"
             << "body B1 < (S" << i << ");\n";
    }
    text << "point Q = point(0 [m], 0 [m], -1 [m]);\nsolid Under = sphere(Q, 0.5 [m]);\nbody B2 < (Under);\n";
    text << "list bodies = list(B1, B2, B1);\n" << element;
    return text.str();
}

class MultibodyElement : public ContactElementScene {
protected:
    // Reads the scene, builds the topologies and the domains on a manifold of the element's mask.
    dmsContactMultiBody* Prepare(int n, const std::string& element)
    {
        const std::string text = Spheres(n, element);
        const auto read = Read(text);
        EXPECT_EQ(read, std::make_pair(0, 0)) << toUtf8(lastMessageText(true));
        auto* mb = Element<dmsContactMultiBody>("F");
        if (!mb)
            return nullptr;
        EXPECT_TRUE(mb->CheckAttachments());
        EXPECT_TRUE(mb->BuildTopologies(topologyBodies));
        manifold = ct::ContactManifold::Create(mb->KindMask());
        EXPECT_TRUE(mb->SetupDomains(*manifold, domainBodies));
        return mb;
    }

    dmsContactForce::TopologyBodyMap topologyBodies;
    dmsContactForce::DomainBodyMap domainBodies;
    std::unique_ptr<ct::ContactManifold> manifold;
};

TEST_F(MultibodyElement, EveryFixedObjectBecomesATopologyOnItsBody)
{
    dmsContactMultiBody* mb = Prepare(3, "force F = contactMB(bodies, T);\n");
    ASSERT_NE(mb, nullptr);
    // B1 listed twice is attached once; its three spheres, then B2's.
    ASSERT_EQ(mb->elementBodies.size(), 2u);
    EXPECT_EQ(mb->BodyCount(), 2);
    ASSERT_EQ(mb->bodyGeometry.size(), 2u);
    EXPECT_EQ(mb->bodyGeometry[0].objects.size(), 3u);
    ASSERT_EQ(mb->topologies.size(), 4u);
    EXPECT_EQ(mb->KindMask(), 2u);
    const auto* b1 = mb->CalculatorBodyOf(model.root->FindChild("B1"));
    const auto* b2 = mb->CalculatorBodyOf(model.root->FindChild("B2"));
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(topologyBodies.at(mb->topologies[k]), b1) << k;
    }
    EXPECT_EQ(topologyBodies.at(mb->topologies[3]), b2);
    // No region: one infinite domain, on the ground.
    ASSERT_EQ(mb->domains.size(), 1u);
    EXPECT_NE(dynamic_cast<ct::Domain::InfiniteDomainBase*>(mb->domains[0].get()), nullptr);
    EXPECT_TRUE(mb->infiniteDomain);
}

TEST_F(MultibodyElement, RegionsChooseTheirDomainByCountAndShape)
{
    const struct {
        int spheres;  // on B1; B2 adds one more
        const char* region;
        bool regularMesh;
    } cases[] = {
        {63, "Box", false},
        {64, "Box", true},
        {64, "Ball", false},
    };
    for (const auto& c : cases) {
        const std::string element =
            std::string("list R = list(") + c.region + ");\nforce F = contactMB(bodies, T, contactDomains = R);\n";
        dmsContactMultiBody* mb = Prepare(c.spheres, element);
        ASSERT_NE(mb, nullptr);
        EXPECT_FALSE(mb->infiniteDomain);
        ASSERT_EQ(mb->domains.size(), 1u);
        const auto* domain = mb->domains[0].get();
        const int total = c.spheres + 1;
        EXPECT_EQ(dynamic_cast<const ct::Domain::RegularMeshDomainBase*>(domain) != nullptr, c.regularMesh)
            << total << " in " << c.region;
        EXPECT_EQ(dynamic_cast<const ct::Domain::SimpleDomainBase*>(domain) != nullptr, !c.regularMesh)
            << total << " in " << c.region;
        // A free region that does not move is carried by the ground.
        EXPECT_EQ(domainBodies.at(mb->domains[0]), mb->CalculatorBodyOf(model.root->FindChild("G")));
    }
}

TEST_F(MultibodyElement, ARegionFixedToABodyIsCarriedByIt)
{
    dmsContactMultiBody* mb = Prepare(2, "body Carrier = body();\nbody Carrier < (Box);\nlist R = list(Box);\n"
                                         "force F = contactMB(bodies, T, contactDomains = R);\n");
    ASSERT_NE(mb, nullptr);
    ASSERT_EQ(mb->domains.size(), 1u);
    EXPECT_EQ(domainBodies.at(mb->domains[0]), mb->CalculatorBodyOf(model.root->FindChild("Carrier")));
    // The carrier is not listed: its box is a region, not a contact topology.
    EXPECT_EQ(mb->topologies.size(), 3u);
}

TEST_F(MultibodyElement, ListsAndObjectsAreChecked)
{
    // A region made by extrusion: (19,199).
    EXPECT_EQ(Read(Spheres(1, "list R = list(Ex);\nforce F = contactMB(bodies, T, contactDomains = R);\n")),
              std::make_pair(19, 199));
    // A list of bodies that holds a point never reaches the element: the reader refuses it.
    EXPECT_NE(model.Read(Spheres(1, "list W = list(B1, O);\nforce F = contactMB(W, T);\n")), 0);
    EXPECT_EQ(Element<dmsContactMultiBody>("F"), nullptr);
    // A node fixed to a listed body has no topology: (19,196) when the run is prepared.
    ASSERT_EQ(Read(Spheres(1, "body B2 < (N);\nforce F = contactMB(bodies, T);\n")), std::make_pair(0, 0));
    auto* mb = Element<dmsContactMultiBody>("F");
    ASSERT_NE(mb, nullptr);
    dmsContactForce::TopologyBodyMap map;
    EXPECT_EQ(Logged([&] { EXPECT_FALSE(mb->BuildTopologies(map)); }), std::make_pair(19, 196));
    // Excluded bodies are kept once each.
    ASSERT_EQ(Read(Spheres(1, "list X = list(B2, B2);\nforce F = contactMB(bodies, T, excludedBodies = X);\n")),
              std::make_pair(0, 0));
    mb = Element<dmsContactMultiBody>("F");
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->noContactBodies.size(), 1u);
    EXPECT_EQ(mb->noContactBodies.count(model.root->FindChild("B2")), 1u);
}

}  // namespace
