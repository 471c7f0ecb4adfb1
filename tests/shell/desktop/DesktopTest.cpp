#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/core/EditingServices.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/language/ObjectFactory.h"
#include "model/lists/NumericLists.h"
#include "model/lists/dmsEnumList.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsColor.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/TypeBar.h"
#include "geometry/construction/Point.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/IFixable.h"
#include "shell/MekvoraDoc.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/desktop/DesktopSupport.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

class DesktopTest : public DesktopFixture {
protected:
    // "Новый" pressed on the parameter `slot` of the object put in the desktop, the class of the keyword chosen in
    // the type's menu, which shows once: `made` is the new object then on top, of that type and class.
    void NewOfClass(dmsPassport* object, int slot, int type, const char* keyword, dmsPassport*& made)
    {
        vddesk::EditInDesktop(object);
        ASSERT_NE(Desk(), nullptr);
        ASSERT_TRUE(Desk()->SelectParameter(slot));
        ASSERT_TRUE(Desk()->button(419)->isEnabled());
        int shown = 0;
        {
            ClassChoice choice(type, keyword);
            Desk()->button(419)->click();
            shown = choice.shown;
        }
        EXPECT_EQ(shown, 1);
        ASSERT_EQ(Desk()->Stack().size(), 2u);
        made = Desk()->Top()->object;
        EXPECT_TRUE(Desk()->Top()->isNew);
        EXPECT_EQ(made->TypeCode(), type);
        EXPECT_EQ(made->MethodCode(), dmsDictionary::Instance()->FindClassMethod(keyword, type));
    }
};

TEST_F(DesktopTest, ANewPointTypedInTheDesktopEntersTheModel)
{
    Open();
    const std::string before = Dump();
    vddesk::CreateObjectOfType(typecode::BASE_POINT, -1);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_NE(Desk()->Top(), nullptr);
    EXPECT_TRUE(Desk()->Top()->isNew);
    EXPECT_GE(Desk()->cells()->count(), 3);
    // Docked at the bottom left of the MDI area.
    QMdiArea* mdi = frame->mdiClient();
    const QPoint corner = mdi->mapToGlobal(QPoint(0, mdi->height()));
    EXPECT_EQ(Desk()->frameGeometry().left(), corner.x());
    EXPECT_EQ(Desk()->frameGeometry().bottom() + 1, corner.y());

    Desk()->nameEdit()->setText("P1");
    Desk()->nameEdit()->setModified(true);
    TypeValue("10 [mm]");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Desk()->CurrentParameter(), 1);
    TypeValue("0");
    Key(Qt::Key_Tab);
    TypeValue("0.2 [m]");
    Key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Desk(), nullptr) << OutputText();
    dmsPassport* p = Object("P1");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsListed());
    const std::string after = Dump();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("P1"), std::string::npos) << after;
    EXPECT_GE(listener.Count(6038, p), 1);
    // The project tree shows it.
    const auto trees = frame->findChildren<vdtree::ReferenceTree*>();
    ASSERT_FALSE(trees.isEmpty());
    EXPECT_TRUE(std::any_of(trees.begin(), trees.end(),
                            [p](vdtree::ReferenceTree* tree) { return tree->LocateObjectItem(p) != nullptr; }));
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    // The autosave file holds the new point (when autosaving is on).
    const std::string& autosave = vdManager_5s::Current()->AutosavePath();
    EXPECT_FALSE(autosave.empty());
    if (!autosave.empty()) {
        std::ifstream in(autosave);
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(saved.find("P1"), std::string::npos);
    }
}

}  // namespace

namespace {

// Opens an existing object as its edit operation does from the menus (without waiting).
void OpenExisting(dmsPassport* object) { vddesk::EditInDesktop(object); }

TEST_F(DesktopTest, AValueChangedOneLevelInsideIsTriedAtOnceAndEscapePutsItBack)
{
    Open();
    dmsPassport* mass = Object("crankMass");
    dmsPassport* node = Object("crankCm");
    ASSERT_NE(mass, nullptr);
    ASSERT_NE(node, nullptr);
    const std::string before = Dump();
    OpenExisting(mass);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_EQ(Desk()->Top()->object, mass);
    // The node is the first parameter of the mass marker: opened one level inside.
    Desk()->SelectParameter(0);
    ASSERT_EQ(Desk()->Top()->params[0], node);
    ASSERT_TRUE(Desk()->EditParameterObject());
    ASSERT_EQ(Desk()->Stack().size(), 2u);
    EXPECT_EQ(Desk()->Top()->object, node);
    // Both levels and the separator are shown on the stack.
    EXPECT_EQ(Desk()->stackList()->count(), 3);
    // The second parameter of the node, an angle: the changed value is in the model at once.
    Desk()->SelectParameter(1);
    TypeValue("0.5 [rad]");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Desk()->CurrentParameter(), 2) << lastMessageText(true);
    EXPECT_NE(node->GetParamRaw(1), Desk()->Top()->saved[1]);
    EXPECT_GE(listener.Count(6051, node), 1);
    // Escape on an unchanged cell cancels the level: the node is as before.
    Key(Qt::Key_Escape);
    ASSERT_EQ(Desk()->Stack().size(), 1u);
    EXPECT_EQ(Dump(), before);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Dump(), before);
}

TEST_F(DesktopTest, FinishingWritesTheChangedValue)
{
    Open();
    dmsPassport* point = Object("crankCentre");
    OpenExisting(point);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    TypeValue("0.25 [m]");
    Key(Qt::Key_Return);
    EXPECT_EQ(Desk(), nullptr) << OutputText();
    EXPECT_NE(Dump().find("point crankCentre = point(0.25 [m], 0.2 [m], 0 [m]);"), std::string::npos) << Dump();
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
}

TEST_F(DesktopTest, CancelAfterThreeNestedLevelsOfChangesLeavesTheModelTextAsItWas)
{
    Open();
    const std::string before = Dump();
    OpenExisting(Object("crankMass"));
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(1);
    TypeValue("2 [kg]");
    Key(Qt::Key_Tab);
    Desk()->SelectParameter(0);
    ASSERT_TRUE(Desk()->EditParameterObject());
    Desk()->SelectParameter(2);
    TypeValue("0.3 [rad]");
    Key(Qt::Key_Tab);
    Desk()->SelectParameter(0);
    ASSERT_TRUE(Desk()->EditParameterObject());
    ASSERT_EQ(Desk()->Stack().size(), 3u);
    TypeValue("0.7 [m]");
    Key(Qt::Key_Tab);
    EXPECT_NE(Dump(), before);
    while (Desk() && Desk()->Top())
        Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Dump(), before);
}

TEST_F(DesktopTest, BadEntriesKeepTheCellAndChangeNothing)
{
    Open();
    dmsPassport* node = Object("crankCm");
    const std::string before = Dump();
    vdManager_5s::Current()->ClearModified();
    OpenExisting(node);
    ASSERT_NE(Desk(), nullptr);
    struct Case {
        int cell;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {1, "abc", ""},                    // no value of a scalar
        {0, "rockerCentre", "позже"},      // an object defined after the node
        {0, "crank", "Недопустимый тип"},  // a body where a point is wanted
        {1, "2 [kg]", ""},                 // a mass where an angle is wanted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Desk()->SelectParameter(c.cell);
        const std::string shown = Value();
        TypeValue(c.text);
        const auto mark = messageCount();
        Key(Qt::Key_Tab);
        EXPECT_EQ(Desk()->CurrentParameter(), c.cell);
        EXPECT_GT(messageCount() + OutputText().size(), mark);
        EXPECT_NE(OutputText().find(c.message), std::string::npos) << OutputText();
        EXPECT_EQ(Dump(), before);
        Desk()->valueEdit()->setText(QString::fromUtf8(shown));
    }
    // A name already used.
    Desk()->nameEdit()->setText("crank");
    Desk()->nameEdit()->setModified(true);
    Desk()->Top()->changed[0] = 1;
    EXPECT_FALSE(Desk()->FinishCommand());
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(node->GetName(), "crankCm");
    Desk()->valueEdit()->setFocus();
    Key(Qt::Key_Escape);
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Dump(), before);
    // Nothing was changed: the project is not marked modified, and its title has no mark.
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    EXPECT_FALSE(frame->windowTitle().contains(QLatin1Char('*'))) << frame->windowTitle().toStdString();
}

