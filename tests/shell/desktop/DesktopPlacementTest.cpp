// Where the desktop places the objects made while it is open, and what the scene shows of a new object.
#include <gtest/gtest.h>

#include "graphics/ConstructionDrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/MekvoraScene.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsImage.h"
#include "shell/objmenu/BoolObjDialog.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/objmenu/UnitMenu.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "base/VisualSettings.h"
#include "tests/shell/desktop/DesktopFixture.h"
#include "tests/support/TempDir.h"

namespace {

class DesktopPlacement : public DesktopFixture {
protected:
    void OpenText(const std::string& text)
    {
        const auto project = dir.path() / "placed.mlr";
        mekvora::test::writeFile(project, text);
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        objmenu::InstallObjectMenuCommands();
        vdbars::InstallFramePanels(*frame);
        OpenThroughMenu(project.string());
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText() << (boxes.empty() ? "" : boxes.back());
        shell->AddBroadcastListener(&listener);
    }
    int Order(const dmsPassport* o) const
    {
        store->objectList.Renumber();
        return o && o->IsListed() ? o->ListOrdinal() : -1;
    }
    std::string Listed() const
    {
        std::string text;
        for (dmsPassport* x : store->objectList.Objects())
            text += (x->IsUnnamed() ? std::string("~") + std::to_string(x->TypeCode()) : x->GetName()) + " ";
        return text;
    }
};

// Answers the condition dialog of a new logical object with the text.
void AnswerConditionDialog(const char* text, int* limitSeen, bool* desktopEnabled = nullptr)
{
    QTimer::singleShot(0, [text, limitSeen, desktopEnabled] {
        *limitSeen = vddesk::ReferenceOrderLimit();
        if (desktopEnabled && vddesk::Desktop::Instance())
            *desktopEnabled = vddesk::Desktop::Instance()->isEnabled();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<objmenu::BoolObjDialog*>(w); d && d->isVisible()) {
                QTest::keyClicks(d->editor(), QString::fromUtf8(text));
                QTest::mouseClick(d->findChild<QPushButton*>("c300"), Qt::LeftButton);
                if (d->isVisible())
                    QTest::mouseClick(d->findChild<QPushButton*>("c301"), Qt::LeftButton);
                return;
            }
    });
}

constexpr const char* kGroup = "scalar a = 1;\nscalar b = 2;\ngroup g = group( list( a, b ) );\nscalar after = 9;\n";

TEST_F(DesktopPlacement, AnObjectMadeByItsOwnDialogForAListParameterJoinsTheListAndComesBeforeIt)
{
    OpenText(kGroup);
    dmsPassport* g = Object("g");
    ASSERT_NE(g, nullptr);
    const std::string before = Dump();
    vddesk::EditInDesktop(g);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    auto* list = dynamic_cast<dmsList*>(Desk()->Top()->params[0]);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 2);
    ASSERT_LT(Order(list), Order(g));
    // The list met in the parameter is remembered; the new object's dialog may refer to what comes before g.
    ASSERT_EQ(Desk()->Touched(), std::vector<dmsPassport*>{list});
    const int gOrder = Order(g);
    int limitSeen = -2;
    bool enabledInDialog = true;
    AnswerConditionDialog("a > b", &limitSeen, &enabledInDialog);
    vddesk::CreateObjectOfType(typecode::BOOL_OBJ, 6);
    EXPECT_EQ(limitSeen, gOrder);
    EXPECT_FALSE(enabledInDialog);  // no input while the dialog is open
    ASSERT_NE(Desk(), nullptr);
    EXPECT_TRUE(Desk()->isEnabled());
    ASSERT_EQ(Desk()->Top()->object, g);
    // The logical object is the list's third element and is defined before the list (and before g).
    ASSERT_EQ(Desk()->Top()->params[0], list);
    ASSERT_EQ(list->Size(), 3) << Dump();
    dmsPassport* logical = list->GetParamRaw(2);
    ASSERT_NE(logical, nullptr);
    EXPECT_EQ(logical->TypeCode(), typecode::BOOL_OBJ);
    EXPECT_EQ(list->GetParamRaw(0), Object("a"));
    EXPECT_TRUE(logical->IsListed());
    EXPECT_LT(Order(logical), Order(list));
    ASSERT_NE(logical->GetParamRaw(0), nullptr);
    EXPECT_LT(Order(logical->GetParamRaw(0)), Order(logical));  // its condition text before it
    EXPECT_NE(Dump().find("group g = group(list(a, b, logical(\"a > b\""), std::string::npos) << Dump();
    // Cancel: the list has its two elements again and the logical object is gone.
    const std::size_t count = store->objectList.Size();
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(list->Size(), 2);
    EXPECT_GE(listener.Count(6050, logical), 1);  // announced before it went
    EXPECT_LT(store->objectList.Size(), count);
    EXPECT_EQ(Dump(), before);
}

