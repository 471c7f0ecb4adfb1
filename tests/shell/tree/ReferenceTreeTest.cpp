// The reference book's tree on the real frame with the four-bar open: filling by type and by relation,
// children on demand, selection both ways, labels typed over items, deletion and its dialog.
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <fstream>

#include "analysis/commands/CommandDeletion.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/EditingServices.h"
#include "geometry/construction/Point.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/loading/ModelLoading.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/tree/TreeLabels.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ObjectNames.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace vdtree;

namespace {

std::vector<std::string> ChildTexts(const QTreeWidgetItem* item)
{
    std::vector<std::string> texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts.push_back(item->child(i)->text(0).toStdString());
    return texts;
}

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* item, const char* text)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == QString::fromUtf8(text))
            return item->child(i);
    return nullptr;
}

}  // namespace

class ReferenceTreeTest : public TreeFixture {
protected:
    void SetUp() override
    {
        OpenFourbar();
        tree = std::make_unique<ReferenceTree>();
        tree->resize(300, 500);
        tree->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }
    void TearDown() override
    {
        tree.reset();
        TreeFixture::TearDown();
    }
    std::unique_ptr<ReferenceTree> tree;
};

TEST_F(ReferenceTreeTest, BodiesByTypeWithUsersOnlyWhenOpened)
{
    tree->setRelationMode(kUsers);
    tree->FillTypeTree(Root(), 1012);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("[fourbar.mlr]"));
    EXPECT_EQ(ChildTexts(root), (std::vector<std::string>{"base", "crank", "coupler", "rocker"}));
    QTreeWidgetItem* crank = ChildNamed(root, "crank");
    ASSERT_NE(crank, nullptr);
    // The expand button is there, the children are not yet.
    EXPECT_EQ(crank->childCount(), 0);
    EXPECT_EQ(crank->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    crank->setExpanded(true);
    const auto users = ChildTexts(crank);
    EXPECT_NE(std::find(users.begin(), users.end(), "crankPin"), users.end());
    EXPECT_NE(std::find(users.begin(), users.end(), "couplerPin"), users.end());
    EXPECT_EQ(std::find(users.begin(), users.end(), "ball"), users.end());
}

TEST_F(ReferenceTreeTest, RelationModesOfAJointAndABody)
{
    // What the crank pin uses: its two bodies, its point and its axis.
    tree->FillRelationTree(Object("crankPin"), kUsage);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("crankPin"));
    auto used = ChildTexts(root);
    for (const char* name : {"base", "crank", "A", "axis"})
        EXPECT_NE(std::find(used.begin(), used.end(), name), used.end()) << name;
    // What is fixed on the crank.
    tree->FillRelationTree(Object("crank"), kWorkers);
    auto workers = ChildTexts(tree->topLevelItem(0));
    std::sort(workers.begin(), workers.end());
    EXPECT_EQ(workers, (std::vector<std::string>{"B", "crankCentre", "crankCm", "crankMass"}));
    // Who uses point A: the base body's list and the crank pin.
    tree->FillRelationTree(Object("A"), kUsers);
    used = ChildTexts(tree->topLevelItem(0));
    EXPECT_NE(std::find(used.begin(), used.end(), "crankPin"), used.end());
    // A model without sub-models has no formal parameters to show.
    EXPECT_FALSE(HasRelations(Root(), kFormalParameters, 1));
}

TEST_F(ReferenceTreeTest, SelectionGoesBothWaysUnlessMirroringIsOff)
{
    tree->FillTypeTree(Root(), 1012);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    tree->setCurrentItem(ChildNamed(root, "crank"));
    EXPECT_EQ(listener.Count(6047, Object("crank")), 1);
    // A pick in the view: the tree follows, without announcing it again.
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(Object("rocker")));
    EXPECT_EQ(tree->SelectedObject(), Object("rocker"));
    EXPECT_EQ(listener.Count(6047, Object("rocker")), 1);
    // A point deep in the type tree of all objects is found and its way opened.
    tree->FillTypeTree(Root(), 1);
    EXPECT_NE(tree->LocateObjectItem(Object("couplerCentre")), nullptr);
    shell->SetSelectionMirroring(false);
    tree->FillTypeTree(Root(), 1012);
    tree->setCurrentItem(ChildNamed(tree->topLevelItem(0), "base"));
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(Object("coupler")));
    EXPECT_EQ(tree->SelectedObject(), Object("base"));
    shell->SetSelectionMirroring(true);
    shell->Broadcast(6050, 0, 0);
    EXPECT_EQ(tree->currentItem(), nullptr);
}

