// The type trees of the reference book over every bundled example: each named object of the model is listed
// once under each type that accepts it, and the other items are the containers that lead to such objects.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "geometry/ru/KernelSessionFactory.h"
#include "shell/tree/ObjectNames.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/desktop/DesktopFixture.h"
#include "tire/ElementClasses.h"

using namespace vdtree;

namespace {

class ExampleTypeTrees : public DesktopFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExampleTypeTrees, EveryObjectIsListedOnceUnderEachTypeThatTakesIt)
{
    // The contact, road, tire and soil classes, as the program installs them at its start.
    static const bool installed = (InstallContactTireAndSoilClasses(), true);
    (void)installed;
    // The files the examples read beside them.
    for (const char* side : {"soil-loam.txt", "roads.crg", "wheel-pac89.tir"})
        ExampleCopy(side);
    Open(GetParam());
    if (HasFatalFailure())
        return;
    ReferenceTree tree;
    std::vector<int> types = {1};
    for (int t : ObjectTypeOrder())
        if (t > 1000 && t != 1001 && t < 1800)
            types.push_back(t);
    int listedAll = 0;
    for (int t : types) {
        tree.FillTypeTree(Root(), t);
        QTreeWidgetItem* root = tree.topLevelItem(0);
        ASSERT_NE(root, nullptr) << t;
        std::map<dmsPassport*, int> items;
        for (int i = 0; i < root->childCount(); ++i)
            ++items[ReferenceTree::ItemObject(root->child(i))];
        for (dmsPassport* child : Root()->GetChildren()) {
            if (!child || child->IsUnnamed() || !child->IsListed())
                continue;
            const bool takes = MatchesType(child, t);
            const int count = items.count(child) ? items[child] : 0;
            if (takes)
                EXPECT_EQ(count, 1) << GetParam() << " type " << t << " " << child->GetName();
            else
                EXPECT_EQ(count, HasMatchingDescendant(child, t) ? 1 : 0)
                    << GetParam() << " type " << t << " " << child->GetName();
            if (t == 1 && count == 1)
                ++listedAll;
        }
        for (const auto& [object, count] : items)
            EXPECT_NE(object, nullptr) << GetParam() << " type " << t << ": an item without its object";
    }
    EXPECT_GT(listedAll, 0) << GetParam();
    // The parameters: only the formal parameters of the model.
    tree.FillTypeTree(Root(), 1001);
    if (QTreeWidgetItem* root = tree.topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i) {
            dmsPassport* object = ReferenceTree::ItemObject(root->child(i));
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(object->IsAssemblyParameter() || HasMatchingDescendant(object, 1001))
                << GetParam() << " " << object->GetName();
        }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTypeTrees,
                         ::testing::Values("aero.mlr", "car-media.mlr", "contact-ball.mlr", "contact-spheres.mlr",
                                           "fourbar-solids.mlr", "fourbar.mlr", "pendulum.mlr", "roads.mlr", "soil.mlr",
                                           "wheel-pac89.mlr", "wheel.mlr"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