TEST_F(DesktopPlacement, AnObjectMadeByItsOwnDialogForAListParameterStaysInTheListWhenFinished)
{
    OpenText(kGroup);
    dmsPassport* g = Object("g");
    ASSERT_NE(g, nullptr);
    vddesk::EditInDesktop(g);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    int limitSeen = -2;
    AnswerConditionDialog("a < b", &limitSeen);
    vddesk::CreateObjectOfType(typecode::BOOL_OBJ, 6);
    ASSERT_NE(Desk(), nullptr);
    Key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Desk(), nullptr);
    const std::string after = Dump();
    EXPECT_NE(after.find("group g = group(list(a, b, logical(\"a < b\""), std::string::npos) << after;
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
}

TEST_F(DesktopPlacement, ANewObjectCreatedForAListParameterIsAppendedToTheListAndDefinedBeforeIt)
{
    OpenText("point p0 = point(0 [m], 0 [m], 0 [m]);\ngroup g = group( list( p0 ) );\nscalar after = 9;\n");
    dmsPassport* g = Object("g");
    ASSERT_NE(g, nullptr);
    vddesk::EditInDesktop(g);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    auto* list = dynamic_cast<dmsList*>(Desk()->Top()->params[0]);
    ASSERT_NE(list, nullptr);
    // A new point: the list is opened first, the point on top of it.
    vddesk::CreateObjectOfType(typecode::BASE_POINT, -1);
    ASSERT_EQ(Desk()->Stack().size(), 3u);
    EXPECT_EQ(Desk()->Stack()[1]->object, list);
    ASSERT_TRUE(Desk()->Top()->isNew);
    Desk()->nameEdit()->setText("p1");
    Desk()->nameEdit()->setModified(true);
    for (const char* v : {"1 [m]", "2 [m]", "3 [m]"}) {
        TypeValue(v);
        Key(Qt::Key_Tab);
    }
    Key(Qt::Key_Return);
    ASSERT_NE(Desk(), nullptr) << OutputText();
    ASSERT_EQ(Desk()->Top()->object, list);
    dmsPassport* p1 = Object("p1");
    ASSERT_NE(p1, nullptr);
    ASSERT_EQ(list->Size(), 2);
    EXPECT_EQ(list->GetParamRaw(1), p1);
    EXPECT_LT(Order(p1), Order(list));
    Key(Qt::Key_Return);
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(Desk()->Top()->object, g);
    Key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Desk(), nullptr) << OutputText();
    const std::string text = Dump();
    const std::size_t point = text.find("point p1 = ");
    const std::size_t group = text.find("group g = group(list(p0, p1))");
    ASSERT_NE(point, std::string::npos) << text;
    ASSERT_NE(group, std::string::npos) << text;
    EXPECT_LT(point, group);
}