TEST_F(ReferenceTreeTest, TheMenuKeyAndShiftF10OfferTheMenuOfTheSelectedObject)
{
    // The user selects an object, scrolls the tree away from it and asks for its menu with the keys: the menu
    // is the selected object's, and the selection stays; a right click offers the object under the pointer.
    tree->FillTypeTree(Root(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    root->setExpanded(true);
    ASSERT_GT(root->childCount(), 30);
    QTreeWidgetItem* first = root->child(0);
    std::vector<dmsPassport*> offered;
    auto previous = ReferenceTree::ObjectMenuHook();
    ReferenceTree::ObjectMenuHook() = [&offered](dmsPassport* object, const std::string&) {
        offered.push_back(object);
    };
    tree->setFocus();
    tree->setCurrentItem(first);
    dmsPassport* selected = tree->SelectedObject();
    ASSERT_NE(selected, nullptr);
    tree->scrollToBottom();
    QApplication::processEvents();
    ASSERT_FALSE(tree->viewport()->rect().intersects(tree->visualItemRect(first)));
    // The menu key's event as Qt makes it for the focused view: at the middle of its current item.
    const QPoint at = tree->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, tree->mapToGlobal(at));
    QApplication::sendEvent(tree.get(), &menuKey);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered.back(), selected);
    EXPECT_EQ(tree->SelectedObject(), selected);
    QTest::keyClick(tree.get(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered.back(), selected);
    // A right click over the last row shown offers that row's object.
    QTreeWidgetItem* shown = tree->itemAt(QPoint(5, tree->viewport()->height() - 5));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown, first);
    const QPoint over = tree->visualItemRect(shown).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, over, tree->viewport()->mapToGlobal(over));
    QApplication::sendEvent(tree->viewport(), &click);
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered.back(), ReferenceTree::ItemObject(shown));
    ReferenceTree::ObjectMenuHook() = previous;
}

TEST_F(ReferenceTreeTest, TypedNamesRenameOrAreRefused)
{
    tree->FillTypeTree(Root(), 1012);
    QTreeWidgetItem* crank = ChildNamed(tree->topLevelItem(0), "crank");
    dmsPassport* object = Object("crank");
    tree->setCurrentItem(crank);
    struct Case {
        const char* text;
        bool applied;
    };
    // Refused: not a name (1x, a-b, empty) or a name another object holds. A Russian name is a name.
    const Case cases[] = {{"1x", false},      {"a-b", false},     {"", false},
                          {"coupler", false}, {"кривошип", true}, {"arm", true}};
    for (const Case& c : cases) {
        const std::size_t before = OutputText().size();
        EXPECT_EQ(tree->ApplyLabel(crank, QString::fromUtf8(c.text)), c.applied) << c.text;
        if (!c.applied) {
            EXPECT_EQ(crank->text(0), QStringLiteral("crank")) << c.text;
            EXPECT_EQ(object->GetName(), "crank") << c.text;
            // The reason is in the output window, and the editor is open again with the typed text.
            EXPECT_GT(OutputText().size(), before) << c.text;
            EXPECT_EQ(tree->reopenedText(), QString::fromUtf8(c.text));
            auto* editor = tree->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr) << c.text;
            EXPECT_EQ(editor->text(), QString::fromUtf8(c.text));
            tree->closePersistentEditor(crank, 0);
        } else {
            EXPECT_EQ(crank->text(0), QString::fromUtf8(c.text));
            EXPECT_EQ(store->FindByName(fromUtf8(c.text)), object) << c.text;
        }
    }
    EXPECT_EQ(crank->text(0), QStringLiteral("arm"));
    EXPECT_EQ(store->FindByName("arm"), object);
    EXPECT_EQ(store->FindByName("crank"), nullptr);
    // The change is announced once the frame's posted messages are delivered.
    shell->PumpMessages(false);
    EXPECT_GE(listener.Count(6038, object), 1);
    // Renaming to the same name is accepted.
    EXPECT_TRUE(tree->ApplyLabel(crank, QStringLiteral("arm")));
    // "name=object" over an object that is no formal parameter: the editor opens again, nothing logged.
    const std::size_t before = OutputText().size();
    EXPECT_FALSE(tree->ApplyLabel(crank, QStringLiteral("p=base")));
    EXPECT_EQ(OutputText().size(), before);
    EXPECT_EQ(tree->reopenedText(), QStringLiteral("p=base"));
}

