// The reference book on the real frame: shown and hidden, moved between the dock and an MDI child with its
// Selector kept, the choice kept in the settings, and the Selector's pick limit.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include <algorithm>

#include "base/VisualSettings.h"
#include "shell/FrameSwitches.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace vdtree;

class ReferenceBookTest : public TreeFixture {
protected:
    void SetUp() override
    {
        OpenFourbar();
        VisualSettings& settings = VisualSettings::instance();
        settings.refbook_show = true;
        settings.refbook_docked = true;
        ReferenceBook::instance().Attach(frame, frame->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
    }
    void TearDown() override
    {
        ReferenceBook::instance().Detach();
        TreeFixture::TearDown();
    }
};

TEST_F(ReferenceBookTest, ShowHideDockAndUndock)
{
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    ASSERT_NE(book.dockHost(), nullptr);
    EXPECT_EQ(book.mdiHost(), nullptr);
    Selector* selector = book.selector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(frame->dockWidgetArea(book.dockHost()), Qt::LeftDockWidgetArea);

    // The frame's item 2205 is checked while the book is open, however it was opened.
    EXPECT_TRUE(shell->IsCommandChecked(2205));
    // 2205 hides and shows.
    EXPECT_TRUE(book.OnCommand(2205));
    EXPECT_FALSE(book.isOpen());
    EXPECT_FALSE(shell->IsCommandChecked(2205));
    EXPECT_FALSE(VisualSettings::instance().refbook_show);
    EXPECT_TRUE(book.OnCommand(2205));
    ASSERT_TRUE(book.isOpen());
    EXPECT_TRUE(shell->IsCommandChecked(2205));
    selector = book.selector();

    // 2206 moves the same Selector, with its type and selection, into an MDI child and back.
    selector->SelectObjectType(1012, -1);
    ASSERT_TRUE(selector->tree()->SelectObject(Object("coupler")));
    EXPECT_TRUE(book.OnCommand(2206));
    EXPECT_EQ(book.dockHost(), nullptr);
    ASSERT_NE(book.mdiHost(), nullptr);
    EXPECT_EQ(book.selector(), selector);
    EXPECT_EQ(book.mdiHost()->widget(), selector);
    EXPECT_EQ(selector->selectedType(), 1012);
    EXPECT_EQ(selector->tree()->SelectedObject(), Object("coupler"));
    EXPECT_FALSE(VisualSettings::instance().refbook_docked);

    // The choice is written with the settings and read at the next start.
    const auto file = dir.path() / "visual.ini";
    ASSERT_TRUE(VisualSettings::instance().saveTo(file));
    VisualSettings::instance().refbook_docked = true;
    VisualSettings::instance().loadFrom(file);
    EXPECT_FALSE(VisualSettings::instance().refbook_docked);

    EXPECT_TRUE(book.OnCommand(2206));
    ASSERT_NE(book.dockHost(), nullptr);
    EXPECT_EQ(book.mdiHost(), nullptr);
    EXPECT_EQ(book.dockHost()->widget(), selector);
    EXPECT_FALSE(book.OnCommand(2207));
}

// Every button of the panel says what it does in its tooltip: a text of the program's resources, never the
// button's number.
TEST_F(ReferenceBookTest, EveryPanelButtonHasATextForItsTooltip)
{
    ASSERT_NE(ReferenceBook::instance().Open(), nullptr);
    Selector* selector = ReferenceBook::instance().selector();
    for (const int id : {100, 506, 510, 105, 106, 107, 101, 307}) {
        QToolButton* button = selector->button(id);
        ASSERT_NE(button, nullptr) << id;
        bool number = false;
        button->toolTip().toInt(&number);
        EXPECT_FALSE(number) << id << " " << button->toolTip().toStdString();
        EXPECT_FALSE(button->toolTip().trimmed().isEmpty()) << id;
    }
}

TEST_F(ReferenceBookTest, ThePickButtonPicksOrOpensTheSelectedObjectAsADoubleClickDoes)
{
    // The panel's button 506 ("pick or edit"): with a pick awaited it offers the selected object; with none, it
    // opens the object in the object editor when it may be edited there (a body that holds others too); with
    // neither, nothing.
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    Selector* selector = book.selector();
    selector->SelectObjectType(1012, -1);
    ASSERT_TRUE(selector->tree()->SelectObject(Object("coupler")));
    QToolButton* button = selector->button(506);
    ASSERT_NE(button, nullptr);
    int offered = 0;
    ReferenceTree::CommandAvailableHook() = [&offered](int command, dmsPassport*) { return command == offered; };
    const struct {
        int offered;
        unsigned posted;  // 0: nothing
    } cases[] = {{10006, 6049}, {10023, 6040}, {0, 0}};
    for (const auto& c : cases) {
        offered = c.offered;
        listener.messages.clear();
        button->click();
        shell->PumpMessages(false);
        for (unsigned message : {6049u, 6040u})
            EXPECT_EQ(listener.Count(message, Object("coupler")), message == c.posted ? 1 : 0) << c.offered;
    }
    ReferenceTree::CommandAvailableHook() = {};
}

TEST_F(ReferenceBookTest, TheSelectorPicksWithinItsLimit)
{
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    Selector* selector = book.selector();
    store->objectList.Renumber();
    const int limit = Object("crank")->ListOrdinal();
    ASSERT_LT(Object("base")->ListOrdinal(), limit);
    selector->SelectObjectType(1012, limit);
    EXPECT_TRUE(selector->Pick(Object("base")));
    EXPECT_EQ(listener.Count(6040, Object("base")), 1);
    const std::size_t before = OutputText().size();
    EXPECT_FALSE(selector->Pick(Object("crank")));
    EXPECT_FALSE(selector->Pick(Object("rocker")));
    EXPECT_EQ(listener.Count(6040, Object("crank")), 0);
    EXPECT_GT(OutputText().size(), before);

    // A type chosen on the type bar.
    shell->Broadcast(6039, 1013, -1);
    EXPECT_EQ(selector->selectedType(), 1013);
    QTreeWidgetItem* root = selector->tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childCount(), 4);
    // The relation buttons: the workers button only for bodies.
    EXPECT_FALSE(selector->button(107)->isEnabled());
    selector->SelectObjectType(1012, -1);
    EXPECT_TRUE(selector->button(107)->isEnabled());
}

