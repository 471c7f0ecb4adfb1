#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/IFixable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/desktop/UnitSelector.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

using namespace vddesk;

class WindowsTest : public DesktopFixture {
protected:
    // The frame with a window drawn over it where it stands, saved, and checked for being more than a blank.
    void Screenshot(QWidget* window, const std::string& name)
    {
        const char* review = std::getenv("MEKVORA_REVIEW_DIR");
        const std::filesystem::path folder = review && *review ? review : MEKVORA_SCREENS_DIR;
        std::filesystem::create_directories(folder);
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            frame->showNormal();
            frame->resize(size);
            QApplication::processEvents();
            QImage picture = frame->grab().toImage();
            {
                QPainter painter(&picture);
                painter.drawImage(frame->mapFromGlobal(window->frameGeometry().topLeft()), window->grab().toImage());
            }
            const QString file = QString::fromStdString(
                (folder / (name + "-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png"))
                    .string());
            EXPECT_TRUE(picture.save(file));
            std::set<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 7)
                for (int x = 0; x < picture.width(); x += 7)
                    colours.insert(picture.pixel(x, y));
            EXPECT_GT(colours.size(), 8u);
            // Labels are not clipped: every button is at least as large as its text wants.
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->isVisible()) {
                    EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->objectName().toStdString();
                }
        }
    }
};

TEST_F(WindowsTest, ScreenshotsOfTheDesktopTheUnitDialogAndTheBodyWorker)
{
    Open();
    vddesk::EditInDesktop(Object("crankMass"));
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(1);
    Screenshot(Desk(), "desktop");
    Desk()->CancelCommand();

    Unit unit;
    SelectUnitsDialog dialog(unit, frame);
    dialog.text()->setPlainText("[mm]");
    dialog.show();
    Screenshot(&dialog, "select-units");
    dialog.hide();

    OpenBodyWorkerDialog(Object("crank"));
    ASSERT_NE(BodyWorkerDialog::Instance(), nullptr);
    Screenshot(BodyWorkerDialog::Instance(), "body-worker");
    BodyWorkerDialog::Instance()->close();
}

// The object editor over a model with Russian names, for a person to read them.
TEST_F(WindowsTest, ScreenshotsOfTheDesktopWithRussianNames)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    vddesk::InstallDesktopCommands();
    vdbars::InstallFramePanels(*frame);
    const auto path = dir.path() / "russian.mlr";
    std::ofstream(path) << "set units = SI;\nscalar длина \"длина рычага\" = 0.25 [m];\n"
                           "point центр = point(длина, 0 [m], 0 [m]);\n";
    OpenThroughMenu(fromUtf8(path.string()));
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr) << OutputText();
    // The captions come from the frame's string table, as the program installs it (the hooks go back however the
    // test ends).
    const struct KeptHooks {
        dmsFrameHooks hooks = dmsDictionary::FrameHooks();
        ~KeptHooks() { dmsDictionary::SetFrameHooks(hooks); }
    } kept;
    dmsFrameHooks hooks = kept.hooks;
    hooks.loadResourceString = [](int32_t id) { return vdShell_0E::Instance()->LoadResourceString(id); };
    dmsDictionary::SetFrameHooks(hooks);
    vddesk::EditInDesktop(store->FindByName(fromUtf8("центр")));
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(0);
    // The point's coordinate cells are named by their parameters' captions; they read "#1" to "#3".
    ASSERT_GE(Desk()->cells()->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Desk()->cells()->item(i)->toolTip(),
                  QStringLiteral("Координата %1 точки в СК текущего агрегата").arg(QChar(u"XYZ"[i])))
            << i;
    Screenshot(Desk(), "desktop-russian");
    Desk()->CancelCommand();
}

TEST_F(WindowsTest, TheUnitDialogSetsTheUnitOfATypedValueAndRefusesANonUnit)
{
    Open();
    Unit unit;
    SelectUnitsDialog dialog(unit, frame);
    dialog.text()->setPlainText("[mm]");
    ASSERT_TRUE(dialog.Accept());
    EXPECT_DOUBLE_EQ(unit.factor, 0.001);
    Unit metre;
    ASSERT_TRUE(parseUnit(metre, "[m]"));
    EXPECT_TRUE(unit.sameDimension(metre));
    Unit kept = unit;
    dialog.text()->setPlainText("[qqq]");
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(unit.factor, kept.factor);
}