// The status bar shows the refusal of an entry until a later entry takes: then it is cleared.
TEST_F(DesktopTest, AnEntryThatTakesClearsTheRefusalFromTheStatusBar)
{
    Open();
    auto movePointerOverTheFrame = [this] {
        const QPointF at(20, 20);
        QEnterEvent enter(at, at, frame->mdiClient()->mapToGlobal(at));
        QApplication::sendEvent(frame->mdiClient(), &enter);
    };
    ProgressWindow* progress = ProgressWindow::instance();
    ASSERT_NE(progress, nullptr);
    OpenExisting(Object("crankCm"));
    ASSERT_NE(Desk(), nullptr);
    struct Case {
        const char* refused;  // typed first, in the angle cell (1) or the point cell (0)
        int cell;
        const char* taken;
    };
    const Case cases[] = {
        {"2 [kg]", 1, "0.4 [rad]"},  // a mass where an angle is wanted
        {"crank", 0, "B"},           // a body where a point is wanted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        Desk()->SelectParameter(c.cell);
        TypeValue(c.refused);
        Key(Qt::Key_Tab);
        ASSERT_EQ(Desk()->CurrentParameter(), c.cell);
        ASSERT_TRUE(progress->messageShown()) << OutputText();
        const QString refusal = progress->part(0)->text();
        ASSERT_FALSE(refusal.isEmpty());
        // The pointer moving over the frame leaves a message shown where it is.
        movePointerOverTheFrame();
        EXPECT_EQ(progress->part(0)->text(), refusal);
        TypeValue(c.taken);
        Key(Qt::Key_Tab);
        ASSERT_NE(Desk()->CurrentParameter(), c.cell) << OutputText();
        EXPECT_FALSE(progress->messageShown());
        // Once the pointer moves, the status bar says what it says while the user edits.
        movePointerOverTheFrame();
        EXPECT_NE(progress->part(0)->text(), refusal);
        EXPECT_EQ(progress->part(0)->text().toStdString(), toUtf8(shell->LoadResourceString(127)));
    }
}

// Only refused entries, Enter and Tab alike, then Escape: nothing changed, and the project is not marked modified
// (markers, points, nodes, solids and a body).
TEST_F(DesktopTest, RefusedEntriesAndEscapeLeaveTheProjectUnmodified)
{
    Open();
    for (const char* name : {"crankMass", "crankCentre", "crankCm", "crankRod", "slab", "crank"}) {
        SCOPED_TRACE(name);
        const std::string before = Dump();
        vdManager_5s::Current()->ClearModified();
        OpenExisting(Object(name));
        ASSERT_NE(Desk(), nullptr);
        for (int key : {Qt::Key_Return, Qt::Key_Tab}) {
            Desk()->SelectParameter(1);
            TypeValue("abc");
            Key(key);
            ASSERT_NE(Desk(), nullptr);
        }
        // Escape puts the cell's text back, then closes the entry.
        for (int i = 0; i < 3 && Desk(); ++i) {
            Desk()->valueEdit()->setFocus();
            Key(Qt::Key_Escape);
        }
        EXPECT_EQ(Desk(), nullptr);
        EXPECT_EQ(Dump(), before);
        EXPECT_FALSE(vdManager_5s::Current()->IsModified());
        EXPECT_FALSE(frame->windowTitle().contains(QLatin1Char('*'))) << frame->windowTitle().toStdString();
    }
}

TEST_F(DesktopTest, AnObjectOpenInTheEditorIsNotOpenedFromElsewhere)
{
    Open();
    dmsPassport* point = Object("crankCentre");
    OpenExisting(point);
    ASSERT_NE(Desk(), nullptr);
    boxes.clear();
    OpenExisting(point);
    EXPECT_EQ(Desk()->Stack().size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Объект, находящийся в редакторе объектов, нельзя редактировать"), std::string::npos);
    // The frame's close is greyed while an object is open, and closing the editor is refused.
    EXPECT_FALSE(shell->IsCommandEnabled(1699));
    Desk()->close();
    EXPECT_NE(Desk(), nullptr);
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_TRUE(shell->IsCommandEnabled(1699));
}

TEST_F(DesktopTest, APickWithTheEditorWaitingGoesIntoTheSelectedCell)
{
    Open();
    dmsPassport* node = Object("crankCm");
    OpenExisting(node);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    // Another point, defined before the node, picked in a view.
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("B")));
    EXPECT_EQ(Desk()->Top()->params[0], Object("B"));
    EXPECT_EQ(Desk()->CurrentParameter(), 1);
    // A point defined after it is refused.
    Desk()->SelectParameter(0);
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("rockerCentre")));
    EXPECT_EQ(Desk()->Top()->params[0], Object("B"));
    Desk()->CancelCommand();
    EXPECT_EQ(node->GetParamRaw(0), Object("crankCentre"));
}

TEST_F(DesktopTest, TheEditOperationWaitsUntilTheEditorCloses)
{
    Open();
    dmsPassport* point = Object("crankCentre");
    bool sawDesktop = false;
    QTimer::singleShot(0, [&] {
        sawDesktop = Desk() && Desk()->Top() && Desk()->Top()->object == point;
        if (Desk())
            Desk()->CancelCommand();
    });
    EXPECT_TRUE(point->Edit());
    EXPECT_TRUE(sawDesktop);
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_GE(listener.Count(6039), 1);
}

// The type chosen in the type bar stays the reference book's type when another project becomes current: the book
// shows that project's objects of the type.
TEST_F(DesktopTest, TheReferenceBookShowsTheChosenTypeOfTheProjectMadeCurrent)
{
    Open();
    MekvoraDoc* fourbar = shell->FindDocument(vdManager_5s::Current());
    ASSERT_NE(fourbar, nullptr);
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 2u);
    MekvoraDoc* pendulum = shell->FindDocument(vdManager_5s::Current());
    VisualSettings& settings = VisualSettings::instance();
    const bool shown = settings.refbook_show, docked = settings.refbook_docked;
    settings.refbook_show = true;
    settings.refbook_docked = true;
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    book.Attach(frame, frame->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
    book.Open();
    vdtree::Selector* selector = book.selector();
    ASSERT_NE(selector, nullptr);
    vdbars::TypeBar* bar = vdbars::InstalledTypeBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->button(typecode::BASE_POINT), nullptr);
    bar->button(typecode::BASE_POINT)->click();
    ASSERT_EQ(selector->selectedType(), typecode::BASE_POINT);
    for (MekvoraDoc* document : {fourbar, pendulum, fourbar}) {
        frame->OnFrameCommand(document->Number());
        QApplication::processEvents();
        ASSERT_EQ(vdManager_5s::Current(), document->Manager());
        EXPECT_EQ(bar->CurrentType(), typecode::BASE_POINT);
        EXPECT_EQ(selector->selectedType(), typecode::BASE_POINT);
        // The book lists the points of the project in front.
        const char* point = document == fourbar ? "crankCentre" : "pivot";
        dmsPassport* object = dmsObjectStore::Current()->FindByName(point);
        ASSERT_NE(object, nullptr) << point;
        EXPECT_NE(selector->tree()->LocateObjectItem(object), nullptr) << point;
    }
    book.Close();
    book.Detach();
    settings.refbook_show = shown;
    settings.refbook_docked = docked;
}

// The new-object command offers the classes of the current type; the desktop opens on an object of the class
// chosen there, not of the type's default class.
TEST_F(DesktopTest, TheTypeBarsNewObjectCommandOffersTheTypesClassesAndOpensTheDesktopOnTheChosenOne)
{
    Open();
    vdbars::TypeBar* bar = vdbars::InstalledTypeBar();
    ASSERT_NE(bar, nullptr);
    const dmsDictionary* d = dmsDictionary::Instance();
    const int translational = d->FindClassMethod("translational", typecode::JOINT);
    ASSERT_GT(translational, 0);
    ASSERT_NE(translational, vddesk::DefaultClass(typecode::JOINT));
    int shown = 0;
    objmenu::SetPicturePopupHook([&](objmenu::PicturePopup& popup) {
        ++shown;
        return ClassMenuEntry(popup, typecode::JOINT, "translational");
    });
    bar->SelectType(typecode::JOINT);
    ASSERT_NE(bar->button(419), nullptr);
    bar->button(419)->setEnabled(true);
    bar->button(419)->click();
    objmenu::SetPicturePopupHook({});
    EXPECT_EQ(shown, 1);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_NE(Desk()->Top(), nullptr);
    EXPECT_EQ(Desk()->Top()->object->TypeCode(), typecode::JOINT);
    EXPECT_EQ(Desk()->Top()->object->MethodCode(), translational);
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    // Closed without a choice, the menu makes nothing.
    objmenu::SetPicturePopupHook([](objmenu::PicturePopup&) { return -1; });
    bar->button(419)->setEnabled(true);
    bar->button(419)->click();
    objmenu::SetPicturePopupHook({});
    EXPECT_TRUE(!Desk() || !Desk()->Top());
}

