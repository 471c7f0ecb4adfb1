// A first use from start to end: the import wizard opens a cantilever's modal neutral file, shows each of
// its pages (pictured on screens of 1366×768 and 1920×1080), keeps modes 1-3 with ζ = 0.02 and writes the MFB
// file; the program then runs a model of that body in its batch form, clamped at the root node and pushed at
// the tip, and the tip sensor it recorded swings at the beam's first closed-form frequency.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "flexbody/FlexMeshSensors.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/files/FlexFileReader.h"
#include "flexbody/ui/FlexImportModels.h"
#include "flexbody/ui/dlgFlexBodyImport.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"
#include "tests/flexbody/ClosedFormCantilever.h"
#include "tests/support/RecordedSeries.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::window;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

fs::path PictureFolder()
{
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    return review && *review ? fs::path(review) : fs::path(MEKVORA_SCREENS_DIR);
}

// The wizard's page centred on a desktop of each size, saved for a person to look at, with simple checks:
// the page has some variety of colour and text on it, and fits the smaller screen.
void Picture(QWidget& wizard, int page)
{
    QApplication::processEvents();
    const QImage dialog = wizard.grab().toImage();
    std::set<QRgb> colours;
    int dark = 0;
    for (int y = 0; y < dialog.height(); y += 3)
        for (int x = 0; x < dialog.width(); x += 3) {
            colours.insert(dialog.pixel(x, y));
            dark += qGray(dialog.pixel(x, y)) < 100 ? 1 : 0;
        }
    EXPECT_GT(colours.size(), 8u) << page;
    EXPECT_GT(dark, 200) << page;
    fs::create_directories(PictureFolder());
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        EXPECT_LE(dialog.width(), screen.width());
        EXPECT_LE(dialog.height(), screen.height());
        QImage picture(screen, QImage::Format_RGB32);
        picture.fill(QColor(58, 110, 165));
        {
            QPainter painter(&picture);
            painter.drawImage(QPoint((screen.width() - dialog.width()) / 2, (screen.height() - dialog.height()) / 2),
                              dialog);
        }
        const fs::path file =
            PictureFolder() / ("flex-walk-page" + std::to_string(page) + "-" + std::to_string(screen.width()) + "x" +
                               std::to_string(screen.height()) + ".png");
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string()))) << file;
    }
}

struct Outcome {
    int code = -1;
    std::string out, err;
};

// The program as a user starts it from a shell, in the folder of the model, with a user data folder of
// its own.
Outcome RunProgram(const fs::path& folder, const std::string& argument)
{
    const std::string home = folder.string();
    const std::string command = "cd '" + home + "' && APPDATA='" + home + "' TMPDIR='" + home +
                                "' '" MEKVORA_PROGRAM "' " + argument + " > '" + home + "/out.txt' 2> '" + home +
                                "/err.txt'";
    const int status = std::system(command.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = mekvora::test::readFile(folder / "out.txt");
    r.err = mekvora::test::readFile(folder / "err.txt");
    return r;
}

class CantileverWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        App();
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        InstallFlexMeshSensors();
        InstallFlexibleBodyTemplates();
        BuildDictionary(true);
        InstallModelReader();
        if (unitSystemList().empty())
            buildUnitSystems();
    }

    void SetUp() override
    {
        for (const auto& system : unitSystemList())
            if (system && system->name() == "SI")
                setCurrentUnitSystem(*system);
        saved_ = VisualSettings::instance();
        shell = std::make_unique<vdShell_0E>();
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes.push_back(box->text().toStdString());
            return QDialog::Accepted;
        });
    }

    void TearDown() override
    {
        if (wizard)
            delete wizard.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        vdwin::setModalHook(nullptr);
        shell.reset();
        VisualSettings::instance() = saved_;
    }

    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    std::string LastBox() const { return boxes.empty() ? std::string() : boxes.back(); }

    mekvora::test::TempDir dir;
    std::unique_ptr<vdShell_0E> shell;
    QPointer<dlgFlexBodyImport> wizard;
    std::vector<std::string> boxes;
    VisualSettings saved_;
};