// The opening entry of the unit list comes from the message texts, which are in the code page: a Russian text
// there reads as it is written.
TEST_F(WindowsTest, TheUnitSelectorShowsItsOpeningEntryFromTheMessageTexts)
{
    Open();
    vdShell_0E* shell = vdShell_0E::Instance();
    ASSERT_NE(shell, nullptr);
    const FrameWindowHooks kept = shell->WindowHooks();
    FrameWindowHooks hooks = kept;
    hooks.resourceString = [previous = kept.resourceString](int id) -> std::optional<std::string> {
        if (id == 358)
            return fromUtf8("Ввести единицы измерения...");
        return previous ? previous(id) : std::nullopt;
    };
    shell->InstallWindowHooks(hooks);
    QComboBox list;
    UnitSelector selector(nullptr, &list);
    shell->InstallWindowHooks(kept);
    ASSERT_GE(list.count(), 1);
    EXPECT_EQ(list.itemText(0).toStdString(), "Ввести единицы измерения...");
}

TEST_F(WindowsTest, TheUnitSelectorRemembersTypedUnitsAcrossSelectors)
{
    Open();
    ClearUnitTextHistory();
    QCheckBox toggle;
    QComboBox list;
    UnitSelector selector(&toggle, &list);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentIndex(), 1);  // " [ ]" when nothing was chosen yet
    EXPECT_FALSE(list.isEnabled());
    Unit mm;
    ASSERT_TRUE(parseUnit(mm, "[mm]"));
    selector.SetUnit(mm);
    selector.SetUnit(mm);
    EXPECT_EQ(UnitTextHistory().size(), 1u);
    EXPECT_EQ(list.count(), 3);
    // A dimensionless unit takes entry 1 and adds nothing.
    selector.SetUnit(Unit{});
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(UnitTextHistory().size(), 1u);
    QComboBox other;
    UnitSelector later(nullptr, &other);
    EXPECT_EQ(other.count(), 3);
    EXPECT_EQ(other.currentIndex(), 2);  // the entry chosen last
    // Entry 0 runs the unit entry dialog; cancelled, the present unit stays.
    Answer(QMessageBox::Ok, false);
    other.setCurrentIndex(0);
    later.ApplySelection();
    EXPECT_EQ(other.currentIndex(), 1);
    ClearUnitTextHistory();
}

TEST_F(WindowsTest, TheBodyWorkerFixesAPickedPointAndDetachesIt)
{
    Open();
    dmsPassport* anchor = Object("anchor");  // fixed on base
    auto* base = dynamic_cast<dmsBodyClassic*>(Object("base"));
    auto* crank = dynamic_cast<dmsBodyClassic*>(Object("crank"));
    ASSERT_NE(base, nullptr);
    ASSERT_NE(crank, nullptr);
    ASSERT_TRUE(base->HoldsFixable(anchor->GetFixable()));
    OpenBodyWorkerDialog(Object("base"));
    BodyWorkerDialog* worker = BodyWorkerDialog::Instance();
    ASSERT_NE(worker, nullptr);
    // The editing commands are greyed while it is open, and the editor opens nothing.
    EXPECT_FALSE(shell->IsCommandEnabled(1413));
    EXPECT_TRUE(IsModalActive());
    vddesk::EditInDesktop(Object("A"));
    EXPECT_EQ(Desk(), nullptr);
    std::string listed;
    for (int i = 0; i < worker->fixed()->count(); ++i)
        listed += worker->fixed()->item(i)->text().toStdString() + ";";
    EXPECT_EQ(worker->fixed()->findItems("anchor", Qt::MatchExactly).size(), 1)
        << listed << " body " << (worker->SelectedBody() ? FullDottedName(worker->SelectedBody()) : "none");

    // Picked again on the body that holds it: (4,85), nothing changes.
    boxes.clear();
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(anchor));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(base->HoldsFixable(anchor->GetFixable()));

    // On crank, after the question about the body it is on.
    worker->SelectBody(crank);
    Answer(QMessageBox::Yes, true);
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(anchor));
    Answer(QMessageBox::Ok, true);
    EXPECT_TRUE(crank->HoldsFixable(anchor->GetFixable()));
    EXPECT_FALSE(base->HoldsFixable(anchor->GetFixable()));
    EXPECT_EQ(worker->fixed()->findItems("anchor", Qt::MatchExactly).size(), 1);
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());

    // Detached: it leaves the body's list; the posted change comes after.
    listener.messages.clear();
    worker->fixed()->findItems("anchor", Qt::MatchExactly).front()->setSelected(true);
    worker->DetachSelected();
    EXPECT_FALSE(crank->HoldsFixable(anchor->GetFixable()));
    EXPECT_TRUE(worker->fixed()->findItems("anchor", Qt::MatchExactly).isEmpty());
    QApplication::processEvents();
    shell->PumpMessages(false);
    EXPECT_EQ(listener.Count(6038, anchor), 1);

    // Closed, the commands come back.
    worker->close();
    QApplication::processEvents();
    EXPECT_EQ(BodyWorkerDialog::Instance(), nullptr);
    EXPECT_TRUE(shell->IsCommandEnabled(1413));
    EXPECT_FALSE(IsModalActive());
    EXPECT_EQ(BodyWorkerOpenCount(), 0);
    // A second one opens only while none is open.
    OpenBodyWorkerDialog(nullptr);
    BodyWorkerDialog* second = BodyWorkerDialog::Instance();
    ASSERT_NE(second, nullptr);
    OpenBodyWorkerDialog(nullptr);
    EXPECT_EQ(BodyWorkerDialog::Instance(), second);
    // The model entering research mode closes it.
    shell->Broadcast(6028, 0, 0);
    QApplication::processEvents();
    EXPECT_EQ(BodyWorkerDialog::Instance(), nullptr);
    EXPECT_FALSE(IsModalActive());
    EXPECT_EQ(BodyWorkerOpenCount(), 0);
}