TEST_F(DesktopTest, QueriesOfTheDesktop)
{
    Open();
    EXPECT_EQ(vddesk::ReferenceOrderLimit(), -1);
    vddesk::Desktop* desk = vddesk::Desktop::Open();
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(vddesk::ReferenceOrderLimit(), -1);  // open but empty
    OpenExisting(Object("crankCm"));
    EXPECT_TRUE(vddesk::DesktopContains(Object("crankCm")));
    EXPECT_FALSE(vddesk::DesktopContains(Object("crank")));
    EXPECT_TRUE(vddesk::DesktopBottomIs(typecode::BASE_NODE));
    store->objectList.Renumber();
    EXPECT_EQ(vddesk::ReferenceOrderLimit(), Object("crankCm")->ListOrdinal());
    Desk()->SelectParameter(0);
    EXPECT_EQ(vddesk::ExpectedParameterType(), typecode::BASE_POINT);
    EXPECT_EQ(vddesk::LastObject(), Object("crankCm"));
    EXPECT_TRUE(vddesk::IsItemEditable(*Desk()->Top()));
    Desk()->CancelCommand();
}

}  // namespace

namespace {

TEST_F(DesktopTest, KeysMoveBetweenCellsAcceptCancelAndEdit)
{
    Open();
    const std::string before = Dump();
    vddesk::EditInDesktop(Object("crankCentre"));
    ASSERT_NE(Desk(), nullptr);
    const int n = Desk()->Top()->SlotCount();
    Desk()->SelectParameter(0);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Desk()->CurrentParameter(), n - 1);  // from the first to the last
    Key(Qt::Key_Tab);
    EXPECT_EQ(Desk()->CurrentParameter(), 0);  // and back
    Key(Qt::Key_Tab);
    EXPECT_EQ(Desk()->CurrentParameter(), 1);
    // F2 puts the focus into the value of the current cell with its text selected.
    Desk()->cells()->setFocus();
    QTest::keyClick(Desk()->cells(), Qt::Key_F2);
    EXPECT_TRUE(Desk()->valueEdit()->hasSelectedText());
    // Escape first restores the cell's text, then cancels the object.
    const std::string shown = Value();
    TypeValue("0.9 [m]");
    Key(Qt::Key_Escape);
    EXPECT_EQ(Value(), shown);
    ASSERT_NE(Desk(), nullptr);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Dump(), before);
}

TEST_F(DesktopTest, TheTreeAndTheFramesRequestReachTheSameDesktop)
{
    Open();
    // The frame's request (posted) opens the object.
    shell->BroadcastPost(6049, 0, Object("crankCentre"));
    shell->PumpMessages(false);
    QApplication::processEvents();
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(vddesk::LastObject(), Object("crankCentre"));
    Desk()->CancelCommand();
    // An idle desktop takes the object double-clicked in the reference book.
    vddesk::Desktop* desk = vddesk::Desktop::Open();
    ASSERT_NE(desk, nullptr);
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("crankCm")));
    EXPECT_EQ(vddesk::LastObject(), Object("crankCm"));
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    // The body worker command.
    frame->action(1413)->trigger();
    EXPECT_EQ(vddesk::BodyWorkerOpenCount(), 1);
}

TEST_F(DesktopTest, CancellingANewObjectLeavesNothingBehind)
{
    Open();
    const std::string before = Dump();
    const std::size_t count = store->objectList.Size();
    vddesk::CreateObjectOfType(typecode::BASE_POINT, -1);
    ASSERT_NE(Desk(), nullptr);
    TypeValue("1 [m]");
    Key(Qt::Key_Tab);
    TypeValue("2 [m]");
    Key(Qt::Key_Tab);
    TypeValue("3 [m]");
    Key(Qt::Key_Tab);
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(store->objectList.Size(), count);
    EXPECT_EQ(Dump(), before);
}

TEST_F(DesktopTest, ListObjectsSayTheirDialogIsNotAvailable)
{
    Open();
    // The list dialogs live in the settings-dialog layer; until it installs its opener they are named as missing.
    dmsListRange range;
    EXPECT_TRUE(range.Edit());
    dmsEnumList list(typecode::ANY);
    EXPECT_TRUE(list.Edit());
    EXPECT_EQ(Desk(), nullptr);
    const std::string out = OutputText();
    EXPECT_NE(out.find("RangeListDialogLin"), std::string::npos) << out;
    EXPECT_NE(out.find("«ListDialog» пока недоступен"), std::string::npos) << out;
    // With the opener installed, the dialog of the kind is asked for and the call returns at once.
    static ListDialogKind asked = ListDialogKind::Enumeration;
    SetListDialogOpener([](dmsPassport*, ListDialogKind kind) {
        asked = kind;
        return true;
    });
    dmsListRangeLg logarithmic;
    EXPECT_TRUE(logarithmic.Edit());
    EXPECT_EQ(asked, ListDialogKind::RangeLogarithmic);
    SetListDialogOpener(nullptr);
}

}  // namespace

namespace {

TEST_F(DesktopTest, ListElementsAreMovedDeletedAndInsertedAndCancelPutsThemBack)
{
    Open();
    // A list of three points, placed last in the model.
    auto* list = new dmsList();
    list->SetElement(0, Object("A"));
    list->SetElement(1, Object("D"));
    list->SetElement(2, Object("anchor"));
    PlaceInRootChildren(*store, list);
    store->objectList.Append(list);
    ASSERT_TRUE(list->Rename("pts"));
    auto elements = [list] {
        std::string text;
        for (int i = 0; i < list->Size(); ++i)
            text += (i ? "," : "") + (list->GetParamRaw(i) ? list->GetParamRaw(i)->GetName() : std::string("-"));
        return text;
    };
    vddesk::EditInDesktop(list);
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(Desk()->cells()->count(), 3);
    EXPECT_TRUE(Desk()->button(204)->isVisibleTo(Desk()));
    Desk()->SelectParameter(0);
    EXPECT_FALSE(Desk()->ListEdit(215));  // the first does not move left
    EXPECT_TRUE(Desk()->ListEdit(217));
    EXPECT_EQ(elements(), "D,A,anchor");
    EXPECT_EQ(Desk()->CurrentParameter(), 1);  // the selection follows the element
    Desk()->SelectParameter(2);
    EXPECT_FALSE(Desk()->ListEdit(217));  // the last does not move right
    EXPECT_TRUE(Desk()->ListEdit(204));
    EXPECT_EQ(elements(), "D,A");
    // A picked point goes after the selected element (the default), or before it.
    Desk()->SelectParameter(0);
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("B")));
    EXPECT_EQ(elements(), "D,B,A");
    Desk()->radio(218)->setChecked(true);
    Desk()->SelectParameter(0);
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("C")));
    EXPECT_EQ(elements(), "C,D,B,A");
    // An emptied element is deleted after Yes; after No its text comes back.
    Desk()->SelectParameter(1);
    Answer(QMessageBox::No, true);
    TypeValue("");
    EXPECT_FALSE(Desk()->ApplyParameterText(1));
    EXPECT_EQ(Value(), "D");
    EXPECT_EQ(elements(), "C,D,B,A");
    Answer(QMessageBox::Yes, true);
    TypeValue("");
    EXPECT_TRUE(Desk()->ApplyParameterText(1));
    EXPECT_EQ(elements(), "C,B,A");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("2"), std::string::npos) << boxes.back();
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(elements(), "A,D,anchor");
}

}  // namespace

namespace {

TEST_F(DesktopTest, AnObjectCreatedForAParameterIsPlacedBeforeItsUserAndPutIntoTheParameter)
{
    Open();
    dmsPassport* mass = Object("crankMass");
    vddesk::EditInDesktop(mass);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);  // the node of the mass marker
    ASSERT_TRUE(Desk()->button(419)->isEnabled());
    {
        // A node by a point and three angles, chosen among the node's classes.
        ClassChoice choice(typecode::BASE_NODE, "node");
        ASSERT_TRUE(Desk()->CreateForParameter());
    }
    ASSERT_EQ(Desk()->Stack().size(), 2u);
    dmsPassport* node = Desk()->Top()->object;
    EXPECT_TRUE(Desk()->Top()->isNew);
    EXPECT_FALSE(Desk()->Top()->separator.empty());
    // Its point: one defined before the mass marker, picked; then three angles.
    Desk()->SelectParameter(0);
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("B")));
    ASSERT_EQ(Desk()->Top()->params[0], Object("B"));
    for (int i = 1; i <= 3; ++i) {
        Desk()->SelectParameter(i);
        TypeValue("0 [rad]");
        Key(Qt::Key_Tab);
    }
    Desk()->nameEdit()->setText("pinNode");
    Desk()->nameEdit()->setModified(true);
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    ASSERT_EQ(Desk()->Stack().size(), 1u);
    EXPECT_EQ(Desk()->Top()->params[0], node);
    store->objectList.Renumber();
    ASSERT_TRUE(node->IsListed());
    EXPECT_LT(node->ListOrdinal(), mass->ListOrdinal());
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(mass->GetParamRaw(0), node);
    const std::string text = Dump();
    const auto nodeAt = text.find("node pinNode");
    ASSERT_NE(nodeAt, std::string::npos) << text;
    EXPECT_LT(nodeAt, text.find("MIP crankMass"));
    EXPECT_NE(text.find("massNode(pinNode"), std::string::npos) << text;
}