TEST_F(CantileverWalk, TheImportedBeamRunsInBatchFormAtItsFirstFrequency)
{
    EXPECT_NEAR(closedbeam::Frequency(0), 8.355, 0.001);
    const fs::path mnf = dir / "cantilever.mnf";
    mekvora::test::writeFile(mnf, closedbeam::ModalNeutralFile().Write());

    // Page 0: the file opened, its summary shown.
    wizard = new dlgFlexBodyImport();
    wizard->show();
    const auto& ui = wizard->form();
    ui.openPath->setText(QString::fromStdString(mnf.string()));
    Click(ui.applyButton);
    ASSERT_TRUE(wizard->isLoaded()) << LastBox();
    ui.viewContents->setChecked(true);
    ASSERT_EQ(ui.pages->currentIndex(), 0);
    Picture(*wizard, 0);

    // Page 1: the file's blocks, one of them opened.
    Click(ui.nextButton);
    ASSERT_EQ(ui.pages->currentIndex(), 1);
    ui.fileBlocks->setCurrentIndex(wizard->blocksTable()->index(2, 0));
    Picture(*wizard, 1);

    // Page 2: the four modes at their closed-form frequencies; the fourth is left out.
    Click(ui.nextButton);
    ASSERT_EQ(ui.pages->currentIndex(), 2);
    ModelFlexBodyForms& forms = *wizard->formsTable();
    ASSERT_EQ(forms.rowCount(), 4);
    for (int n = 0; n < 4; ++n)
        EXPECT_NEAR(wizard->record()->frequencies[static_cast<std::size_t>(n)], closedbeam::Frequency(n),
                    1e-12 * closedbeam::Frequency(n));
    ASSERT_TRUE(forms.setData(forms.index(3, 0), 0, Qt::CheckStateRole));
    Picture(*wizard, 2);

    // Page 3: ζ = 0.02, double precision, the MFB file written.
    Click(ui.nextButton);
    ASSERT_EQ(ui.pages->currentIndex(), 3);
    ui.ksi->setText(QStringLiteral("0.02"));
    Click(ui.applyButton);
    ASSERT_FALSE(ui.singlePrecision->isChecked());
    const fs::path mfb = dir / "cantilever.mfb";
    ui.savePath->setText(QString::fromStdString(mfb.string()));
    Picture(*wizard, 3);
    Click(ui.saveButton);
    ASSERT_TRUE(fs::exists(mfb)) << LastBox();
    Click(ui.nextButton);  // "Закрыть"
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard.isNull());

    {
        AtomFlexData written;
        FlexFileReader reader;
        ASSERT_TRUE(reader.Read(written, mfb, 2)) << reader.error;
        EXPECT_EQ(written.selectedModes, (std::vector<std::int32_t>{0, 1, 2}));
        EXPECT_EQ(written.interfaceNodeIds, (std::vector<std::int32_t>{1, closedbeam::kElements + 1}));
        EXPECT_EQ(written.damping.model, 1);
        EXPECT_EQ(written.damping.ksiOrAlpha, 0.02);
    }

    // The model a user writes around it: the root node welded to the ground, a short smooth push down at the
    // tip (a Gaussian 0.02 s wide: it reaches mode 1 and hardly mode 2), the tip node's sensors.
    const std::string text = "template T = FEModel(\"" + mfb.string() +
                             "\");\n"
                             "point P0 = point(0 [m], 0 [m], 0 [m]);\n"
                             "node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "flexBody B = flexBody(T, N0);\n"
                             "body G = body();\nset ground = G;\n"
                             "joint J = rigid(list(G, B.ID_1));\n"
                             "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                             "sensor s = (time - 0.08 [s]) / 0.02 [s];\n"
                             "sensor load = 1 [N] * exp(0 - s * s);\n"
                             "force F = force(B.ID_21, tip, down, load, list());\n"
                             "sensor_array tipMesh = sensorFLEX(B, 21);\n"
                             "command run = constRK4(1.5 [s], 0.0001 [s], stepOut = 10);\n";
    mekvora::test::writeFile(dir / "cantilever.mlr", text);
    const Outcome r = RunProgram(dir.path(), "'^cantilever.mlr[hide]@run@1'");
    ASSERT_EQ(r.code, 0) << r.out << r.err;

    // The recorded run, read back into the same model: the tip's z over the frames.
    std::vector<double> times, z;
    ASSERT_NO_FATAL_FAILURE(mekvora::test::ReadRecordedSeries(dir.path(), "cantilever", "tipMesh.posZ", times, z))
        << r.out;
    ASSERT_GE(times.size(), 1500u);
    ASSERT_EQ(z.size(), times.size());

    // The push bends the tip down; then it swings about its rest. Zero crossings after the push, interpolated.
    double lowest = 0;
    for (double v : z)
        lowest = std::min(lowest, v);
    EXPECT_LT(lowest, -1e-4);
    std::vector<double> crossings;
    for (std::size_t i = 1; i < z.size(); ++i)
        if (times[i - 1] > 0.25 && (z[i - 1] < 0) != (z[i] < 0))
            crossings.push_back(times[i - 1] + (times[i] - times[i - 1]) * z[i - 1] / (z[i - 1] - z[i]));
    ASSERT_GE(crossings.size(), 15u);
    const double f = 0.5 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
    EXPECT_NEAR(f / closedbeam::Frequency(0), 1.0, 0.005) << f;
}

}  // namespace