TEST_F(WindowsTest, APostedChangeOfAnObjectDeletedBeforeDeliveryIsDropped)
{
    Open();
    dmsPassport* point = Object("slabCentre");
    OpenBodyWorkerDialog(Object("base"));
    BodyWorkerDialog* worker = BodyWorkerDialog::Instance();
    ASSERT_NE(worker, nullptr);
    vddesk::DetachFromBody(point);
    shell->BroadcastPost(6038, 0, point);
    worker->close();
    QApplication::processEvents();
    listener.messages.clear();
    // The object goes before the posted message is delivered.
    dmsPassport* user = Object("slabNode");
    store->DeleteObject(Object("slab"));
    store->DeleteObject(user);
    store->DeleteObject(point);
    shell->PumpMessages(false);
    QApplication::processEvents();
    EXPECT_EQ(listener.Count(6038, point), 0);
}

TEST_F(WindowsTest, DuringARunTheDesktopDoesNotOpen)
{
    Open();
    store->FixModel();
    vddesk::CreateObjectOfType(typecode::BASE_POINT, -1);
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_FALSE(CanCreateObjects());
    store->ReleaseModel();
    EXPECT_TRUE(CanCreateObjects());
    vddesk::CreateObjectOfType(typecode::BASE_POINT, -1);
    ASSERT_NE(Desk(), nullptr);
    Desk()->CancelCommand();
}

}  // namespace

namespace {

// A unit of its own quantity without dimension ("%" prints "[1]", which does not read back) is shown as the
// neutral entry, which reads as a unit of the same dimension; it is not remembered as a text that selects
// nothing, and the selector keeps the unit itself.
TEST_F(WindowsTest, TheUnitSelectorShowsAPercentAsTheNeutralEntry)
{
    Open();
    ClearUnitTextHistory();
    QComboBox list;
    UnitSelector selector(nullptr, &list);
    Unit percent;
    ASSERT_TRUE(parseUnit(percent, "[%]"));
    ASSERT_EQ(percent.quantityCode, kQuantityDimensionless);
    selector.SetUnit(percent);
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(UnitTextHistory().empty());
    EXPECT_EQ(selector.unit().factor, 0.01);
    Unit shown;
    ASSERT_TRUE(parseUnit(shown, list.currentText().toStdString()));
    EXPECT_TRUE(shown.sameDimension(percent));
    ClearUnitTextHistory();
}

// The typed units and the entry chosen last live as long as the frame: a frame made again offers none.
TEST_F(WindowsTest, TheTypedUnitsAreForgottenWhenTheFrameGoes)
{
    Open();
    ClearUnitTextHistory();
    {
        QComboBox list;
        UnitSelector selector(nullptr, &list);
        Unit mm;
        ASSERT_TRUE(parseUnit(mm, "[mm]"));
        selector.SetUnit(mm);
        ASSERT_EQ(UnitTextHistory().size(), 1u);
        ASSERT_EQ(LastUnitSelection(), 2);
    }
    shell->RemoveBroadcastListener(&listener);
    ShutdownMainFrame();
    SetRunServices(nullptr);
    shell.reset();
    EXPECT_TRUE(UnitTextHistory().empty());
    EXPECT_EQ(LastUnitSelection(), -1);
    QComboBox later;
    UnitSelector fresh(nullptr, &later);
    EXPECT_EQ(later.count(), 2);
    EXPECT_EQ(later.currentIndex(), 1);
}

}  // namespace
