// The density dialog of imported bodies and structures, and the frame's and object menu's commands that open the
// settings, unit, filter, mass-inertia and density dialogs.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include <tuple>

#include "PrePostUI/dlgs/project/DensityDialog.h"
#include "PrePostUI/dlgs/project/ProjectDialogs.h"
#include "analysis/commands/CommandDeletion.h"
#include "geometry/cad/RGKXMLElements.h"
#include "geometry/cad/RGKXMLFile.h"
#include "model/core/dmsNameTable.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/MassDialogCommands.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class Listener : public BroadcastListener {
public:
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam) override
    {
        seen.emplace_back(message, lParam);
    }
    std::vector<std::pair<unsigned, std::intptr_t>> seen;
};

class DensityTest : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        manager.MakeCurrent();
        frame.AddBroadcastListener(&listener);
        MessageLog::instance().setEntryObserver(
            [this](const LogMessage& entry) { logged.push_back(toUtf8(entry.text)); });
        vdwin::setModalHook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                opened << box->text();
            else
                opened << d.objectName();
            return 0;
        });
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RGK_XMLDensityDialog*>(w))
                delete w;
        vdwin::setModalHook(nullptr);
        MessageLog::instance().setEntryObserver(nullptr);
        frame.RemoveBroadcastListener(&listener);
        flushMessages();
        CommandTest::TearDown();
    }
    dmsRGK_XML_Solid* Solid(dmsPassport* owner, const std::string& name, std::optional<double> density)
    {
        auto* solid = new dmsRGK_XML_Solid(RGK::Topols::Body{});
        solid->m_density = density;
        owner->AddChild(solid, true, true);
        EXPECT_EQ(dmsNameTable::Register(owner->EnsureNameTable(), name, solid, true), 0);
        store->objectList.Append(solid);
        return solid;
    }
    dmsRGK_XML_File* Structure(const std::string& name)
    {
        auto* structure = new dmsRGK_XML_File();
        root->AddChild(structure, true, true);
        EXPECT_EQ(dmsNameTable::Register(root->EnsureNameTable(), name, structure, true), 0);
        store->objectList.Append(structure);
        return structure;
    }
    void Select(const char* system)
    {
        for (const auto& s : unitSystemList())
            if (s->name() == system)
                setCurrentUnitSystem(*s);
    }
    bool LoggedCode(const std::string& start) const
    {
        for (const std::string& text : logged)
            if (text.rfind(start, 0) == 0)
                return true;
        return false;
    }

    vdShell_0E frame;
    vdManager_5s manager;
    Listener listener;
    std::vector<std::string> logged;
    QStringList opened;
};

TEST_F(DensityTest, ABodyTakesTheValueInSIAndTheChangeIsCommitted)
{
    Select("CGS");
    dmsRGK_XML_Solid* body = Solid(root, "part", 7850.0);
    RGK_XMLDensityDialog dialog(body);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Установка плотности"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("object_name_label"))->text(), QStringLiteral("Тело: part"));
    EXPECT_EQ(dialog.unitField()->text(), QStringLiteral("[g/cm3]"));
    // The stored SI value shown in the field's unit, with its digits.
    EXPECT_DOUBLE_EQ(dialog.densityField()->value(), 7.85);
    dialog.densityField()->setValue(7.8);
    dialog.accept();
    ASSERT_TRUE(body->m_density.has_value());
    EXPECT_NEAR(*body->m_density, 7800, 1e-9);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(manager.IsModified());
    EXPECT_NE(std::find(listener.seen.begin(), listener.seen.end(),
                        std::make_pair(6038u, reinterpret_cast<std::intptr_t>(body))),
              listener.seen.end());
    // The same unit without brackets; an untouched value is kept exactly.
    RGK_XMLDensityDialog again(body);
    again.unitField()->setText(QStringLiteral("g/cm3"));
    again.accept();
    EXPECT_NEAR(*body->m_density, 7800, 1e-9);
    Select("SI");
}

TEST_F(DensityTest, UnitsThatAreNoDensityAreRefused)
{
    dmsRGK_XML_Solid* body = Solid(root, "part", 2000.0);
    dmsRGK_XML_File* structure = Structure("st");
    dmsRGK_XML_Solid* inner = Solid(structure, "a", 1000.0);
    struct Case {
        dmsPassport* object;
        const char* unit;
        const char* expected;
    };
    for (const Case c :
         {Case{body, "[kg/m2]",
               "E: Указанные единицы измерения не являются единицами измерения "
               "плотности при задании плотности для объекта RGK_XML < part >"},
          Case{structure, "[kg/m2]",
               "E: Указанные единицы измерения не являются единицами измерения "
               "плотности при задании плотности для объекта RGK_XML < "
               "structure_RGK_XML >"},
          Case{body, "[]", "E: Некорректные единицы измерения"}, Case{body, "", "E: Некорректные единицы измерения"},
          Case{body, "[zz/m3]", "E: Некорректные единицы измерения"}}) {
        logged.clear();
        RGK_XMLDensityDialog dialog(c.object);
        dialog.show();
        dialog.densityField()->setValue(5);
        dialog.unitField()->setText(QString::fromUtf8(c.unit));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << c.unit;
        EXPECT_TRUE(LoggedCode(c.expected)) << c.unit << " " << (logged.empty() ? "" : logged.back());
        EXPECT_EQ(*body->m_density, 2000.0);
        EXPECT_EQ(*inner->m_density, 1000.0);
    }
    EXPECT_FALSE(manager.IsModified());
}