// "Новый" on a parameter whose type has several classes shows the type's class menu; the class chosen there, not
// the type's default one, is made, and finished it is the parameter's value.
TEST_F(DesktopTest, NewForAParameterMakesTheClassChosenInItsTypesMenuAndPutsItIntoTheParameter)
{
    struct Case {
        const char* object;  // being edited
        int parameter;
        int type;                         // what the parameter takes
        const char* keyword;              // the class chosen
        std::vector<const char*> values;  // typed into the new object's cells in turn
    };
    const Case cases[] = {
        {"crankCm", 0, typecode::BASE_POINT, "pointCyl", {"0.2", "0.5", "0"}},
        {"crankPin", 3, typecode::BASE_VECTOR, "vectorPP", {"A", "B"}},
        {"crankMass", 2, typecode::TENSOR, "mainTensor", {"0.1", "0.1", "0.2"}},
        {"crankMass", 0, typecode::BASE_NODE, "nodePoint", {"B"}},
    };
    Open();
    const dmsDictionary* d = dmsDictionary::Instance();
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.keyword);
        const int method = d->FindClassMethod(c.keyword, c.type);
        ASSERT_GT(method, 0);
        ASSERT_NE(method, vddesk::DefaultClass(c.type));
        dmsPassport* made = nullptr;
        ASSERT_NO_FATAL_FAILURE(NewOfClass(Object(c.object), c.parameter, c.type, c.keyword, made));
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            Desk()->SelectParameter(static_cast<int>(i));
            TypeValue(c.values[i]);
            Key(Qt::Key_Tab);
        }
        ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
        ASSERT_EQ(Desk()->Stack().size(), 1u);
        EXPECT_EQ(Desk()->Top()->params[c.parameter], made);
        while (Desk() && Desk()->Top())
            Desk()->CancelCommand();
        EXPECT_EQ(Dump(), before);
    }
}

// "Новый" on a text parameter (a text naming a tire's property file) offers the string's classes, and each is made as
// its kind is: the file name takes the file chosen in the file chooser (a cancelled choice leaves the parameter as it
// was), the typed text and the joined text get an entry of their own to be written in, as other classes do.
TEST_F(DesktopTest, NewForATextParameterMakesEachStringClassAsItsKindIsMade)
{
    struct Case {
        int picked;          // the class the user picks in the menu
        const char* chosen;  // the file chooser's answer
        bool entry;          // whether the new object gets an entry of its own
    };
    const Case cases[] = {
        {methodcode::VOIDdms, "/tmp/other.tir", false},
        {methodcode::VOIDdms, "", false},
        {methodcode::DEFINE, "", true},
        {methodcode::LIST_OBJ, "", true},
    };
    dmsClassList classes;
    dmsDictionary::Instance()->CollectClasses(typecode::STRING, classes, false);
    OpenExtended("fourbar.mlr", "\nstring tireFile = \"wheel-pac89.tir\";\nstring P = tireFile;\n");
    dmsPassport* tire = Object("P");
    ASSERT_NE(tire, nullptr);
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.picked) + " \"" + c.chosen + "\"");
        vddesk::EditInDesktop(tire);
        ASSERT_NE(Desk(), nullptr);
        ASSERT_TRUE(Desk()->SelectParameter(0));
        dmsPassport* held = Desk()->Top()->params[0];
        const std::string chosen = c.chosen;
        setFileChooserHook([chosen](std::string_view, std::string_view, int, std::string_view) { return chosen; });
        int shown = 0;
        // The menu's items answer their class's place among the type's classes.
        objmenu::SetPicturePopupHook([&](objmenu::PicturePopup& popup) {
            ++shown;
            for (std::size_t k = 0; k < classes.size(); ++k)
                for (int i = 0; i < popup.count(); ++i)
                    if (classes[k]->methodCode == c.picked && popup.button(i) &&
                        popup.button(i)->objectName() == QStringLiteral("pictureItem%1").arg(k))
                        return int(k);
            return -1;
        });
        Desk()->button(419)->click();
        objmenu::SetPicturePopupHook({});
        setFileChooserHook(nullptr);
        EXPECT_EQ(shown, 1);
        if (c.entry) {
            ASSERT_EQ(Desk()->Stack().size(), 2u);
            EXPECT_TRUE(Desk()->Top()->isNew);
            EXPECT_EQ(Desk()->Top()->object->TypeCode(), typecode::STRING);
            EXPECT_EQ(Desk()->Top()->object->MethodCode(), c.picked);
        } else {
            ASSERT_EQ(Desk()->Stack().size(), 1u);
            auto* text = dynamic_cast<dmsString*>(Desk()->Top()->params[0]);
            if (chosen.empty())
                EXPECT_EQ(Desk()->Top()->params[0], held);
            else
                EXPECT_EQ(text ? text->Text() : std::string(), chosen);
        }
        while (Desk() && Desk()->Top())
            Desk()->CancelCommand();
        EXPECT_EQ(Dump(), before);
    }
}

// "Новый" on a flag parameter offers the values the parameter allows, not a class menu of flags; the value chosen
// is the parameter's.
TEST_F(DesktopTest, NewForAFlagParameterOffersItsValuesAndTheChosenOneGoesIntoIt)
{
    Open();
    dmsPassport* joint = Object("crankPin");
    const dmsDictionary* d = dmsDictionary::Instance();
    const int slot = d->FindParamByKey(joint->TypeCode(), joint->MethodCode(), 3);  // on/off
    ASSERT_GE(slot, 0);
    vddesk::EditInDesktop(joint);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_TRUE(Desk()->SelectParameter(slot));
    ASSERT_TRUE(Desk()->button(419)->isEnabled());
    std::vector<int> offered;
    objmenu::SetPicturePopupHook([&offered](objmenu::PicturePopup& popup) {
        for (int i = 0; i < popup.count(); ++i)
            if (popup.button(i))
                offered.push_back(popup.button(i)->objectName().remove(QStringLiteral("pictureItem")).toInt());
        return 7;
    });
    Desk()->button(419)->click();
    objmenu::SetPicturePopupHook({});
    // Both values of the on/off key.
    EXPECT_NE(std::find(offered.begin(), offered.end(), 6), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), 7), offered.end());
    ASSERT_EQ(Desk()->Stack().size(), 1u);
    auto* flag = dynamic_cast<dmsFLAG*>(Desk()->Top()->params[slot]);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->FlagValue(), 7);
    Desk()->CancelCommand();
}

// Tab takes the value typed in to the parameter and goes on to the next one, also for an object of one parameter
// (a scalar defined by a value), where the typed value stays (it was dropped, the field showing the old value).
TEST_F(DesktopTest, TabTakesTheTypedValueAlsoForAnObjectOfOneParameter)
{
    OpenExtended("fourbar-solids.mlr", "\nscalar extra = 2;\n");
    dmsPassport* extra = Object("extra");
    ASSERT_NE(extra, nullptr);
    vddesk::EditInDesktop(extra);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_EQ(Desk()->Top()->SlotCount(), 1);
    ASSERT_TRUE(Desk()->SelectParameter(0));
    TypeValue("3");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Value(), "3");
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(Desk(), nullptr);
    double value = 0;
    auto* scalar = dynamic_cast<dmsBaseVariable*>(Object("extra"));
    ASSERT_NE(scalar, nullptr);
    ASSERT_TRUE(scalar->Value(value));
    EXPECT_EQ(value, 3.0);
}