TEST_F(ReferenceTreeTest, DeletingAskedThroughTheDependentsDialog)
{
    tree->FillTypeTree(Root(), 1012);
    dmsPassport* crank = Object("crank");
    tree->setCurrentItem(ChildNamed(tree->topLevelItem(0), "crank"));
    // Cancel keeps everything.
    Answer(QMessageBox::Yes, false);
    EXPECT_FALSE(tree->DeleteSelectedObject());
    EXPECT_EQ(dialogs, (std::vector<std::string>{"DELETEDEPENDENT"}));
    EXPECT_EQ(Object("crank"), crank);
    EXPECT_NE(Object("crankPin"), nullptr);
    // OK deletes the crank and what depends on it; each goes out of the tree before it is deleted.
    Answer(QMessageBox::Yes, true);
    listener.messages.clear();
    EXPECT_TRUE(tree->DeleteSelectedObject());
    EXPECT_EQ(Object("crank"), nullptr);
    EXPECT_EQ(Object("crankPin"), nullptr);
    EXPECT_EQ(Object("couplerPin"), nullptr);
    EXPECT_GE(listener.Count(6033), 3);
    EXPECT_EQ(tree->LocateObjectItem(crank), nullptr);
    for (QTreeWidgetItemIterator it(tree.get()); *it; ++it)
        EXPECT_NE(ReferenceTree::ItemObject(*it), crank);
    EXPECT_EQ(ChildTexts(tree->topLevelItem(0)), (std::vector<std::string>{"base", "coupler", "rocker"}));
}

TEST_F(ReferenceTreeTest, AnObjectNothingUsesGoesAfterOneQuestion)
{
    tree->FillTypeTree(Root(), 1014);
    QTreeWidgetItem* holder = ChildNamed(tree->topLevelItem(0), "holder");
    ASSERT_NE(holder, nullptr);
    tree->setCurrentItem(holder);
    Answer(QMessageBox::No, true);
    EXPECT_FALSE(tree->DeleteSelectedObject());
    EXPECT_NE(Object("holder"), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.back().find("holder"), std::string::npos);
    EXPECT_TRUE(dialogs.empty());
    Answer(QMessageBox::Yes, true);
    EXPECT_TRUE(tree->DeleteSelectedObject());
    EXPECT_EQ(Object("holder"), nullptr);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
}

