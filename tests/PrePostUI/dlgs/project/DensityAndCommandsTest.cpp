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