// "Новый" on a colour parameter offers the colour classes; the one chosen is made in an entry of its own, written
// in, and finished it is the parameter's value, which is saved and read back as it was given.
TEST_F(DesktopTest, NewForAColourParameterMakesTheColourClassChosenAndItIsSavedAndReadBack)
{
    struct Case {
        const char* keyword;              // the colour class chosen
        std::vector<const char*> values;  // typed into its cells in turn
        std::uint32_t colour;             // the colour it gives (0x00BBGGRR)
    };
    const Case cases[] = {
        {"index", {"73"}, 0xff0000u},
        {"RGB", {"255", "128", "0"}, 0x0080ffu},
    };
    const dmsDictionary* d = dmsDictionary::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        OpenExtended("fourbar-solids.mlr", "\n");
        const std::string file = fromUtf8((dir.path() / "extended-fourbar-solids.mlr").string());
        dmsPassport* point = Object("anchor");
        ASSERT_NE(point, nullptr);
        const int slot = d->FindParamByKey(point->TypeCode(), point->MethodCode(), 7);  // its colour
        ASSERT_GE(slot, 0);
        dmsPassport* made = nullptr;
        ASSERT_NO_FATAL_FAILURE(NewOfClass(point, slot, typecode::dmsCOLOR, c.keyword, made));
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            Desk()->SelectParameter(static_cast<int>(i));
            TypeValue(c.values[i]);
            EXPECT_TRUE(Desk()->ApplyParameterText(static_cast<int>(i))) << OutputText();
        }
        ASSERT_TRUE(Desk()->FinishCommand()) << OutputText() << (boxes.empty() ? "" : boxes.back());
        ASSERT_EQ(Desk()->Stack().size(), 1u);
        EXPECT_EQ(Desk()->Top()->params[slot], made);
        ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
        EXPECT_EQ(Desk(), nullptr);
        const std::string written = Dump();
        ASSERT_EQ(point->GetParamRaw(slot), made) << written;
        frame->OnFrameCommand(1104);
        ASSERT_NO_FATAL_FAILURE(CloseAndReopen(file));
        EXPECT_EQ(Dump(), written);
        dmsPassport* again = Object("anchor");
        ASSERT_NE(again, nullptr);
        auto* colour = dynamic_cast<dmsColor*>(again->GetParam(slot));
        ASSERT_NE(colour, nullptr) << Dump();
        EXPECT_EQ(colour->MethodCode(), d->FindClassMethod(c.keyword, typecode::dmsCOLOR));
        EXPECT_EQ(colour->Colour(), c.colour);
        frame->OnFrameCommand(1111);
    }
}

// "Новый" on a flag object that is given for a parameter (a point's visibility) offers the values that parameter
// allows; the value chosen becomes the flag's. A flag that nothing uses is offered nothing.
TEST_F(DesktopTest, NewForAFlagObjectGivenForAParameterOffersTheValuesOfThatParameter)
{
    OpenExtended("fourbar-solids.mlr",
                 "\nflag seen = show:;\npoint marked = point(1 [m], 2 [m], 0 [m], visible = seen);"
                 "\nflag spare = show:;\n");
    const dmsDictionary* d = dmsDictionary::Instance();
    dmsPassport* point = Object("marked");
    ASSERT_NE(point, nullptr);
    const int slot = d->FindParamByKey(point->TypeCode(), point->MethodCode(), 4);  // its visibility
    ASSERT_GE(slot, 0);
    std::vector<int> allowed;
    for (int v = 0; v <= 3420; ++v)
        if (d->IsFlagValueAllowedFor(point->TypeCode(), point->MethodCode(), 4, v))
            allowed.push_back(v);
    ASSERT_FALSE(allowed.empty());
    const int hide = 9;  // "hide:"
    ASSERT_NE(std::find(allowed.begin(), allowed.end(), hide), allowed.end());
    for (const char* name : {"seen", "spare"}) {
        SCOPED_TRACE(name);
        vddesk::EditInDesktop(Object(name));
        ASSERT_NE(Desk(), nullptr);
        ASSERT_TRUE(Desk()->SelectParameter(0));
        ASSERT_TRUE(Desk()->button(419)->isEnabled());
        std::vector<int> offered;
        int shown = 0;
        objmenu::SetPicturePopupHook([&](objmenu::PicturePopup& popup) {
            ++shown;
            for (int i = 0; i < popup.count(); ++i)
                if (popup.button(i))
                    offered.push_back(popup.button(i)->objectName().remove(QStringLiteral("pictureItem")).toInt());
            return hide;
        });
        Desk()->button(419)->click();
        objmenu::SetPicturePopupHook({});
        ASSERT_EQ(Desk()->Stack().size(), 1u);
        if (std::string(name) == "spare") {
            EXPECT_EQ(shown, 0);
            Desk()->CancelCommand();
            continue;
        }
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(offered, allowed);
        ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
        EXPECT_EQ(Desk(), nullptr);
        auto* holder = dynamic_cast<dmsFlagHolder*>(Object("seen"));
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->FlagValue(), hide);
        EXPECT_NE(Dump().find("flag seen = hide:;"), std::string::npos) << Dump();
    }
}

// Whether "Новый" is offered for a parameter follows whether an object of its type may be made: a mass given by
// the mirror image of another (a type made with a class of its own, whose default is no class) takes a new one;
// a parameter that names an object defined elsewhere (a joint's body) does not.
TEST_F(DesktopTest, NewIsOfferedForAParameterWhoseTypeMayBeMade)
{
    OpenExtended("fourbar-solids.mlr", "\nplane mirrorPlane = plane(axis, 0);\nMIP mirrored = mirror(crankMass, "
                                       "mirrorPlane);\n");
    const dmsDictionary* d = dmsDictionary::Instance();
    struct Case {
        const char* object;
        int parameter;
        bool offered;
    };
    const Case cases[] = {{"mirrored", 0, true}, {"mirrored", 1, true}, {"crankPin", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + std::to_string(c.parameter));
        dmsPassport* o = Object(c.object);
        ASSERT_NE(o, nullptr) << OutputText();
        vddesk::EditInDesktop(o);
        ASSERT_NE(Desk(), nullptr);
        ASSERT_TRUE(Desk()->SelectParameter(c.parameter));
        EXPECT_EQ(Desk()->button(419)->isEnabled(), c.offered);
        if (c.offered) {
            int shown = 0;
            const int type = vddesk::SlotType(o, c.parameter);
            {
                dmsClassList classes;
                d->CollectClasses(type, classes, false);
                ClassChoice choice(type, classes.front()->keyword.c_str());
                Desk()->button(419)->click();
                shown = choice.shown;
            }
            EXPECT_EQ(shown, 1);
            ASSERT_EQ(Desk()->Stack().size(), 2u);
            EXPECT_EQ(Desk()->Top()->object->TypeCode(), type);
        }
        while (Desk() && Desk()->Top())
            Desk()->CancelCommand();
    }
}

// "Новый" for an object that may not be changed in the editor (its model fixed meanwhile) offers nothing, makes
// nothing and says why.
TEST_F(DesktopTest, NewForAParameterOfAnObjectThatMayNotBeChangedIsRefused)
{
    Open();
    vddesk::EditInDesktop(Object("crankCm"));
    ASSERT_NE(Desk(), nullptr);
    ASSERT_TRUE(Desk()->SelectParameter(0));  // its point
    const std::string before = Dump();
    boxes.clear();
    store->FixModel();
    {
        ClassChoice choice(typecode::BASE_POINT, "pointCyl");
        EXPECT_TRUE(Desk()->CreateForParameter());
        EXPECT_EQ(choice.shown, 0);
    }
    store->ReleaseModel();
    EXPECT_EQ(Desk()->Stack().size(), 1u);
    std::string said = OutputText();
    for (const std::string& box : boxes)
        said += box;
    EXPECT_NE(said.find("Объект, находящийся в редакторе объектов, нельзя редактировать"), std::string::npos) << said;
    Desk()->CancelCommand();
    EXPECT_EQ(Dump(), before);
}

TEST_F(DesktopTest, DuringARunTheTypeBarAndTheDesktopRefuseAndAfterwardsBothWork)
{
    Open();
    vdbars::TypeBar* bar = vdbars::InstalledTypeBar();
    ASSERT_NE(bar, nullptr);
    store->FixModel();
    shell->Broadcast(6028, 0, 0);
    EXPECT_FALSE(bar->button(419)->isEnabled());
    vddesk::CreateObjectOfType(typecode::BASE_POINT, -1);
    EXPECT_EQ(Desk(), nullptr);
    store->ReleaseModel();
    shell->Broadcast(6029, 0, 0);
    bar->button(typecode::BASE_POINT)->click();
    EXPECT_TRUE(bar->button(419)->isEnabled()) << bar->CurrentType();
    objmenu::SetPicturePopupHook(
        [](objmenu::PicturePopup& popup) { return ClassMenuEntry(popup, typecode::BASE_POINT, "point"); });
    bar->button(419)->click();
    objmenu::SetPicturePopupHook({});
    ASSERT_NE(Desk(), nullptr);
    Desk()->CancelCommand();
}

}  // namespace