TEST_F(DensityTest, AStructureShowsItsCommonDensityOrADashThatIsLeftAlone)
{
    dmsRGK_XML_File* same = Structure("same");
    Solid(same, "a", 1500.0);
    Solid(same, "b", 1500.0);
    {
        RGK_XMLDensityDialog dialog(same);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("object_name_label"))->text(),
                  QStringLiteral("Структура: same"));
        EXPECT_FALSE(dialog.isMixed());
        EXPECT_DOUBLE_EQ(dialog.densityField()->value(), 1500);
    }
    dmsRGK_XML_File* mixed = Structure("mixed");
    dmsRGK_XML_Solid* a = Solid(mixed, "a", 1500.0);
    dmsRGK_XML_Solid* b = Solid(mixed, "b", 2500.0);
    {
        RGK_XMLDensityDialog dialog(mixed);
        EXPECT_TRUE(dialog.isMixed());
        EXPECT_EQ(dialog.densityField()->text(), QStringLiteral("—"));
        // "Да" on the untouched dash: every body keeps its own density.
        dialog.accept();
        EXPECT_EQ(*a->m_density, 1500.0);
        EXPECT_EQ(*b->m_density, 2500.0);
    }
    {
        RGK_XMLDensityDialog dialog(mixed);
        dialog.densityField()->setValue(3000);
        dialog.accept();
        EXPECT_EQ(*a->m_density, 3000.0);
        EXPECT_EQ(*b->m_density, 3000.0);
    }
    // The first body without a density is passed over; a later one without makes it mixed.
    dmsRGK_XML_File* firstUnset = Structure("first_unset");
    Solid(firstUnset, "a", std::nullopt);
    Solid(firstUnset, "b", 1200.0);
    EXPECT_DOUBLE_EQ(RGK_XMLDensityDialog(firstUnset).densityField()->value(), 1200);
    EXPECT_FALSE(RGK_XMLDensityDialog(firstUnset).isMixed());
    dmsRGK_XML_File* lastUnset = Structure("last_unset");
    Solid(lastUnset, "a", 1200.0);
    Solid(lastUnset, "b", std::nullopt);
    EXPECT_TRUE(RGK_XMLDensityDialog(lastUnset).isMixed());
    // An object of another kind.
    RGK_XMLDensityDialog other(root);
    EXPECT_EQ(other.findChild<QLabel*>(QStringLiteral("object_name_label"))->text(), QStringLiteral("Объект: ..."));
    EXPECT_EQ(other.densityField()->value(), 0);
}

// "OK" without typing leaves the stored density as it is, whatever the unit it is shown in: the field holds six
// decimals of the value in that unit and at most 1000000 (before the mend 7850.123456789 [kg/m3] became 7850.123457
// in SI and 7850.123 in CGS, and 2500000 became 1000000). A typed value is still taken in the field's unit: 0.5
// [lb/in3] = 0.5 * 0.45359237 / 0.0254^3 = 13839.952 [kg/m3] by hand.
TEST_F(DensityTest, AValueLeftAsShownKeepsTheStoredDensity)
{
    int made = 0;
    for (const char* system : {"SI", "CGS", "US", "MKGFS"})
        for (const double stored : {7850.123456789, 2.5e6}) {
            SCOPED_TRACE(std::string(system) + " " + std::to_string(stored));
            Select(system);
            ++made;
            dmsRGK_XML_Solid* body = Solid(root, "part_" + std::to_string(made), stored);
            dmsRGK_XML_File* structure = Structure("st_" + std::to_string(made));
            // A body without a density first: it takes the common one shown.
            dmsRGK_XML_Solid* unset = Solid(structure, "unset", std::nullopt);
            dmsRGK_XML_Solid* a = Solid(structure, "a", stored);
            dmsRGK_XML_Solid* b = Solid(structure, "b", stored);
            for (dmsPassport* object : {static_cast<dmsPassport*>(body), static_cast<dmsPassport*>(structure)}) {
                RGK_XMLDensityDialog dialog(object);
                dialog.show();
                // The field entered and left without typing.
                emit dialog.densityField()->editingFinished();
                dialog.accept();
                EXPECT_EQ(dialog.result(), QDialog::Accepted);
                EXPECT_FALSE(dialog.isVisible());
            }
            for (dmsRGK_XML_Solid* solid : {body, unset, a, b}) {
                ASSERT_TRUE(solid->m_density.has_value());
                EXPECT_EQ(*solid->m_density, stored);
            }
        }
    Select("US");
    dmsRGK_XML_Solid* body = Solid(root, "typed", 7850.0);
    RGK_XMLDensityDialog dialog(body);
    EXPECT_EQ(dialog.unitField()->text(), QStringLiteral("[lb/in3]"));
    dialog.densityField()->setValue(0.5);
    dialog.accept();
    EXPECT_NEAR(*body->m_density, 13839.952, 1e-3);
    Select("SI");
}