TEST_F(ReferenceTreeTest, TheGroundIsOnlyDeletedAfterItsWarning)
{
    tree->FillTypeTree(Root(), 1012);
    tree->setCurrentItem(ChildNamed(tree->topLevelItem(0), "base"));
    Answer(QMessageBox::No, true);
    EXPECT_FALSE(tree->DeleteSelectedObject());
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.front().find("основанием"), std::string::npos);
    EXPECT_NE(Object("base"), nullptr);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(ReferenceTreeTest, NothingIsDeletedWhileTheModelIsFixed)
{
    tree->FillTypeTree(Root(), 1014);
    tree->setCurrentItem(ChildNamed(tree->topLevelItem(0), "holder"));
    ASSERT_TRUE(store->FixModel());
    Answer(QMessageBox::Yes, true);
    EXPECT_FALSE(tree->DeleteSelectedObject());
    EXPECT_NE(Object("holder"), nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(lastMessageText(true).find("holder"), std::string::npos);
    // Labels cannot be edited either.
    EXPECT_FALSE(tree->LabelEditingAllowed());
    store->ReleaseModel();
}

TEST_F(ReferenceTreeTest, StatePicturesAreComposedOncePerTypeAndFlags)
{
    ObjectImages& images = ObjectImages::instance();
    dmsPassport* base = Object("base");
    ASSERT_EQ(ObjectStateFlags(base) & kStateGround, kStateGround);
    EXPECT_EQ(ObjectStateFlags(Object("crank")) & kStateGround, 0);
    const int first = images.ObjectImageIndex(base);
    const int composed = images.ComposedCount();
    const int count = images.Count();
    EXPECT_EQ(images.ObjectImageIndex(base), first);
    EXPECT_EQ(images.ComposedCount(), composed);
    EXPECT_EQ(images.Count(), count);
    // A body without state marks shows the body picture itself.
    EXPECT_EQ(images.ObjectImageIndex(Object("crank")), TypeImageIndex(1012));
    // Hidden and ground: two pictures made, one after the other.
    const int hiddenGround = images.ComposedIndex(1012, kStateHidden | kStateGround);
    EXPECT_EQ(images.ComposedCount(), composed + 2);
    EXPECT_EQ(images.ComposedIndex(1012, kStateHidden | kStateGround), hiddenGround);
    EXPECT_EQ(images.ComposedIndex(84, kStateGround), -1);
    EXPECT_EQ(images.ObjectImageIndex(nullptr), -1);
}

// A formal parameter of a sub-model of the root is rebound by "name=object": to an earlier object of a fitting
// type; a wrong type, an unknown name and a later object are refused with their messages.
class ParameterLabels : public TreeFixture {};

TEST_F(ParameterLabels, ParameterEqualsObjectRebinds)
{
    MakeFrame();
    const auto model = dir.path() / "model.mlr";
    {
        std::ofstream out(model);
        out << "scalar a = 1;\nstring s = \"x\";\n";
    }
    {
        std::ofstream out(dir.path() / "sub.mlt");
        out << "scalar inner = 1;\n";
    }
    OpenThroughMenu(fromUtf8(model.string()));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr);
    assembly* sub = NewSubAssembly(*store, (dir.path() / "sub.mlt").string(), 6, nullptr, typecode::ASSEMBLY);
    ASSERT_NE(sub, nullptr);
    dmsPassport* inner = sub->FindChild("inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(inner->DeclareParameter(false));
    ASSERT_TRUE(IsRootLevelParameter(inner));
    {
        std::ofstream out(dir.path() / "later.mlt");
        out << "scalar late = 2;\n";
    }
    assembly* later = NewSubAssembly(*store, (dir.path() / "later.mlt").string(), 6, nullptr, typecode::ASSEMBLY);
    ASSERT_NE(later, nullptr);
    const std::string lateName = later->GetName() + ".late";

    ReferenceTree tree;
    tree.FillRelationTree(sub, kFormalParameters);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem* item = root->child(0);
    EXPECT_EQ(ReferenceTree::ItemObject(item), inner);
    struct Case {
        const char* text;
        const char* message;  // a piece of the logged reason
    };
    const std::string lateText = "inner=" + toUtf8(lateName);
    const Case refused[] = {
        {"inner=nothing", "nothing"}, {"inner=s", "некорректного типа"}, {lateText.c_str(), "позже"}};
    for (const Case& c : refused) {
        const std::size_t before = OutputText().size();
        EXPECT_FALSE(tree.ApplyLabel(item, QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(inner->Partner(), nullptr) << c.text;
        EXPECT_NE(OutputText().find(c.message, before), std::string::npos) << c.text << "\n" << OutputText();
    }
    EXPECT_TRUE(tree.ApplyLabel(item, QStringLiteral("inner=a")));
    EXPECT_EQ(inner->Partner(), store->FindByName("a"));
    EXPECT_EQ(item->text(0), QStringLiteral("inner=a"));
}

// The announcement of a renamed object is posted; when the object is deleted before the post is delivered,
// the announcement is dropped rather than handing out a deleted object.
TEST_F(ReferenceTreeTest, APostedChangeOfADeletedObjectIsDropped)
{
    tree->FillTypeTree(Root(), 1012);
    QTreeWidgetItem* crank = ChildNamed(tree->topLevelItem(0), "crank");
    dmsPassport* object = Object("crank");
    ASSERT_TRUE(tree->ApplyLabel(crank, QStringLiteral("arm")));
    EXPECT_GE(shell->PostedCount(), 1u);
    ASSERT_TRUE(DeleteCommandWithDependents(object));
    shell->PumpMessages(false);
    EXPECT_EQ(listener.Count(6038, object), 0);
    EXPECT_EQ(tree->LocateObjectItem(object), nullptr);
}

// Keys over the tree: F2 opens the label editor, Enter opens or picks the object, Del deletes, and
// typing a name's first letters moves to it.
TEST_F(ReferenceTreeTest, KeysOverTheTree)
{
    tree->FillTypeTree(Root(), 1012);
    tree->setFocus();
    tree->setCurrentItem(ChildNamed(tree->topLevelItem(0), "base"));
    QTest::keyClicks(tree.get(), "ro");
    EXPECT_EQ(tree->SelectedObject(), Object("rocker"));
    QTest::keyClick(tree.get(), Qt::Key_Up);
    EXPECT_EQ(tree->SelectedObject(), Object("coupler"));
    // Enter asks the object menus what the object allows: opened in the object editor when it may be edited
    // there, picked when a pick is awaited, nothing when neither.
    std::vector<int> asked;
    int offered = 10006;
    ReferenceTree::CommandAvailableHook() = [&asked, &offered](int command, dmsPassport*) {
        asked.push_back(command);
        return command == offered;
    };
    const struct {
        int offered;
        unsigned posted;  // 0: nothing
    } enterCases[] = {{10006, 6049}, {10023, 6040}, {0, 0}};
    for (const auto& c : enterCases) {
        offered = c.offered;
        listener.messages.clear();
        QTest::keyClick(tree.get(), Qt::Key_Return);
        shell->PumpMessages(false);
        for (unsigned message : {6049u, 6040u})
            EXPECT_EQ(listener.Count(message, Object("coupler")), message == c.posted ? 1 : 0) << c.offered;
    }
    EXPECT_EQ(asked.front(), 10023);
    ReferenceTree::CommandAvailableHook() = {};
    QTest::keyClick(tree.get(), Qt::Key_F2);
    auto* editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("link"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(tree->currentItem()->text(0).toStdString(), "link") << OutputText();
    ASSERT_NE(Object("link"), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("link"));
    Answer(QMessageBox::Yes, false);
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"DELETEDEPENDENT"}));
    EXPECT_NE(Object("link"), nullptr);
}

// A number typed over the literal value of a point's coordinate replaces that value in the point, which the
// item then stands for; the point moves to the new coordinate.
TEST_F(ReferenceTreeTest, ANumberOverALiteralReplacesTheValue)
{
    dmsPassport* centre = Object("crankCentre");
    tree->FillRelationTree(centre, kUsage);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_GE(root->childCount(), 1);
    QTreeWidgetItem* x = root->child(0);
    dmsPassport* literal = ReferenceTree::ItemObject(x);
    if (!literal)
        GTEST_SKIP() << "the literal is not in the model object list: " << x->text(0).toStdString();
    // Typed values are read by the parser the program installs at start-up.
    SetTypedValueParser(&ParseTypedValueText);
    const bool applied = tree->ApplyLabel(x, QStringLiteral("0.5"));
    SetTypedValueParser(nullptr);
    ASSERT_TRUE(applied) << OutputText();
    EXPECT_EQ(ReferenceTree::ItemObject(x), centre);
    auto* point = dynamic_cast<BasePoint*>(centre);
    ASSERT_NE(point, nullptr);
    EXPECT_NEAR(point->PositionRef().x, 0.5, 1e-12);
    EXPECT_NEAR(point->PositionRef().z, 0.2, 1e-12);
}

namespace {

// A name typed over a literal of a point names a scalar: one defined before the point takes the literal's place,
// one defined after it is refused, as the point may not refer to what comes later.
TEST_F(ParameterLabels, ANameOverALiteralMayOnlyNameAnEarlierScalar)
{
    MakeFrame();
    const auto model = dir.path() / "model.mlr";
    std::ofstream(model) << "set units = SI;\nscalar early = 0.5 [m];\npoint P = point(0.1 [m], 0 [m], 0 [m]);\n"
                            "scalar late = 0.7 [m];\n";
    OpenThroughMenu(fromUtf8(model.string()));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr);
    dmsPassport* point = Object("P");
    ASSERT_NE(point, nullptr) << OutputText();
    ReferenceTree tree;
    tree.FillRelationTree(point, kUsage);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_GE(root->childCount(), 1);
    QTreeWidgetItem* x = root->child(0);
    ASSERT_NE(ReferenceTree::ItemObject(x), nullptr);
    SetTypedValueParser(&ParseTypedValueText);
    const bool late = tree.ApplyLabel(x, QStringLiteral("late"));
    auto* base = dynamic_cast<BasePoint*>(point);
    ASSERT_NE(base, nullptr);
    EXPECT_FALSE(late);
    EXPECT_NEAR(base->PositionRef().x, 0.1, 1e-12);
    tree.closePersistentEditor(x, 0);
    tree.FillRelationTree(point, kUsage);
    x = tree.topLevelItem(0)->child(0);
    ASSERT_NE(ReferenceTree::ItemObject(x), nullptr);
    const bool early = tree.ApplyLabel(x, QStringLiteral("early"));
    SetTypedValueParser(nullptr);
    EXPECT_TRUE(early) << OutputText();
    EXPECT_NEAR(base->PositionRef().x, 0.5, 1e-12);
    std::string text;
    modeltext::WriteModelText(text, *store->Root(), false);
    EXPECT_NE(text.find("point P = point(early, 0 [m], 0 [m]);"), std::string::npos) << text;
}

}  // namespace