namespace {

bool OnlyCrankAndRocker(dmsPassport* object)
{
    const std::string name = object->GetName();
    return name == "crank" || name == "rocker";
}

std::vector<std::string> RootChildren(ReferenceTree* tree)
{
    std::vector<std::string> names;
    if (QTreeWidgetItem* root = tree->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i)
            names.push_back(root->child(i)->text(0).toStdString());
    return names;
}

}  // namespace

TEST_F(ReferenceBookTest, WindowsShowObjectsListsAndFilteredTypesInTheSelector)
{
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    Selector* selector = book.selector();
    ReferenceTree* tree = selector->tree();

    // 6067: the bodies that pass the window's filter; the next change of type drops the filter.
    shell->Broadcast(6067, 1012, reinterpret_cast<std::intptr_t>(&OnlyCrankAndRocker));
    EXPECT_EQ(selector->selectedType(), 1012);
    EXPECT_EQ(RootChildren(tree), (std::vector<std::string>{"crank", "rocker"}));
    shell->Broadcast(6056, 1013, 0);
    shell->Broadcast(6056, 1012, 0);
    EXPECT_EQ(RootChildren(tree).size(), 4u);

    // 6066: the listed objects of the type, nothing else.
    const std::vector<dmsPassport*> listed = {Object("coupler"), Object("crankPin"), Object("base")};
    shell->Broadcast(6066, 1012, reinterpret_cast<std::intptr_t>(&listed));
    EXPECT_EQ(RootChildren(tree), (std::vector<std::string>{"coupler", "base"}));

    // 6064: each object the type accepts is found and selected in turn; others are passed over.
    selector->SelectObjectType(1, -1);
    dmsPassport* shown[] = {Object("crank"), Object("ball")};
    shell->Broadcast(6064, 2, reinterpret_cast<std::intptr_t>(shown));
    EXPECT_EQ(tree->SelectedObject(), Object("ball"));
    selector->SelectObjectType(1012, -1);
    shell->Broadcast(6064, 2, reinterpret_cast<std::intptr_t>(shown));
    EXPECT_EQ(tree->SelectedObject(), Object("crank"));
    EXPECT_TRUE(tree->isVisible());
}