// In a system whose mass unit is composed ("kgf s2 / m") the field offers a density unit that reads back (before the
// mend it offered "[kgf s2 / m/m3]", which the dialog itself refused with (4,133), so no density could be set
// without retyping the unit): 800 [kgf s2/m4] = 800 * 9.80665 = 7845.32 [kg/m3] by hand.
TEST_F(DensityTest, TheOfferedUnitOfAComposedSystemIsTaken)
{
    Select("MKGFS");
    dmsRGK_XML_Solid* body = Solid(root, "part", 7850.0);
    RGK_XMLDensityDialog dialog(body);
    dialog.show();
    EXPECT_EQ(dialog.unitField()->text(), QStringLiteral("[kgf s2/m4]"));
    EXPECT_NEAR(dialog.densityField()->value(), 7850.0 / 9.80665, 1e-6);
    dialog.densityField()->setValue(800);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(LoggedCode("E: Некорректные единицы измерения")) << (logged.empty() ? "" : logged.back());
    EXPECT_NEAR(*body->m_density, 7845.32, 1e-9);
    Select("SI");
}

// A body or structure deleted, or the project closed, under the open dialog: the dialog closes rejected and its
// "OK" writes nothing (before the mend it stayed open over the freed object and "OK" wrote into it).
TEST_F(DensityTest, ADeletedObjectOrAClosingProjectClosesTheDialog)
{
    for (const int how : {0, 1, 2}) {
        SCOPED_TRACE(how);
        dmsRGK_XML_Solid* body = Solid(root, "part" + std::to_string(how), 2000.0);
        dmsRGK_XML_File* structure = Structure("st" + std::to_string(how));
        dmsRGK_XML_Solid* inner = Solid(structure, "a", 1000.0);
        dmsPassport* edited = how == 1 ? static_cast<dmsPassport*>(structure) : body;
        QPointer<RGK_XMLDensityDialog> dialog = openDensityDialog(edited);
        ASSERT_FALSE(dialog.isNull());
        ASSERT_TRUE(dialog->isVisible());
        dialog->densityField()->setValue(3000);
        if (how == 2)
            frame.Broadcast(6025, 0, 0);
        else
            ASSERT_TRUE(DeleteCommand(edited, false, true));
        ASSERT_FALSE(dialog.isNull());
        ASSERT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        dialog->accept();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        if (how != 0)
            EXPECT_EQ(*body->m_density, 2000.0);
        if (how != 1)
            EXPECT_EQ(*inner->m_density, 1000.0);
        delete dialog.data();
    }
}

// A solid of a structure goes with the structure: its dialog closes then too, and its OK changes nothing.
TEST_F(DensityTest, TheDialogOfASolidClosesWhenItsStructureIsDeleted)
{
    dmsRGK_XML_File* structure = Structure("st");
    dmsRGK_XML_Solid* inner = Solid(structure, "a", 1000.0);
    QPointer<RGK_XMLDensityDialog> dialog = openDensityDialog(inner);
    ASSERT_FALSE(dialog.isNull());
    ASSERT_TRUE(dialog->isVisible());
    dialog->densityField()->setValue(3000);
    ASSERT_TRUE(DeleteCommand(structure, false, true));
    EXPECT_EQ(store->FindByName("st"), nullptr);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    dialog->accept();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    delete dialog.data();
}

TEST_F(DensityTest, TheCommandsOpenTheirDialogs)
{
    InstallProjectDialogs();
    for (int id : {1424, 1425, 1407})
        EXPECT_TRUE(HasFrameCommandHandler(id)) << id;
    dmsRGK_XML_Solid* body = Solid(root, "part", 2000.0);
    vdtree::ShellViewProjectMIC();
    vdtree::ShellViewBodyMIC();
    vdtree::ShellViewMIC(body);
    root->editable = true;
    vdtree::ShellSetProjectFilter();
    EXPECT_EQ(opened,
              (QStringList{"MIC_projectDialog", "MIC_objectDialog", "MIC_objectDialog", "FilterSettingsDialog"}));
    // The object dialogs delete themselves when closed; the hook left them open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName().startsWith(QStringLiteral("MIC_")))
            d->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    opened.clear();
    EXPECT_TRUE(objmenu::RunObjectCommandFor(10064, body));
    bool shown = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<RGK_XMLDensityDialog*>(w); d && d->isVisible())
            shown = true;
    EXPECT_TRUE(shown);
}

}  // namespace