TEST_F(DesktopPlacement, ANewPointIsDrawnInTheSceneAndACancelledOneLeavesNothingThere)
{
    Open();
    auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    ASSERT_NE(workbench, nullptr);
    osg::Group* points = workbench->scene().group(Mekvora::Graphics::MekvoraScene::Model, 0);
    ASSERT_NE(points, nullptr);
    const unsigned drawnBefore = points->getNumChildren();
    auto type = [this](const char* name, std::initializer_list<const char*> values) {
        vddesk::CreateObjectOfType(typecode::BASE_POINT, -1);
        ASSERT_NE(Desk(), nullptr);
        Desk()->nameEdit()->setText(name);
        Desk()->nameEdit()->setModified(true);
        for (const char* v : values) {
            TypeValue(v);
            Key(Qt::Key_Tab);
        }
    };
    type("P1", {"1 [m]", "2 [m]", "3 [m]"});
    Key(Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(Desk(), nullptr) << OutputText();
    dmsPassport* p = Object("P1");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->AsImage(), nullptr);
    auto* drawing = dynamic_cast<Mekvora::Graphics::PointDrawObject*>(p->AsImage()->DrawObject());
    ASSERT_NE(drawing, nullptr);
    EXPECT_TRUE(drawing->attached);
    ASSERT_NE(drawing->dot, nullptr);
    EXPECT_TRUE(points->containsNode(drawing->dot.get()));
    EXPECT_EQ(points->getNumChildren(), drawnBefore + 1);
    const auto* vertices = static_cast<const osg::Vec3Array*>(drawing->dot->getVertexArray());
    ASSERT_NE(vertices, nullptr);
    ASSERT_GE(vertices->size(), 1u);
    EXPECT_EQ((*vertices)[0], osg::Vec3(1, 2, 3));
    // A new point tried in the model and then cancelled leaves no drawing behind.
    type("P2", {"4 [m]", "5 [m]", "6 [m]"});
    Desk()->CancelCommand();
    QApplication::processEvents();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Object("P2"), nullptr);
    EXPECT_EQ(points->getNumChildren(), drawnBefore + 1);
    EXPECT_TRUE(points->containsNode(drawing->dot.get()));
}

}  // namespace
namespace {

TEST_F(DesktopPlacement, ANewObjectIsTriedInTheObjectItIsMadeForAndThatObjectIsPutBack)
{
    OpenText("set modelName = \"sensors\";\nsensor s0 = 10 [N];\nsensor d = max(s0);\n");
    dmsPassport* d = Object("d");
    ASSERT_NE(d, nullptr);
    dmsPassport* s0 = Object("s0");
    const std::string before = Dump();
    vddesk::EditInDesktop(d);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    {
        // A sensor read from another one, chosen among the sensor's classes.
        ClassChoice choice(typecode::SENSOR, "max");
        ASSERT_TRUE(Desk()->CreateForParameter());
    }
    ASSERT_EQ(Desk()->Stack().size(), 2u);
    dmsPassport* made = Desk()->Top()->object;
    ASSERT_TRUE(Desk()->Top()->isNew);
    // A new sensor that reads d is sound by itself; put into d it would close a cycle: the trial in d says so
    // at once, the typed value stays, and d keeps its own value.
    TypeValue("d");
    EXPECT_TRUE(Desk()->ApplyParameterText(0)) << lastMessageText(true);
    EXPECT_NE(OutputText().find("обнаружена циклическая зависимость"), std::string::npos) << OutputText();
    EXPECT_EQ(Desk()->Top()->object, made);
    EXPECT_EQ(Desk()->Top()->params[0], d);
    EXPECT_EQ(d->GetParamRaw(0), s0);
    // A sound new sensor meets no refusal below.
    const std::size_t shown = OutputText().size();
    TypeValue("s0");
    EXPECT_TRUE(Desk()->ApplyParameterText(0));
    EXPECT_EQ(OutputText().size(), shown) << OutputText();
    EXPECT_EQ(d->GetParamRaw(0), s0);
    while (Desk() && Desk()->Top())
        Desk()->CancelCommand();
    EXPECT_EQ(Dump(), before);
}

}  // namespace
namespace {

TEST_F(DesktopPlacement, TheWindowFitsItsWidthToTheCellsWithinItsLimits)
{
    Open();
    dmsPassport* holder = Object("holder");
    ASSERT_NE(holder, nullptr);
    vddesk::EditInDesktop(holder);
    ASSERT_NE(Desk(), nullptr);
    const int cells = Desk()->cells()->count();
    ASSERT_GE(cells, 10);
    const int cell = Desk()->cells()->gridSize().width();
    const int first = Desk()->minimumWidth();
    // The offscreen screen is narrower than the desktop: there it may not grow. On a screen 1920 wide the
    // window widens until every cell shows.
    EXPECT_EQ(Desk()->width(), first);
    EXPECT_EQ(Desk()->stackList()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    Desk()->setMaximumWidth(1920);
    Desk()->FitLists();
    QApplication::processEvents();
    EXPECT_EQ(Desk()->cells()->viewport()->width(), cells * cell);
    EXPECT_GT(Desk()->width(), first);
    // Wider than the screen from where it stood: it moves to the screen's left edge, at the same height.
    const QRect screen = Desk()->screen()->geometry();
    ASSERT_GT(Desk()->frameGeometry().width(), screen.width());
    EXPECT_EQ(Desk()->frameGeometry().left(), screen.left());
    // An object of fewer cells inside it: the window narrows again, not below its first width.
    int inner = -1;
    for (int i = 0; i < Desk()->Top()->SlotCount() && inner < 0; ++i) {
        dmsPassport* v = Desk()->Top()->params[i];
        if (v && !v->IsUnnamed() && !v->IsVerified() &&
            dmsDictionary::Instance()->GetParamCount(v->TypeCode(), v->MethodCode()) < 6)
            inner = i;
    }
    ASSERT_GE(inner, 0);
    Desk()->SelectParameter(inner);
    ASSERT_TRUE(Desk()->EditParameterObject());
    QApplication::processEvents();
    EXPECT_EQ(Desk()->width(), first);
    EXPECT_EQ(Desk()->stackList()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

// Opened again where it was left near the screen's right edge, the desktop would stand partly off the screen
// (its buttons out of reach): it opens at the screen's left edge instead, at the height it was left at.
TEST_F(DesktopPlacement, OpenedWhereItWouldPassTheScreensRightEdgeItGoesToTheLeftEdge)
{
    Open();
    // Slim buttons make the window narrower than the offscreen screen, as it is on a screen 1366 wide. The mass
    // node's five cells fill the window as built: it is not resized to them (which would bring it back itself).
    qApp->setStyleSheet(QStringLiteral("QPushButton { padding: 1px; min-width: 0px; }"));
    struct StyleBack {
        ~StyleBack() { qApp->setStyleSheet(QString()); }
    } back;
    vddesk::EditInDesktop(Object("crankMass"));
    ASSERT_NE(Desk(), nullptr);
    const QRect screen = Desk()->screen()->geometry();
    ASSERT_LT(Desk()->frameGeometry().width(), screen.width());
    const QPoint left(screen.right() - Desk()->frameGeometry().width() / 2, screen.top() + 40);
    Desk()->move(left);
    ASSERT_GT(Desk()->frameGeometry().right(), screen.right());
    Desk()->CancelCommand();
    ASSERT_EQ(Desk(), nullptr);
    vddesk::EditInDesktop(Object("crankMass"));
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(Desk()->frameGeometry().left(), screen.left());
    EXPECT_EQ(Desk()->y(), left.y());
    EXPECT_LE(Desk()->frameGeometry().right(), screen.right());
}

TEST_F(DesktopPlacement, TheSizeAndPositionCommandsRunTheirDialogWithinTheLimits)
{
    Open();
    vddesk::EditInDesktop(Object("crankCentre"));
    ASSERT_NE(Desk(), nullptr);
    Desk()->setMaximumWidth(1920);
    const int first = Desk()->width();
    const int height = Desk()->height();
    auto answer = [](QString width, QString height, QString* shownWidth = nullptr, QString* shownHeight = nullptr) {
        vdwin::setModalHook([=](QDialog& dialog) {
            auto& size = static_cast<objmenu::CustomWindowSizeDialog&>(dialog);
            if (shownWidth)
                *shownWidth = size.widthField()->text();
            if (shownHeight)
                *shownHeight = size.heightField()->text();
            size.widthField()->setText(width);
            size.heightField()->setText(height);
            size.accept();
            return int(QDialog::Accepted);
        });
    };
    // The size dialog shows the client size; wider is taken, the height stays.
    QString shownWidth, shownHeight;
    answer(QString::number(first + 150), QString::number(height + 90), &shownWidth, &shownHeight);
    EXPECT_TRUE(Desk()->SystemCommand(777));
    EXPECT_EQ(shownWidth.toInt(), first);
    EXPECT_EQ(shownHeight.toInt(), height);
    EXPECT_EQ(Desk()->width(), first + 150);
    EXPECT_EQ(Desk()->height(), height);
    // Narrower than at first is refused.
    answer(QString::number(first - 300), QString::number(height));
    EXPECT_TRUE(Desk()->SystemCommand(777));
    EXPECT_EQ(Desk()->width(), first);
    // The position dialog works in the frame's coordinates.
    QWidget* main = vd::window::frameWidget();
    ASSERT_NE(main, nullptr);
    const QPoint at = main->mapFromGlobal(Desk()->pos());
    answer("40", "60", &shownWidth, &shownHeight);
    EXPECT_TRUE(Desk()->SystemCommand(888));
    EXPECT_EQ(QPoint(shownWidth.toInt(), shownHeight.toInt()), at);
    EXPECT_EQ(Desk()->pos(), main->mapToGlobal(QPoint(40, 60)));
    vdwin::setModalHook(nullptr);
    // Other system commands are not the desktop's.
    EXPECT_FALSE(Desk()->SystemCommand(61536));
    // Closing the desktop lets the model text editor be opened again.
    shell->DisableCommand(1304);
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_TRUE(shell->IsCommandEnabled(1304));
}

int g_mmItem = 0;
int ChooseMm(QWidget*, QPoint) { return g_mmItem; }

// "[" typed in the value field opens the unit menu by itself: one submenu per quantity, named in Russian, each
// with the symbols of its units.
TEST_F(DesktopPlacement, ABracketTypedInTheValueFieldOpensTheUnitMenuWithNamedQuantities)
{
    Open();
    vddesk::EditInDesktop(Object("crankCentre"));
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    Desk()->valueEdit()->setText("250");
    Desk()->valueEdit()->setCursorPosition(3);
    QStringList titles;
    QStringList lengths;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        opened = menu != nullptr;
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->menu()) {
                titles << action->text();
                if (titles.size() == 1)
                    for (QAction* unit : action->menu()->actions())
                        lengths << unit->text();
            }
        menu->close();
    });
    Key(Qt::Key_BracketLeft);
    QApplication::processEvents();
    ASSERT_TRUE(opened);
    ASSERT_EQ(titles.size(), 19);
    EXPECT_EQ(titles[0], QStringLiteral("Длина"));
    EXPECT_EQ(titles[1], QStringLiteral("Масса"));
    EXPECT_EQ(titles[13], QStringLiteral("Ёмкость"));
    EXPECT_EQ(titles[18], QStringLiteral("Индуктивность"));
    for (const QString& title : titles) {
        EXPECT_FALSE(title.trimmed().isEmpty());
        EXPECT_FALSE(title.contains(QChar(0xFFFD))) << title.toStdString();
    }
    EXPECT_TRUE(lengths.contains(QStringLiteral("mm"))) << lengths.join(' ').toStdString();
}

TEST_F(DesktopPlacement, F3InTheValueFieldOpensTheUnitMenuAndPutsTheChosenUnitIn)
{
    Open();
    for (const auto& group : objmenu::UnitMenuGroups())
        for (const auto& item : group.items)
            if (item.symbol == "mm")
                g_mmItem = item.id;
    ASSERT_GT(g_mmItem, 0);
    objmenu::SetUnitMenuChooser(&ChooseMm);
    vddesk::EditInDesktop(Object("crankCentre"));
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    Desk()->valueEdit()->setText("250");
    Desk()->valueEdit()->setCursorPosition(3);
    Key(Qt::Key_F3);
    objmenu::SetUnitMenuChooser(nullptr);
    EXPECT_EQ(Value(), "250[mm]");
    // Applied, the value is read in that unit.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Desk()->CurrentParameter(), 1) << lastMessageText(true);
    Desk()->SelectParameter(0);
    EXPECT_NE(Value().find("250"), std::string::npos) << Value();
    EXPECT_NE(Value().find("mm"), std::string::npos) << Value();
}

}  // namespace
namespace {

TEST_F(DesktopPlacement, HelpAtAPointNamesTheControlThere)
{
    Open();
    vddesk::EditInDesktop(Object("crankCentre"));
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(vddesk::CurrentNameTable(), Root()->GetNameTable());
    QWidget* finish = Desk()->button(416);
    auto centre = [](QWidget* w) { return w->mapToGlobal(w->rect().center()); };
    struct Case {
        QPoint at;
        QWidget* helpItem;
        std::vector<int> ids;  // what the callback gets; empty: not called
    };
    const Case cases[] = {
        {centre(finish), finish, {416}},
        {centre(finish), nullptr, {416}},
        {centre(Desk()->valueEdit()), nullptr, {313}},
        {centre(Desk()->cells()), nullptr, {312}},                     // the list, not its viewport
        {centre(Desk()->cells()), Desk()->cells()->viewport(), {-1}},  // the item itself has no id
        {Desk()->mapToGlobal(QPoint(1, 1)), nullptr, {-1}},            // inside, over no control
        {Desk()->mapToGlobal(QPoint(-5, 10)), nullptr, {}},            // outside: nothing
    };
    for (const Case& c : cases) {
        std::vector<int> ids;
        vddesk::HelpControlAtPoint(Desk(), c.at, c.helpItem, [&ids](int id) { ids.push_back(id); });
        EXPECT_EQ(ids, c.ids) << c.at.x() << "," << c.at.y();
    }
}

}  // namespace
namespace {

TEST_F(DesktopPlacement, AnObjectWithADialogOfItsOwnIsEditedThereFromACell)
{
    OpenText("scalar a = 1;\nscalar b = 2;\ngroup g = group( list( a, logical(\"a > b\") ) );\n");
    dmsPassport* g = Object("g");
    ASSERT_NE(g, nullptr) << OutputText();
    vddesk::EditInDesktop(g);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    ASSERT_TRUE(Desk()->EditParameterObject());  // the list
    ASSERT_EQ(Desk()->Stack().size(), 2u);
    Desk()->SelectParameter(1);
    dmsPassport* c = Desk()->Top()->params[1];
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->TypeCode(), typecode::BOOL_OBJ);
    const std::size_t listed = store->objectList.Size();
    int limitSeen = -2;
    bool enabledInDialog = true;
    QTimer::singleShot(0, [&] {
        limitSeen = vddesk::ReferenceOrderLimit();
        enabledInDialog = Desk()->isEnabled();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<objmenu::BoolObjDialog*>(w); d && d->isVisible()) {
                d->editor()->selectAll();
                QTest::keyClick(d->editor(), Qt::Key_Delete);
                QTest::keyClicks(d->editor(), QString::fromUtf8("a < b"));
                QTest::mouseClick(d->findChild<QPushButton*>("c300"), Qt::LeftButton);
                if (d->isVisible())
                    QTest::mouseClick(d->findChild<QPushButton*>("c301"), Qt::LeftButton);
                return;
            }
    });
    const int cOrder = Order(c);
    EXPECT_TRUE(Desk()->EditParameterObject());
    // No entry of its own: its dialog edited it, bounded by its own place, with the desktop waiting.
    EXPECT_EQ(Desk()->Stack().size(), 2u);
    EXPECT_EQ(limitSeen, cOrder);
    EXPECT_FALSE(enabledInDialog);
    EXPECT_TRUE(Desk()->isEnabled());
    auto* condition = dynamic_cast<dmsString*>(c->GetParamRaw(0));
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->Text(), "a < b");
    // Its announcement was not taken for a pick (nor refused as one): the list still holds a and c only.
    EXPECT_EQ(OutputText().find("введенный позже"), std::string::npos) << OutputText();
    ASSERT_EQ(Desk()->Top()->SlotCount(), 2);
    EXPECT_EQ(Desk()->Top()->params[1], c);
    EXPECT_EQ(Desk()->CurrentParameter(), 1);
    EXPECT_GE(store->objectList.Size(), listed);
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_NE(Dump().find("group g = group(list(a, logical(\"a < b\""), std::string::npos) << Dump();
}

}  // namespace
namespace {

TEST_F(DesktopPlacement, ANewObjectListMadeForAParameterHoldingOneTakesItsElementType)
{
    OpenText("sensor s1 = 1 [N];\nsensor s2 = 2 [N];\nsensor total = SumList(list(s1, s2), 1, 2);\n");
    dmsPassport* total = Object("total");
    ASSERT_NE(total, nullptr) << OutputText();
    vddesk::EditInDesktop(total);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    auto* held = dynamic_cast<dmsObjList*>(Desk()->Top()->params[0]);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetTargetType(), typecode::SENSOR);
    Desk()->NewObjectOfType(typecode::OBJ_LIST, methodcode::DEFINE);
    ASSERT_EQ(Desk()->Stack().size(), 2u);
    auto* made = dynamic_cast<dmsObjList*>(Desk()->Top()->object);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(Desk()->Top()->isNew);
    EXPECT_EQ(made->GetTargetType(), typecode::SENSOR);
}

}  // namespace
namespace {

TEST_F(DesktopPlacement, AnObjectPickedForAListParameterIsAppendedToTheList)
{
    OpenText("scalar a = 1;\nscalar b = 2;\nscalar c = 3;\ngroup g = group( list( a, b ) );\nscalar after = 9;\n");
    dmsPassport* g = Object("g");
    ASSERT_NE(g, nullptr) << OutputText();
    const std::string before = Dump();
    vddesk::EditInDesktop(g);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    auto* list = dynamic_cast<dmsList*>(Desk()->Top()->params[0]);
    ASSERT_NE(list, nullptr);
    // The windows are told to offer what comes before the list.
    int limit = -2;
    for (const auto& [m, w, l] : listener.messages)
        if (m == 6039)
            limit = static_cast<int>(l);
    EXPECT_EQ(limit, Order(list));
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("c")));
    ASSERT_EQ(list->Size(), 3);
    EXPECT_EQ(list->GetParamRaw(2), Object("c"));
    EXPECT_EQ(Desk()->CurrentParameter(), 0);
    EXPECT_EQ(Desk()->Top()->params[0], list);
    // An object defined after g is refused; the list stays as it is.
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("after")));
    EXPECT_NE(OutputText().find("введенный позже"), std::string::npos) << OutputText();
    EXPECT_EQ(list->Size(), 3);
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Dump(), before);
}

}  // namespace