// An object being defined may only refer to objects entered before it: with a limit the book lists the earlier
// objects of the type and none from the limit on, and without a limit every one of them again.
TEST_F(ReferenceBookTest, TheSelectorListsOnlyObjectsBeforeItsLimit)
{
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    Selector* selector = book.selector();
    store->objectList.Renumber();
    const int limit = Object("crank")->ListOrdinal();
    std::vector<std::string> earlier, all;
    for (dmsPassport* child : Root()->GetChildren())
        if (child && !child->IsUnnamed() && child->TypeCode() == 1012) {
            all.push_back(child->GetName());
            if (child->ListOrdinal() < limit)
                earlier.push_back(child->GetName());
        }
    ASSERT_FALSE(earlier.empty());
    ASSERT_LT(earlier.size(), all.size());
    selector->SelectObjectType(1012, limit);
    EXPECT_EQ(RootChildren(selector->tree()), earlier);
    selector->SelectObjectType(1012, -1);
    EXPECT_EQ(RootChildren(selector->tree()), all);
}

// The delete button offers itself only for an object the user may delete: not for the model's own item, not
// for an object the program made, not while the model is fixed.
TEST_F(ReferenceBookTest, TheDeleteButtonGoesWithTheSelectedObject)
{
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    Selector* selector = book.selector();
    selector->SelectObjectType(1, -1);
    ReferenceTree* tree = selector->tree();
    QToolButton* remove = selector->button(510);
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled());  // nothing selected
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(remove->isEnabled());
    ASSERT_TRUE(tree->SelectObject(Object("crank")));
    EXPECT_TRUE(remove->isEnabled());
    ASSERT_NE(Object("time"), nullptr);
    ASSERT_TRUE(tree->SelectObject(Object("time")));
    EXPECT_FALSE(remove->isEnabled());
    ASSERT_TRUE(tree->SelectObject(Object("crank")));
    ASSERT_TRUE(store->FixModel());
    selector->SelectObjectType(1, -1);
    ASSERT_TRUE(tree->SelectObject(Object("crank")));
    EXPECT_FALSE(remove->isEnabled());
    store->ReleaseModel();
}

// Research mode brings the commands (the sensors while stored results are shown) to the fore, and editing
// gives back the type bar's type, but a locked frame keeps what the book shows.
TEST_F(ReferenceBookTest, ALockedFrameKeepsTheTypeOnEnteringAndLeavingResearchMode)
{
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    Selector* selector = book.selector();
    const int editing = std::max(vdShell_0E::SelectedTypeCode(), 1);
    ASSERT_NE(editing, 1013);
    const struct {
        unsigned message;
        std::intptr_t wParam;
        bool locked;
        int type;
    } cases[] = {{6030, 0, false, 1801}, {6030, 0, true, 1013},     {6028, 0, false, 1801},
                 {6028, 0, true, 1013},  {6029, 0, false, editing}, {6029, 0, true, 1013}};
    for (const auto& c : cases) {
        selector->SelectObjectType(1013, -1);
        shell->locked = c.locked;
        shell->Broadcast(c.message, c.wParam, 0);
        shell->locked = false;
        EXPECT_EQ(selector->selectedType(), c.type) << c.message << " " << c.locked;
    }
}

// The workers button (107) goes with the selected object: a body, or a construction fixed on a body, whatever
// type the book shows. Pressed, the book turns to the bodies and tells the other windows.
TEST_F(ReferenceBookTest, TheWorkersButtonGoesWithABodyOrWhatIsFixedOnOne)
{
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    Selector* selector = book.selector();
    QToolButton* workers = selector->button(107);
    ASSERT_NE(workers, nullptr);
    // In the four-bar: the vector "axis" and the point "A" are fixed on the body "base", the vector "down" is
    // free, "crankPin" is a joint.
    const struct {
        int type;
        const char* object;
        bool enabled;
    } cases[] = {{1, "crank", true},   {1, "crankPin", false}, {1, "A", true},        {1011, "A", true},
                 {1010, "axis", true}, {1010, "down", false},  {1012, "crank", true}, {1013, "crankPin", false}};
    for (const auto& c : cases) {
        selector->SelectObjectType(c.type, -1);
        ASSERT_TRUE(selector->tree()->SelectObject(Object(c.object))) << c.object;
        EXPECT_EQ(workers->isEnabled(), c.enabled) << c.type << " " << c.object;
        EXPECT_TRUE(selector->button(105)->isEnabled()) << c.object;
    }

    selector->SelectObjectType(1011, -1);
    ASSERT_TRUE(selector->tree()->SelectObject(Object("A")));
    listener.messages.clear();
    workers->click();
    EXPECT_EQ(selector->selectedType(), 1012);
    EXPECT_EQ(selector->tree()->relationMode(), 3);
    EXPECT_TRUE(workers->isChecked());
    ASSERT_EQ(listener.Count(6039), 1);
    const auto told = std::find_if(listener.messages.begin(), listener.messages.end(),
                                   [](const auto& m) { return std::get<0>(m) == 6039u; });
    EXPECT_EQ(std::get<1>(*told), 1012);

    // The model fixed: no relations are offered.
    ASSERT_TRUE(store->FixModel());
    selector->SelectObjectType(1, -1);
    ASSERT_TRUE(selector->tree()->SelectObject(Object("crank")));
    EXPECT_FALSE(workers->isEnabled());
    store->ReleaseModel();
}