namespace {

TEST_F(DesktopTest, TheDefaultObjectMenuIsNotOfferedForDeclaredOrEmptyParameters)
{
    Open();
    const dmsDictionary* d = dmsDictionary::Instance();
    dmsPassport* point = Object("crankCentre");
    vddesk::EditInDesktop(point);
    ASSERT_NE(Desk(), nullptr);
    const int declared = d->GetDeclaredParamCount(point->TypeCode(), point->MethodCode());
    for (int i = 0; i < Desk()->Top()->SlotCount(); ++i) {
        SCOPED_TRACE(i);
        Desk()->SelectParameter(i);
        // Declared parameters never; key parameters only when they hold a user object.
        const dmsPassport* v = Desk()->Top()->params[i];
        const bool expected = i >= declared && v && (!v->IsInternal() || !v->IsUnnamed());
        EXPECT_EQ(vddesk::HasDefaultObjectMenu(), expected);
        EXPECT_EQ(Desk()->button(421)->isEnabled(), expected);
    }
    Desk()->CancelCommand();
}

}  // namespace

namespace {

TEST_F(DesktopTest, TheDisplayMarksAreTakenBackOnlyWhereTheyFit)
{
    Open();
    dmsPassport* node = Object("crankCm");
    vddesk::EditInDesktop(node);
    ASSERT_NE(Desk(), nullptr);
    const int declared = dmsDictionary::Instance()->GetDeclaredParamCount(node->TypeCode(), node->MethodCode());
    struct Case {
        int cell;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {0, "[system]", false},  // a declared parameter has no system default: (4,7)
        {0, "[*]", false},       // the cell holds a named object: (4,7)
        {0, "", false},          // a declared parameter may not be emptied: (4,3)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Desk()->SelectParameter(c.cell);
        TypeValue(c.text);
        EXPECT_EQ(Desk()->ApplyParameterText(c.cell), c.accepted);
        EXPECT_EQ(Desk()->Top()->params[0], Object("crankCentre"));
    }
    if (declared < Desk()->Top()->SlotCount() && !Desk()->Top()->params[declared]) {
        // A key parameter without value keeps its system default.
        Desk()->SelectParameter(declared);
        EXPECT_EQ(Value(), "[system]");
        EXPECT_TRUE(Desk()->ApplyParameterText(declared));
    }
    Desk()->CancelCommand();
}

}  // namespace

namespace {

// Sends a right click to a list of the desktop or the body worker at an item.
void RightClick(QListWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &event);
}

struct MenuCalls {
    std::vector<std::pair<dmsPassport*, std::string>> calls;
    void Install()
    {
        vddesk::SetObjectMenu(
            [this](dmsPassport* object, const std::string& context) { calls.emplace_back(object, context); });
    }
    ~MenuCalls() { vddesk::SetObjectMenu(nullptr); }
};

TEST_F(DesktopTest, ItReopensWhereItWasLeftAndIsOnlyWidened)
{
    Open();
    vddesk::EditInDesktop(Object("crankCentre"));
    ASSERT_NE(Desk(), nullptr);
    const QSize first = Desk()->size();
    // Narrower or taller is refused; wider is allowed.
    Desk()->resize(first.width() - 200, first.height() + 80);
    EXPECT_EQ(Desk()->size(), first);
    // Wider up to the screen's width (or the first width when the screen is narrower).
    const int screen = Desk()->screen()->geometry().width();
    Desk()->resize(first.width() + 100, first.height());
    EXPECT_EQ(Desk()->width(), std::max(first.width(), std::min(first.width() + 100, screen)));
    const QPoint moved = Desk()->pos() + QPoint(37, -45);
    Desk()->move(moved);
    Desk()->CancelCommand();
    ASSERT_EQ(Desk(), nullptr);
    vddesk::EditInDesktop(Object("crankCentre"));
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(Desk()->pos(), moved);
    Desk()->FinishCommand();
    EXPECT_EQ(Desk(), nullptr);
}

TEST_F(DesktopTest, ARightClickOnACellOrAnOpenedObjectOpensItsMenu)
{
    Open();
    MenuCalls menus;
    menus.Install();
    vddesk::EditInDesktop(Object("crankMass"));
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    ASSERT_TRUE(Desk()->EditParameterObject());
    // The stack: crankMass, the separator of its node parameter, crankCm.
    ASSERT_EQ(Desk()->stackList()->count(), 3);
    RightClick(Desk()->cells(), 0);  // the point of the node
    RightClick(Desk()->stackList(), 1);
    RightClick(Desk()->stackList(), 0);
    ASSERT_EQ(menus.calls.size(), 2u);
    EXPECT_EQ(menus.calls[0].first, Object("crankCentre"));
    EXPECT_EQ(menus.calls[0].second, "desktop");
    EXPECT_EQ(menus.calls[1].first, Object("crankMass"));
    // An object the desktop made has no menu of its own yet.
    Desk()->CancelCommand();
    Desk()->SelectParameter(0);
    {
        ClassChoice choice(typecode::BASE_NODE, "node");
        ASSERT_TRUE(Desk()->CreateForParameter());
    }
    menus.calls.clear();
    RightClick(Desk()->stackList(), Desk()->stackList()->count() - 1);
    EXPECT_TRUE(menus.calls.empty());
}

TEST_F(DesktopTest, TheTextButtonOpensTheObjectsCommentDialog)
{
    Open();
    vddesk::EditInDesktop(Object("crankCentre"));
    ASSERT_NE(Desk(), nullptr);
    QPushButton* text = Desk()->findChild<QPushButton*>("c306");
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->isEnabled());
    text->click();
    EXPECT_NE(OutputText().find("dmsEditText"), std::string::npos) << OutputText();
    dmsPassport* shown = nullptr;
    vddesk::SetTextDialog([&shown](dmsPassport* object) { shown = object; });
    text->click();
    EXPECT_EQ(shown, Object("crankCentre"));
    vddesk::SetTextDialog(nullptr);
    Desk()->CancelCommand();
}

TEST_F(DesktopTest, AFlagValueChosenWhileTheDesktopIsOpenGoesIntoTheSelectedParameter)
{
    Open();
    const std::string before = Dump();
    dmsPassport* joint = Object("crankPin");
    EXPECT_FALSE(vddesk::CreateFlagInDesktop(7));  // nothing is being edited
    EXPECT_EQ(Desk(), nullptr);
    vddesk::EditInDesktop(joint);
    ASSERT_NE(Desk(), nullptr);
    const dmsDictionary* d = dmsDictionary::Instance();
    const int slot = d->FindParamByKey(joint->TypeCode(), joint->MethodCode(), 3);  // on/off
    ASSERT_GE(slot, 0);
    ASSERT_LT(slot, Desk()->Top()->SlotCount());
    Desk()->SelectParameter(slot);
    ASSERT_TRUE(vddesk::CreateFlagInDesktop(7));
    auto* flag = dynamic_cast<dmsFLAG*>(Desk()->Top()->params[slot]);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->FlagValue(), 7);
    EXPECT_TRUE(flag->IsUnnamed());
    // The class menus' request (6037): a defined flag with its value in the low word.
    Desk()->SelectParameter(slot);
    shell->Broadcast(6037, typecode::FLAG, (113 << 16) | 6);
    flag = dynamic_cast<dmsFLAG*>(Desk()->Top()->params[slot]);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->FlagValue(), 6);
    // The flag-value menu of the object menus stands just above the selected cell and sends its choice here.
    QRect shownAt;
    objmenu::SetPicturePopupHook([&shownAt](objmenu::PicturePopup& popup) {
        shownAt = popup.frameGeometry();
        return 7;
    });
    EXPECT_EQ(objmenu::ShowFlagValueMenu(joint->TypeCode(), joint->MethodCode(), slot), 7);
    objmenu::SetPicturePopupHook({});
    // (Its left edge is the cell's, unless the menu would then leave the screen: then it ends at the screen's edge.)
    const QRect cell = Desk()->cells()->visualItemRect(Desk()->cells()->item(slot));
    const int cellLeft = Desk()->cells()->viewport()->mapToGlobal(cell.topLeft()).x();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(shownAt.left(), std::min(cellLeft, screen.right() + 1 - shownAt.width()));
    EXPECT_EQ(shownAt.bottom() + 1, Desk()->cells()->mapToGlobal(QPoint(0, 0)).y());
    flag = dynamic_cast<dmsFLAG*>(Desk()->Top()->params[slot]);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->FlagValue(), 7);
    // Cancelled, the flag goes with the changes.
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Dump(), before);
    // Finished, the joint keeps it and the model text shows it before the joint.
    vddesk::EditInDesktop(joint);
    Desk()->SelectParameter(slot);
    ASSERT_TRUE(vddesk::CreateFlagInDesktop(7));
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(Desk(), nullptr);
    flag = dynamic_cast<dmsFLAG*>(joint->GetParamRaw(slot));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->FlagValue(), 7);
    store->objectList.Renumber();
    ASSERT_TRUE(flag->IsListed());
    EXPECT_LT(flag->ListOrdinal(), joint->ListOrdinal());
    EXPECT_NE(Dump(), before);
}