namespace {

// Enter over an object of the reference book opens it in the object editor, as the object menu's edit command
// does.
TEST_F(DesktopPlacement, EnterInTheReferenceBookOpensTheObjectInTheEditor)
{
    OpenText("set units = SI;\npoint P = point(1 [m], 2 [m], 3 [m]);\nscalar s = 4 [m];\n");
    VisualSettings& settings = VisualSettings::instance();
    const bool shown = settings.refbook_show, docked = settings.refbook_docked;
    settings.refbook_show = true;
    settings.refbook_docked = true;
    vdtree::ReferenceBook::instance().Attach(frame, frame->findChild<QMdiArea*>(QStringLiteral("MDIClient")));
    vdtree::ReferenceBook::instance().Open();
    vdtree::Selector* selector = vdtree::ReferenceBook::instance().selector();
    ASSERT_NE(selector, nullptr);
    vdtree::ReferenceTree* tree = selector->tree();
    const auto enterOn = [tree](dmsPassport* object) {
        QTreeWidgetItem* item = tree->LocateObjectItem(object);
        if (!item)
            return false;
        tree->setCurrentItem(item);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Return);
        vdShell_0E::Instance()->PumpMessages(false);
        QApplication::processEvents();
        return true;
    };
    ASSERT_TRUE(enterOn(Object("P")));
    ASSERT_NE(Desk(), nullptr) << OutputText();
    ASSERT_NE(Desk()->Top(), nullptr);
    EXPECT_EQ(Desk()->Top()->object, Object("P"));
    EXPECT_EQ(OutputText().find("ещё не доступен"), std::string::npos);
    Desk()->CancelCommand();
    vdtree::ReferenceBook::instance().Close();
    vdtree::ReferenceBook::instance().Detach();
    settings.refbook_show = shown;
    settings.refbook_docked = docked;
}

}  // namespace