// An object changed in another window (6038, 6051) is selected in the book only while selections are mirrored;
// with the frame's auto-highlight switch off, or for a message of the book's own tree, the book keeps the object
// the user selected.
TEST_F(ReferenceBookTest, AnObjectChangedElsewhereIsFollowedOnlyWhileSelectionsAreMirrored)
{
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    Selector* selector = book.selector();
    selector->SelectObjectType(1, -1);
    ReferenceTree* tree = selector->tree();
    dmsPassport* crank = Object("crank");
    dmsPassport* other = nullptr;
    for (dmsPassport* child : Root()->GetChildren())
        if (child && child != crank && !child->IsUnnamed() && child->IsListed() && child->TypeCode() == 1012)
            other = child;
    ASSERT_NE(crank, nullptr);
    ASSERT_NE(other, nullptr);
    const bool mirrored = FrameSwitches().autoHighlight;
    for (const unsigned message : {6038u, 6051u}) {
        SCOPED_TRACE(message);
        FrameSwitches().autoHighlight = true;
        ASSERT_TRUE(tree->SelectObject(crank));
        shell->Broadcast(message, 0, reinterpret_cast<std::intptr_t>(other));
        EXPECT_EQ(tree->SelectedObject(), other);
        // What the book's own tree sends (after a label edit) is not followed.
        ASSERT_TRUE(tree->SelectObject(crank));
        shell->Broadcast(message, reinterpret_cast<std::intptr_t>(tree), reinterpret_cast<std::intptr_t>(other));
        EXPECT_EQ(tree->SelectedObject(), crank);
        FrameSwitches().autoHighlight = false;
        ASSERT_TRUE(tree->SelectObject(crank));
        shell->Broadcast(message, 0, reinterpret_cast<std::intptr_t>(other));
        EXPECT_EQ(tree->SelectedObject(), crank);
    }
    FrameSwitches().autoHighlight = mirrored;
}

// The relation buttons 105 (who uses it) and 106 (what it uses) show the relations of the selected object under its
// own type, the object selected in them; the model, a value, an assembly and a flag keep the type shown. Released,
// the type stays.
TEST_F(ReferenceBookTest, TheRelationButtonsTurnToTheSelectedObjectsType)
{
    ReferenceBook& book = ReferenceBook::instance();
    ASSERT_NE(book.Open(), nullptr);
    Selector* selector = book.selector();
    const struct {
        int button;
        const char* object;
        int type;
    } cases[] = {{105, "crank", 1012}, {106, "crankPin", 1013}, {105, "A", 1011}, {106, "axis", 1010}};
    for (const auto& c : cases) {
        selector->SelectObjectType(1, -1);
        ASSERT_TRUE(selector->tree()->SelectObject(Object(c.object))) << c.object;
        QToolButton* relation = selector->button(c.button);
        ASSERT_TRUE(relation->isEnabled()) << c.object;
        relation->click();
        EXPECT_EQ(selector->tree()->relationMode(), c.button - 104) << c.object;
        EXPECT_TRUE(relation->isChecked()) << c.object;
        EXPECT_FALSE(selector->button(c.button == 105 ? 106 : 105)->isChecked()) << c.object;
        EXPECT_EQ(selector->selectedType(), c.type) << c.object;
        EXPECT_EQ(selector->tree()->SelectedObject(), Object(c.object)) << c.object;
        relation->click();
        EXPECT_EQ(selector->tree()->relationMode(), 0) << c.object;
        EXPECT_EQ(selector->selectedType(), c.type) << c.object;
    }
    // The model: the type shown stays.
    selector->SelectObjectType(1, -1);
    ASSERT_TRUE(selector->tree()->SelectObject(store->Root()));
    selector->button(105)->click();
    EXPECT_EQ(selector->selectedType(), 1);
    selector->button(105)->click();
}
