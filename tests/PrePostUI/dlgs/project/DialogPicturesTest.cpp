// Pictures of the settings, unit, filter, mass-inertia and density dialogs at 1366 x 768 and 1920 x 1080: each
// fits the area, shows no label or button narrower than its text, closes on Escape, and is saved as an artefact.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "PrePostUI/dlgs/project/DensityDialog.h"
#include "PrePostUI/dlgs/project/FilterSettingsDialog.h"
#include "PrePostUI/dlgs/project/MassInertiaDialogs.h"
#include "PrePostUI/dlgs/settings/CalcSettingsDialog.h"
#include "PrePostUI/dlgs/settings/ProgramSettingsDialog.h"
#include "PrePostUI/dlgs/settings/UnitSystemDialog.h"
#include "base/TextCodec.h"
#include "geometry/cad/RGKXMLElements.h"
#include "model/core/dmsNameTable.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

// Opens seven settings and project dialogs afresh at two screen sizes and puts them through one
// shared loop of layout, picture and Escape checks. The fixture creates the application first,
// then makes its manager current. The test seeds the model with one named body for the density
// dialog, while the hand-built tree supplies the filter and object dialogs. Dialogs are held
// through guarded pointers because closing may destroy them; survivors are deleted before the next
// size begins.
QApplication& App()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast the call.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void tree(objectItem* root)
{
    auto project = std::make_unique<objectItemMIP>();
    project->name = QStringLiteral("<новый>");
    project->parent = root;
    project->types = {1005, 1009, 1012, 1025, 1039, 1042};
    // The reference is taken before the move, which leaves the unique_ptr null; the item itself
    // stays where it is on the heap.
    objectItem& p = *project;
    root->children.push_back(std::move(project));
    for (const char* name : {"рама", "колесо_левое", "колесо_правое"}) {
        auto body = std::make_unique<objectItemMIP>();
        body->name = body->fullName = QString::fromUtf8(name);
        body->typeCode = body->targetTypeCode = 1012;
        body->types = {1012};
        auto mic = std::make_unique<MassInertia>();
        mic->mass = 12.5;
        mic->cx = 0.25;
        mic->Ixx = 1.5;
        body->data = std::move(mic);
        // The children list owns the body, and parent is a plain back pointer to the project.
        body->parent = &p;
        p.children.push_back(std::move(body));
    }
}

class DialogPicturesTest : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        manager.MakeCurrent();
    }
    vdShell_0E frame;
    vdManager_5s manager;
};

// Compares a grid of samples, seven pixels apart both ways, with the top-left pixel: a width of 15
// tests columns 0, 7 and 14. A uniform image gives false. The image must not be empty, so the
// caller asserts that first.
bool manyColours(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

TEST_F(DialogPicturesTest, EveryDialogFitsBothScreensAndShowsItsTexts)
{
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    // QImage::save does not create folders, so the path has to exist beforehand.
    QDir().mkpath(dir);
    auto* body = new dmsRGK_XML_Solid(RGK::Topols::Body{});
    body->m_density = 7850;
    root->AddChild(body, true, true);
    // Model names are held in the model text's 8-bit code.
    ASSERT_EQ(dmsNameTable::Register(root->EnsureNameTable(), fromUtf8("деталь"), body, true), 0);
    store->objectList.Append(body);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        const QRect area(QPoint(0, 0), size);
        // The filter dialog gets this record's address, so it is declared here to outlive the
        // deletion at the end of the pass.
        FilterConfig config;
        config.names = {"рама"};
        std::vector<std::pair<QPointer<QDialog>, QString>> dialogs;
        auto* calc = new dlgCalcSettings;
        calc->setValues(calcSettings());
        dialogs.emplace_back(calc, "calc-settings");
        dialogs.emplace_back(new dlgSettings, "program-settings");
        dialogs.emplace_back(new dlgUnitSystem, "unit-system");
        auto* filter = new FilterSettingsDialog(&config);
        filter->setTreeBuilder(tree);
        dialogs.emplace_back(filter, "object-filter");
        auto* project = new MIC_projectDialog;
        // Replaces the calculation with a fixed result, so the picture does not depend on real
        // geometry.
        project->setCalculationFunction([](MassInertia& m) { m.mass = 25; });
        dialogs.emplace_back(project, "project-mass-inertia");
        auto* objects = new MIC_objectDialog;
        objects->setTreeBuilder(tree);
        objects->selectObject(QStringLiteral("рама"));
        dialogs.emplace_back(objects, "object-mass-inertia");
        auto* density = new RGK_XMLDensityDialog(body);
        EXPECT_EQ(density->findChild<QLabel*>(QStringLiteral("object_name_label"))->text(),
                  QStringLiteral("Тело: деталь"));
        dialogs.emplace_back(density, "density");
        for (auto& [dialog, name] : dialogs) {
            ASSERT_FALSE(dialog.isNull()) << name.toStdString();
            // The 16 by 48 margin leaves room for the window frame: 1366 x 768 allows at most 1350
            // x 720. The minimum size is applied last and wins, so a dialog that cannot shrink
            // enough fails the area check below.
            dialog->resize(dialog->size().boundedTo(area.size() - QSize(16, 48)).expandedTo(dialog->minimumSize()));
            dialog->move(area.center() - dialog->rect().center());
            dialog->show();
            // Lets layout and show events run before any geometry is measured.
            QApplication::processEvents();
            EXPECT_TRUE(area.contains(dialog->frameGeometry())) << name.toStdString();
            // Wrapped labels may be narrower than their full text, and rich text would be measured
            // with its markup, so both are skipped.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisibleTo(dialog) && !label->wordWrap() && !label->text().isEmpty() &&
                    label->textFormat() != Qt::RichText) {
                    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                        << name.toStdString() << " " << label->objectName().toStdString();
                }
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->isVisibleTo(dialog)) {
                    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                        << name.toStdString() << " " << button->objectName().toStdString();
                }
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                EXPECT_GE(box->height(), box->sizeHint().height() - 1) << name.toStdString();
            // Renders the widget itself, so other windows on the screen do not matter.
            const QImage image = dialog->grab().toImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_TRUE(manyColours(image)) << name.toStdString();
            EXPECT_TRUE(image.save(
                dir + QStringLiteral("/settings-%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
            // Escape cancels.
            QTest::keyClick(dialog, Qt::Key_Escape);
            QApplication::processEvents();
            // The pointer is null if closing already destroyed the dialog; otherwise it must at
            // least be hidden.
            if (!dialog.isNull()) {
                EXPECT_FALSE(dialog->isVisible()) << name.toStdString();
            }
        }
        // processEvents outside an event loop does not carry out deferred deletions, so they are
        // flushed here. Guarded pointers to dialogs destroyed this way turn null, and the delete
        // below does nothing for them.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto& [dialog, name] : dialogs)
            delete dialog.data();
    }
}

}  // namespace