// Objects the program made itself (in bold, such as the time sensor) are not the user's to delete: the Delete
// key over one reports that it cannot be deleted, asks nothing and leaves it in the model.
TEST_F(ReferenceTreeTest, AnObjectTheProgramMadeIsNotDeleted)
{
    tree->FillTypeTree(Root(), 1);
    dmsPassport* time = Object("time");
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(time->IsInternal());
    QTreeWidgetItem* item = tree->LocateObjectItem(time);
    ASSERT_NE(item, nullptr);
    tree->setCurrentItem(item);
    Answer(QMessageBox::Yes, true);
    EXPECT_FALSE(tree->DeleteSelectedObject());
    EXPECT_EQ(Object("time"), time);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_NE(lastMessageText(true).find("time"), std::string::npos);
    EXPECT_NE(toUtf8(lastMessageText(true)).find("невозможно удалить"), std::string::npos);
}

// The book's "parameters" list the model's formal parameters and nothing else.
TEST_F(ParameterLabels, TheParameterTypeListsOnlyTheFormalParameters)
{
    MakeFrame();
    const auto model = dir.path() / "model.mlr";
    std::ofstream(model) << "scalar a = 1;\nscalar b = 2;\nstring s = \"x\";\n";
    OpenThroughMenu(fromUtf8(model.string()));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr) << OutputText();
    ASSERT_NE(Object("b"), nullptr);
    ASSERT_TRUE(Object("b")->DeclareParameter(true));
    ReferenceTree tree;
    tree.FillTypeTree(Root(), 1001);
    ASSERT_NE(tree.topLevelItem(0), nullptr);
    EXPECT_EQ(ChildTexts(tree.topLevelItem(0)), (std::vector<std::string>{"b"}));
    Object("b")->Unbind();
    tree.FillTypeTree(Root(), 1001);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
}

// Resting the pointer on an item shows its object's remark; an object without one shows no tip.
TEST_F(ParameterLabels, TheTipOverAnItemIsItsObjectsRemark)
{
    MakeFrame();
    const auto model = dir.path() / "model.mlr";
    std::ofstream(model) << "scalar длина \"длина рычага\" = 0.25 [m];\nscalar b = 2;\n";
    OpenThroughMenu(fromUtf8(model.string()));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr) << OutputText();
    ReferenceTree tree;
    tree.resize(300, 400);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.FillTypeTree(Root(), 1021);
    // A tip goes a moment after it is hidden: wait for it, then ask again.
    const auto waitHidden = [] {
        QToolTip::hideText();
        QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000);
    };
    const auto tipOver = [&tree, &waitHidden](dmsPassport* object) {
        waitHidden();
        QTreeWidgetItem* item = tree.LocateObjectItem(object);
        if (!item)
            return std::string("no item");
        const QPoint at = tree.visualItemRect(item).center();
        QHelpEvent event(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    dmsPassport* length = store->FindByName(fromUtf8("длина"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(tipOver(length), "длина рычага");
    EXPECT_EQ(tipOver(Object("b")), "");
    waitHidden();
}