TEST_F(DesktopTest, AFinishedNewBodyGoesOnToTheBodyWorker)
{
    Open();
    vddesk::CreateObjectOfType(typecode::BODY, -1);
    ASSERT_NE(Desk(), nullptr);
    Desk()->nameEdit()->setText("hub");
    Desk()->nameEdit()->setModified(true);
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(Desk(), nullptr);
    dmsPassport* hub = Object("hub");
    ASSERT_NE(hub, nullptr);
    vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->SelectedBody(), hub);
    worker->close();
    QApplication::processEvents();
    EXPECT_EQ(vddesk::BodyWorkerOpenCount(), 0);
    // An existing body finished again does not open it.
    vddesk::EditInDesktop(hub);
    ASSERT_NE(Desk(), nullptr);
    Desk()->FinishCommand();
    EXPECT_EQ(vddesk::BodyWorkerDialog::Instance(), nullptr);
}

TEST_F(DesktopTest, TheObjectMenusBodyWorkerCommandOpensItOnTheBody)
{
    Open();
    // The body's own test lets the menu offer the worker on a body that objects can be fixed on (the menus
    // ask the command class tests as the program installs them).
    objmenu::SetClassTest(objmenu::CommandClassTest);
    EXPECT_TRUE(objmenu::IsCommandAvailable(10019, Object("crank"), true));
    objmenu::SetClassTest({});
    EXPECT_TRUE(vddesk::MayBeWorkedOn(Object("crank")));
    EXPECT_FALSE(vddesk::MayBeWorkedOn(Object("crankCentre")));
    EXPECT_FALSE(vddesk::MayBeWorkedOn(nullptr));
    EXPECT_FALSE(objmenu::RunObjectCommandFor(10019, Object("crankCentre")));  // not a body
    EXPECT_EQ(vddesk::BodyWorkerDialog::Instance(), nullptr);
    EXPECT_TRUE(objmenu::RunObjectCommandFor(10019, Object("crank")));
    vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->SelectedBody(), Object("crank"));
    worker->close();
    QApplication::processEvents();
}

TEST_F(DesktopTest, TheBodyWorkerOffersTheMenusOfItsBodiesAndObjects)
{
    Open();
    MenuCalls menus;
    menus.Install();
    vddesk::OpenBodyWorkerDialog(Object("base"));
    vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance();
    ASSERT_NE(worker, nullptr);
    const auto anchor = worker->fixed()->findItems("anchor", Qt::MatchExactly);
    ASSERT_EQ(anchor.size(), 1);
    RightClick(worker->fixed(), worker->fixed()->row(anchor.front()));
    // Shift+F10 on the selected row.
    anchor.front()->setSelected(true);
    QTest::keyClick(worker->fixed(), Qt::Key_F10, Qt::ShiftModifier);
    // A body of the tree.
    QTreeWidgetItem* body = worker->bodies()->currentItem();
    ASSERT_NE(body, nullptr);
    const QRect rect = worker->bodies()->visualItemRect(body);
    QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(),
                            worker->bodies()->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(worker->bodies()->viewport(), &event);
    ASSERT_EQ(menus.calls.size(), 3u);
    EXPECT_EQ(menus.calls[0].first, Object("anchor"));
    EXPECT_EQ(menus.calls[0].second, "bodyWorker");
    EXPECT_EQ(menus.calls[1].first, Object("anchor"));
    EXPECT_EQ(menus.calls[2].first, Object("base"));
    // Escape in the list, or Enter in the tree, closes it.
    QTest::keyClick(worker->fixed(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(vddesk::BodyWorkerDialog::Instance(), nullptr);
    vddesk::OpenBodyWorkerDialog(Object("base"));
    ASSERT_NE(vddesk::BodyWorkerDialog::Instance(), nullptr);
    QTest::keyClick(vddesk::BodyWorkerDialog::Instance()->bodies(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(vddesk::BodyWorkerDialog::Instance(), nullptr);
    EXPECT_EQ(vddesk::BodyWorkerOpenCount(), 0);
}

}  // namespace

namespace {

TEST_F(DesktopTest, TheModelParameterBoxMakesTheObjectAFormalParameterOrReleasesIt)
{
    Open();
    const std::string before = Dump();
    // A point fixed on a body is refused with the model's reason, and the entry stays open.
    vddesk::EditInDesktop(Object("B"));
    ASSERT_NE(Desk(), nullptr);
    QCheckBox* box = Desk()->findChild<QCheckBox*>("c317");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    box->click();
    EXPECT_FALSE(Desk()->FinishCommand());
    EXPECT_NE(OutputText().find("закрепленный за другим объектом"), std::string::npos) << OutputText();
    ASSERT_NE(Desk(), nullptr);
    EXPECT_FALSE(Object("B")->IsAssemblyParameter());
    Desk()->CancelCommand();
    EXPECT_EQ(Dump(), before);

    dmsPassport* tensor = Object("rod");
    ASSERT_FALSE(tensor->IsAssemblyParameter());
    vddesk::EditInDesktop(tensor);
    ASSERT_NE(Desk(), nullptr);
    box = Desk()->findChild<QCheckBox*>("c317");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    box->click();
    vdManager_5s::Current()->ClearModified();
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_TRUE(tensor->IsAssemblyParameter());
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    EXPECT_NE(Dump(), before);
    // Opened again the box shows it; cleared, the tensor is an ordinary object again.
    vddesk::EditInDesktop(tensor);
    box = Desk()->findChild<QCheckBox*>("c317");
    EXPECT_TRUE(box->isChecked());
    box->click();
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_FALSE(tensor->IsAssemblyParameter());
    EXPECT_EQ(Dump(), before);
}

TEST_F(DesktopTest, AnUnnamedObjectCannotBecomeAFormalParameter)
{
    Open();
    const std::string before = Dump();
    vddesk::EditInDesktop(Object("crankMass"));
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    {
        ClassChoice choice(typecode::BASE_NODE, "node");
        ASSERT_TRUE(Desk()->CreateForParameter());  // a new unnamed node
    }
    Desk()->SelectParameter(0);
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("B")));
    for (int i = 1; i <= 3; ++i) {
        Desk()->SelectParameter(i);
        TypeValue("0 [rad]");
        Key(Qt::Key_Tab);
    }
    QCheckBox* box = Desk()->findChild<QCheckBox*>("c317");
    ASSERT_TRUE(box->isEnabled());
    box->click();
    EXPECT_FALSE(Desk()->FinishCommand());
    EXPECT_NE(OutputText().find("Объект, не имеющий имени, не может быть параметром агрегата"), std::string::npos)
        << OutputText();
    EXPECT_EQ(Desk()->Stack().size(), 2u);
    while (Desk() && Desk()->Top())
        Desk()->CancelCommand();
    EXPECT_EQ(Dump(), before);
}

}  // namespace

namespace {

TEST_F(DesktopTest, TheObjectMenusEditAndCreateThroughTheDesktop)
{
    Open();
    // "Edit" in an object's menu opens it in the desktop and returns when the desktop has closed.
    dmsPassport* point = Object("crankCentre");
    bool sawPoint = false;
    QTimer::singleShot(0, [&] {
        sawPoint = Desk() && Desk()->Top() && Desk()->Top()->object == point;
        if (Desk())
            Desk()->CancelCommand();
    });
    EXPECT_TRUE(objmenu::RunObjectCommandFor(10006, point));
    EXPECT_TRUE(sawPoint);
    EXPECT_EQ(Desk(), nullptr);
    // A class chosen in the class menu of a type makes a new object of it in the desktop.
    objmenu::SetPicturePopupHook([](objmenu::PicturePopup&) { return 0; });
    objmenu::ShowObjectClassMenu(typecode::BASE_POINT, 0);
    objmenu::SetPicturePopupHook({});
    ASSERT_NE(Desk(), nullptr);
    ASSERT_NE(Desk()->Top(), nullptr);
    EXPECT_TRUE(Desk()->Top()->isNew);
    EXPECT_EQ(Desk()->Top()->object->TypeCode(), typecode::BASE_POINT);
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
}

}  // namespace

namespace {

TEST_F(DesktopTest, ASensorMadeToDependOnItselfIsRefused)
{
    // Two sensors, the second read from the first.
    const std::filesystem::path path = dir.path() / "sensors.mlr";
    {
        std::ofstream out(path);
        out << "set modelName = \"sensors\";\nsensor force1 = 10 [N];\nsensor force2 = force1 * 2;\n";
    }
    ru::install_kernel_session_factory();
    MakeFrame();
    vddesk::InstallDesktopCommands();
    vdbars::InstallFramePanels(*frame);
    OpenThroughMenu(path.string());
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr) << OutputText();
    dmsPassport* first = Object("force1");
    dmsPassport* second = Object("force2");
    ASSERT_NE(first, nullptr) << OutputText();
    ASSERT_NE(second, nullptr);
    const std::string before = Dump();
    dmsPassport* held = first->GetParamRaw(0);
    vddesk::EditInDesktop(first);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    // The second sensor put into the first one's value closes a cycle: refused, the value stays.
    EXPECT_FALSE(Desk()->SetParameterValue(second));
    flushMessages();
    EXPECT_NE(OutputText().find("обнаружена циклическая зависимость"), std::string::npos) << OutputText();
    EXPECT_EQ(first->GetParamRaw(0), held);
    Desk()->CancelCommand();
    EXPECT_EQ(Dump(), before);
}

}  // namespace

namespace {

TEST_F(DesktopTest, TheBodyWorkerDoesNotStayOpenWhileTheModelIsFixed)
{
    Open();
    store->FixModel();
    vddesk::OpenBodyWorkerDialog(Object("crank"));
    EXPECT_EQ(vddesk::BodyWorkerDialog::Instance(), nullptr);
    EXPECT_EQ(vddesk::BodyWorkerOpenCount(), 0);
    EXPECT_FALSE(IsModalActive());
    EXPECT_TRUE(shell->IsCommandEnabled(1413));
    store->ReleaseModel();
}

}  // namespace

namespace {

TEST_F(DesktopTest, TheBodyWorkerRefusesAPickOnTheModelAndKeepsAnObjectWhenNotAgreed)
{
    Open();
    vddesk::OpenBodyWorkerDialog(nullptr);
    vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance();
    ASSERT_NE(worker, nullptr);
    auto* base = dynamic_cast<dmsBodyClassic*>(Object("base"));
    auto* crank = dynamic_cast<dmsBodyClassic*>(Object("crank"));
    dmsPassport* anchor = Object("anchor");
    ASSERT_TRUE(base && crank && anchor);
    // The model itself selected: it holds no fixed objects (0, 59).
    worker->bodies()->setCurrentItem(worker->bodies()->topLevelItem(0));
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(anchor));
    EXPECT_NE(OutputText().find("не может иметь закрепленных объектов"), std::string::npos) << OutputText();
    EXPECT_TRUE(base->HoldsFixable(anchor->GetFixable()));
    // Fixed on another body: asked (4, 46); No gives (4, 9) and changes nothing.
    worker->SelectBody(crank);
    boxes.clear();
    Answer(QMessageBox::No, true);
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(anchor));
    Answer(QMessageBox::Ok, true);
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Вы хотите его перезакрепить?"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("перезакреплять нельзя"), std::string::npos) << boxes[1];
    EXPECT_TRUE(base->HoldsFixable(anchor->GetFixable()));
    EXPECT_FALSE(crank->HoldsFixable(anchor->GetFixable()));
    worker->close();
    QApplication::processEvents();
}

}  // namespace

namespace {

class DesktopKeyDefaults : public DesktopFixture {};

// A point typed in the editor and named there takes the default objects of its key parameters: unnamed,
// internal, listed before it. The model text still reads as before plus the point.
TEST_F(DesktopKeyDefaults, ANamedNewObjectTakesTheDefaultsOfItsKeyParameters)
{
    Open();
    vddesk::CreateObjectOfType(typecode::BASE_POINT, -1);
    ASSERT_NE(Desk(), nullptr);
    dmsPassport* p = Desk()->Top()->object;
    const dmsDictionary* d = dmsDictionary::Instance();
    const int declared = d->GetDeclaredParamCount(p->TypeCode(), p->MethodCode());
    ASSERT_GT(p->SlotCount(), declared) << "a point has key parameters";
    Desk()->nameEdit()->setText("P7");
    Desk()->nameEdit()->setModified(true);
    TypeValue("1 [mm]");
    Key(Qt::Key_Tab);
    TypeValue("2 [mm]");
    Key(Qt::Key_Tab);
    TypeValue("3 [mm]");
    Key(Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(Object("P7"), p) << OutputText();
    store->objectList.Renumber();
    int filled = 0;
    for (int i = declared; i < p->SlotCount(); ++i) {
        dmsPassport* value = p->GetParamRaw(i);
        if (!value)
            continue;
        ++filled;
        EXPECT_TRUE(value->IsUnnamed()) << i;
        EXPECT_TRUE(value->IsListed()) << i;
        EXPECT_LT(value->ListOrdinal(), p->ListOrdinal()) << i;
    }
    EXPECT_GT(filled, 0);
    EXPECT_NE(Dump().find("P7"), std::string::npos);
}

}  // namespace

namespace {

// Russian names in the object editor: the cells and the fields show them as they read, a typed one is found,
// and the object takes a Russian name.
TEST_F(DesktopTest, RussianNamesShowAsTheyReadAndTypedOnesAreTaken)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    vddesk::InstallDesktopCommands();
    vdbars::InstallFramePanels(*frame);
    const auto path = dir.path() / "russian.mlr";
    std::ofstream(path) << "set units = SI;\nscalar длина = 0.25 [m];\nscalar ширина = 0.5 [m];\n"
                           "point центр = point(длина, 0 [m], 0 [m]);\n";
    OpenThroughMenu(fromUtf8(path.string()));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr) << OutputText();
    dmsPassport* point = store->FindByName(fromUtf8("центр"));
    ASSERT_NE(point, nullptr) << OutputText();
    OpenExisting(point);
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(Desk()->nameEdit()->text().toStdString(), "центр");
    ASSERT_TRUE(Desk()->SelectParameter(0));
    EXPECT_EQ(Value(), "длина");
    EXPECT_NE(Desk()->cells()->item(0)->text().toStdString().find("длина"), std::string::npos)
        << Desk()->cells()->item(0)->text().toStdString();
    TypeValue("ширина");
    EXPECT_TRUE(Desk()->ApplyParameterText(0)) << OutputText();
    Desk()->nameEdit()->setText(QString::fromUtf8("опора"));
    Desk()->nameEdit()->setModified(true);
    Key(Qt::Key_Return);
    EXPECT_EQ(Desk(), nullptr) << OutputText();
    EXPECT_EQ(store->FindByName(fromUtf8("опора")), point);
    EXPECT_NE(toUtf8(Dump()).find("point опора = point(ширина, 0 [m], 0 [m]);"), std::string::npos) << toUtf8(Dump());
}

}  // namespace

namespace {

// The unit shown beside the value is the parameter's unit in the model's unit system, the one a bare number
// typed there is read in: centimetres in a CGS model, metres in an SI one.
TEST_F(DesktopTest, TheValuesUnitIsShownInTheModelsUnitSystem)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    vddesk::InstallDesktopCommands();
    vdbars::InstallFramePanels(*frame);
    struct Case {
        const char* system;
        const char* unit;
        double x;  // 5 of the unit, in metres
    };
    for (const Case& c : {Case{"CGS", "[cm]", 0.05}, Case{"SI", "[m]", 5.0}}) {
        const auto path = dir.path() / (std::string(c.system) + ".mlr");
        std::ofstream(path) << "set units = " << c.system << ";\npoint p = point(1 [cm], 0 [cm], 0 [cm]);\n";
        OpenThroughMenu(fromUtf8(path.string()));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        dmsPassport* point = Object("p");
        ASSERT_NE(point, nullptr) << OutputText();
        OpenExisting(point);
        ASSERT_NE(Desk(), nullptr);
        ASSERT_TRUE(Desk()->SelectParameter(0));
        EXPECT_EQ(Desk()->unitLabel()->text().toStdString(), c.unit) << c.system;
        TypeValue("5");
        Key(Qt::Key_Return);
        ASSERT_EQ(Desk(), nullptr) << OutputText();
        auto* base = dynamic_cast<BasePoint*>(point);
        ASSERT_NE(base, nullptr);
        EXPECT_NEAR(base->PositionRef().x, c.x, 1e-12) << c.system;
    }
}

}  // namespace
