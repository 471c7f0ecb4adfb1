// The import wizard driven as a user drives it, offscreen: the page flow and the button row, opening a file into
// the wizard's own project and a second one over it, the damping texts, the mass correction, the MFB file it
// writes against what the writer itself makes of the same selection, bad files and bad texts, and pictures of
// its pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QTreeWidgetItemIterator>
#include <QToolButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <set>

#include "PrePostUI/dlgs/EditingObject.h"
#include "PrePostUI/dlgs/ModelFlexBodyStatus.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/FlexFileReader.h"
#include "flexbody/files/MFBWriter.h"
#include "flexbody/ui/FlexImportModels.h"
#include "flexbody/ui/ModeShapeView.h"
#include "flexbody/ui/dlgFlexBodyImport.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/construction/Node.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/FrameSwitches.h"
#include "shell/ModelFormHook.h"
#include "shell/MekvoraDoc.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/flexbody/files/FlexFileFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vd::window;
namespace fb = Mekvora::FlexBody;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A small reduced body: five nodes along x, four modes (the last below the rigid limit), the tip and the root
// interface nodes, mass 12.5 kg.
AtomFlexData SmallBody()
{
    AtomFlexData d;
    const int n = 5;
    d.nodeCount = n;
    for (int i = 0; i < n; ++i) {
        d.nodeIds.push_back(i + 1);
        d.nodeCoordinates.push_back({0.25 * i, 0, 0});
    }
    d.nodalMasses.assign(n, 2.5);
    d.nodalInertiaRadii.assign(n, 0.004);
    const double frequencies[] = {8.355, 52.36, 146.6, 0.004};
    d.modeCount = 4;
    d.selectedModeCount = 4;
    for (int k = 0; k < 4; ++k) {
        d.frequencies.push_back(frequencies[k]);
        d.selectedModes.push_back(k);
        d.selectedFrequencies.push_back(frequencies[k]);
        for (int i = 0; i < n; ++i) {
            const double s = std::sin((k + 1) * 0.7 * i);
            d.modeShapeStorage.push_back(Vector6{{0, 0, 0.1 * s * i, 0, -0.05 * s, 0}});
        }
    }
    d.UseOwnedModeShapes();
    d.mass = d.sourceMass = 12.5;
    d.centerOfMass = {0.5, 0, 0};
    d.interfaceNodeCount = 2;
    d.interfaceNodeIndices = {0, n - 1};
    for (int id : {3, 5, 6, 7, 8, 9, 11})
        d.blocks[fb::mfbBlockNames.at(id)].present = true;
    return d;
}

class Listener : public BroadcastListener {
public:
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override
    {
        messages.push_back({message, wParam, lParam});
    }
    struct Entry {
        unsigned message;
        std::intptr_t wParam, lParam;
    };
    std::vector<Entry> messages;
    const Entry* Last(unsigned message) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->message == message)
                return &*it;
        return nullptr;
    }
};

class ImportWizardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        App();
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallFlexibleBodyTemplates();
        BuildDictionary(true);
        InstallModelReader();
    }

    void SetUp() override
    {
        saved_ = VisualSettings::instance();
        shell = std::make_unique<vdShell_0E>();
        VisualSettings::instance().digits_after_point = 6;
        VisualSettings::instance().min_not_zero = 1e-6;
        shell->AddBroadcastListener(&listener);
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                icons.push_back(box->icon());
            }
            return modalAnswer;
        });
        MessageLog::instance().setEntryObserver([this](const LogMessage& entry) { logged.push_back(entry); });
        input = dir / "body.mfb";
        AtomFlexData record = SmallBody();
        ASSERT_TRUE(fb::WriteMFBFile(record, input, 1));
    }

    void TearDown() override
    {
        if (wizard)
            delete wizard.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        vdwin::setModalHook(nullptr);
        MessageLog::instance().setEntryObserver(nullptr);
        shell->RemoveBroadcastListener(&listener);
        shell.reset();
        VisualSettings::instance() = saved_;
    }

    void Open(const std::filesystem::path& file)
    {
        if (!wizard) {
            wizard = new dlgFlexBodyImport();
            wizard->show();
        }
        wizard->form().openPath->setText(QString::fromStdU16String(file.u16string()));
        QTest::mouseClick(wizard->form().applyButton, Qt::LeftButton);
    }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    int Page() const { return wizard->form().pages->currentIndex(); }
    // Whether the wizard went (closed and deleted by the event loop).
    bool Gone()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return wizard.isNull();
    }

    static AtomFlexData ReadBack(const std::filesystem::path& file)
    {
        AtomFlexData record;
        FlexFileReader reader;
        EXPECT_TRUE(reader.Read(record, file, 2)) << reader.error;
        return record;
    }

    mekvora::test::TempDir dir;
    std::filesystem::path input;
    std::unique_ptr<vdShell_0E> shell;
    Listener listener;
    QPointer<dlgFlexBodyImport> wizard;
    std::vector<std::string> boxes;
    std::vector<QMessageBox::Icon> icons;
    std::vector<LogMessage> logged;
    int modalAnswer = QMessageBox::Ok;
    VisualSettings saved_;
};

TEST_F(ImportWizardTest, ItsOwnProjectLivesAsLongAsTheWizard)
{
    const std::size_t before = shell->DocumentCount();
    wizard = openFlexBodyImport();
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(shell->DocumentCount(), before + 1);
    EXPECT_TRUE(IsModalActive());
    ASSERT_NE(listener.Last(kMsgObjectEditing), nullptr);
    for (int id : {1301, 1407, 1303})
        EXPECT_FALSE(shell->IsCommandEnabled(id)) << id;
    EXPECT_EQ(wizard->size(), QSize(1000, 540));
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Импорт редуцированной модели упругого тела"));
    EXPECT_EQ(wizard->layout()->contentsMargins(), QMargins(9, 9 + wizard->titleHeight(), 9, 9));
    EXPECT_FALSE(wizard->form().nextButton->isEnabled());
    EXPECT_TRUE(wizard->form().resetButton->isHidden());

    // The title area's close button closes it, and its project.
    {
        const QPoint at(wizard->width() - 20, 4);
        QMouseEvent move(QEvent::MouseMove, at, wizard->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(wizard, &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, wizard->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(wizard, &press);
    }
    EXPECT_TRUE(Gone());
    EXPECT_EQ(shell->DocumentCount(), before);
    EXPECT_FALSE(IsModalActive());
    const auto* ended = listener.Last(kMsgObjectEditingEnded);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->wParam, 1);
    EXPECT_EQ(ended->lParam, -1);
    EXPECT_TRUE(shell->IsCommandEnabled(1407));
}

// The wizard holds the modal flag: the commands that change a project (new project 1128, the model's edit
// and calculation forms 1127 and 1183) wait for it and come back when it closes; the user's project is
// current again then.
TEST_F(ImportWizardTest, TheEditingCommandsWaitWhileTheWizardIsOpen)
{
    SetModelFormAvailability([] { return true; });
    SetCalcFormAvailability([] { return true; });
    dmsObjectStore userStore;
    MekvoraDoc* user = shell->CreateDocument();
    ASSERT_NE(user, nullptr);
    // The project goes before its store, also when a check stops the test early.
    struct Closing {
        vdShell_0E& frame;
        MekvoraDoc* document;
        ~Closing()
        {
            SetModelFormAvailability(nullptr);
            SetCalcFormAvailability(nullptr);
            frame.CloseDocument(document);
        }
    } closing{*shell, user};
    userStore.MakeCurrent();
    userStore.SetRoot(new assembly2());
    vdManager_5s* manager = user->Manager();
    manager->SetStore(&userStore);
    manager->projectFileText = (dir / "user.mlr").string();
    manager->MakeCurrent();
    shell->UpdateCommandStates();
    constexpr int kChecked[] = {1128, 1127, 1183};
    for (int id : kChecked)
        EXPECT_TRUE(shell->IsCommandEnabled(id)) << id;

    wizard = openFlexBodyImport();
    ASSERT_TRUE(wizard);
    EXPECT_FALSE(shell->CanEditModel());
    for (int id : kChecked) {
        EXPECT_FALSE(shell->IsCommandAvailable(id)) << id;
        EXPECT_FALSE(shell->IsCommandEnabled(id)) << id;
    }
    // A change of the project states meanwhile does not bring them back.
    shell->UpdateCommandStates();
    for (int id : kChecked)
        EXPECT_FALSE(shell->IsCommandEnabled(id)) << id;

    Click(wizard->form().backButton);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(vdManager_5s::Current(), manager);
    EXPECT_TRUE(shell->CanEditModel());
    for (int id : kChecked)
        EXPECT_TRUE(shell->IsCommandEnabled(id)) << id;
}

TEST_F(ImportWizardTest, WithoutAFrameTheWizardDoesNotOpen)
{
    shell->RemoveBroadcastListener(&listener);
    shell.reset();
    EXPECT_EQ(openFlexBodyImport(), nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text.substr(0, 2), "E:");
    EXPECT_EQ(boxes.size(), 1u);
    shell = std::make_unique<vdShell_0E>();
    shell->AddBroadcastListener(&listener);
}

TEST_F(ImportWizardTest, PageFlowAndTheButtonRow)
{
    Open(input);
    ASSERT_TRUE(wizard->isLoaded());
    const auto& ui = wizard->form();
    EXPECT_TRUE(ui.nextButton->isEnabled());
    // Without the contents page: 0 → 2 → 0.
    Click(ui.nextButton);
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(ui.backButton->text(), QStringLiteral("Назад"));
    EXPECT_FALSE(ui.applyButton->isHidden());
    Click(ui.applyButton);  // does nothing on the modes page
    EXPECT_EQ(Page(), 2);
    Click(ui.backButton);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(ui.backButton->text(), QStringLiteral("Закрыть"));
    // With it: 0 → 1 → 2 → 1.
    ui.viewContents->setChecked(true);
    Click(ui.nextButton);
    EXPECT_EQ(Page(), 1);
    EXPECT_TRUE(ui.applyButton->isHidden());
    // Choosing a block shows its text.
    ui.fileBlocks->setCurrentIndex(wizard->blocksTable()->index(0, 0));
    EXPECT_NE(wizard->contentsView()->generator(), nullptr);
    Click(ui.nextButton);
    EXPECT_EQ(Page(), 2);
    Click(ui.backButton);
    EXPECT_EQ(Page(), 1);
    Click(ui.nextButton);
    Click(ui.nextButton);
    EXPECT_EQ(Page(), 3);
    EXPECT_EQ(ui.nextButton->text(), QStringLiteral("Закрыть"));
    EXPECT_FALSE(ui.resetButton->isHidden());
    EXPECT_EQ(ui.backButton->text(), QStringLiteral("Назад"));
    Click(ui.backButton);
    EXPECT_EQ(Page(), 2);
    Click(ui.nextButton);
    // Next on the last page closes the wizard and its project.
    const std::size_t documents = shell->DocumentCount();
    Click(ui.nextButton);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(shell->DocumentCount(), documents - 1);
}

TEST_F(ImportWizardTest, BackOnTheFirstPageCloses)
{
    Open(input);
    Click(wizard->form().backButton);
    EXPECT_TRUE(Gone());
}

TEST_F(ImportWizardTest, OpeningShowsTheRecord)
{
    Open(input);
    ASSERT_TRUE(wizard->isLoaded());
    const auto& ui = wizard->form();
    EXPECT_EQ(wizard->reader()->kind, 2);
    EXPECT_EQ(ui.defaultMass->text(), QStringLiteral("12.500000"));
    EXPECT_EQ(ui.mass->text(), QStringLiteral("12.500000"));
    EXPECT_TRUE(ui.correctMass->isEnabled());
    EXPECT_TRUE(ui.viewContents->isEnabled());
    EXPECT_EQ(wizard->statusTable()->rowCount(), wizard->blocksTable()->rowCount());
    EXPECT_GT(wizard->statusTable()->rowCount(), 3);
    // An MFB file keeps its listed rigid-body mode, and allows rigid-body modes.
    ASSERT_EQ(wizard->formsTable()->rowCount(), 4);
    EXPECT_TRUE(wizard->formsTable()->rows()[3].selected);
    EXPECT_TRUE(ui.allowSolid->isChecked());
    EXPECT_EQ(ui.ksi->text(), QStringLiteral("default"));
    // The damping rows are the selected frequencies as read.
    EXPECT_EQ(wizard->dampingTable()->rowCount(), int(wizard->record()->selectedFrequencies.size()));
    // The body stands in the wizard's project under its name, on a hidden reference node at the origin.
    dmsFlexBody* body = wizard->importedBody();
    ASSERT_NE(body, nullptr);
    assembly* root = dmsObjectStore::Current()->Root();
    EXPECT_EQ(root->FindChild("FlexBody"), body);
    auto* node = dynamic_cast<dmsNodeP*>(body->GetParam(1));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->MethodCode(), dmsMethod::NODE_P);
    EXPECT_FALSE(node->IsVisible());
    EXPECT_EQ(node->Position().x, 0.0);
    EXPECT_EQ(node->Position().z, 0.0);
    EXPECT_EQ(wizard->record(), dynamic_cast<dmsFEMModel*>(body->GetParam(0))->Data());
    const auto* changed = listener.Last(wm::ObjectChanged);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->lParam, reinterpret_cast<std::intptr_t>(body));
}

TEST_F(ImportWizardTest, AModalNeutralFileDropsItsRigidBodyModes)
{
    // Three nodes; a mode at 0.004 Hz (rigid) and two elastic ones.
    flexfixture::MnfFile f;
    f.nodes = {{1, 0, 0, 0}, {2, 0.5, 0, 0}, {3, 1, 0, 0}};
    f.mass = 3;
    f.com[0] = 0.5;
    f.inertia[0] = f.inertia[4] = f.inertia[8] = 0.25;
    f.frequencies = {0.004, 8.355, 52.36};
    for (int k = 0; k < 3; ++k) {
        std::vector<double> shape;
        for (int i = 0; i < 3; ++i) {
            const std::vector<double> node = {0, 0, 0.1 * (k + 1) * i, 0, 0.01 * (k + 1), 0};
            shape.insert(shape.end(), node.begin(), node.end());
        }
        f.shapes.push_back(shape);
    }
    f.masses = {1, 1, 1};
    f.inertiaRecords = {{1, 1e-4}, {2, 1e-4}, {3, 1e-4}};
    f.interfaceNodes = {1, 3};
    const auto mnf = dir / "body.mnf";
    mekvora::test::writeFile(mnf, f.Write());
    Open(mnf);
    ASSERT_TRUE(wizard->isLoaded()) << (boxes.empty() ? std::string() : boxes.back());
    EXPECT_EQ(wizard->reader()->kind, 1);
    const ModelFlexBodyForms& forms = *wizard->formsTable();
    ASSERT_EQ(forms.rowCount(), 3);
    EXPECT_FALSE(forms.allowSolid);
    EXPECT_FALSE(wizard->form().allowSolid->isChecked());
    // The record lists the rigid mode as selected; the wizard leaves it unchecked.
    const auto& listed = wizard->record()->selectedModes;
    EXPECT_NE(std::find(listed.begin(), listed.end(), 0), listed.end());
    EXPECT_FALSE(forms.rows()[0].selected);
    EXPECT_TRUE(forms.rows()[1].selected);
    EXPECT_EQ(int(forms.flags(forms.index(0, 0))), 0);
    EXPECT_EQ(int(forms.flags(forms.index(1, 0))), 49);
    // Allowing them makes the row choosable, not chosen.
    wizard->form().allowSolid->setChecked(true);
    EXPECT_EQ(int(forms.flags(forms.index(0, 0))), 49);
    EXPECT_FALSE(forms.rows()[0].selected);
}

TEST_F(ImportWizardTest, ASecondOpenDropsTheFirstBody)
{
    Open(input);
    const auto& ui = wizard->form();
    dmsFlexBody* first = wizard->importedBody();
    ASSERT_NE(first, nullptr);
    ui.correctMass->setChecked(true);
    ui.viewContents->setChecked(true);
    listener.messages.clear();
    Open(input);
    ASSERT_TRUE(wizard->isLoaded());
    const auto* deleting = listener.Last(6051);
    ASSERT_NE(deleting, nullptr);
    EXPECT_EQ(deleting->lParam, reinterpret_cast<std::intptr_t>(first));
    // The 6051 came before the new body was announced.
    std::size_t at6051 = 0, at6038 = 0;
    for (std::size_t i = 0; i < listener.messages.size(); ++i) {
        if (listener.messages[i].message == 6051)
            at6051 = i + 1;
        if (listener.messages[i].message == wm::ObjectChanged)
            at6038 = i + 1;
    }
    EXPECT_LT(at6051, at6038);
    int bodies = 0;
    for (dmsPassport* child : dmsObjectStore::Current()->Root()->GetChildren())
        bodies += dynamic_cast<dmsFlexBody*>(child) ? 1 : 0;
    EXPECT_EQ(bodies, 1);
    EXPECT_FALSE(ui.correctMass->isChecked());
    EXPECT_FALSE(ui.viewContents->isChecked());

    // A second open that fails leaves the wizard without a file.
    const auto broken = dir / "broken.mfb";
    mekvora::test::writeFile(broken, mekvora::test::readFile(input).substr(0, 700));
    Open(broken);
    EXPECT_FALSE(wizard->isLoaded());
    EXPECT_EQ(wizard->importedBody(), nullptr);
    EXPECT_FALSE(ui.nextButton->isEnabled());
    EXPECT_FALSE(ui.correctMass->isEnabled());
    EXPECT_EQ(wizard->formsTable()->rowCount(), 0);
    EXPECT_EQ(wizard->statusTable()->rowCount(), 0);
    EXPECT_EQ(wizard->blocksTable()->rowCount(), 0);
    EXPECT_EQ(wizard->dampingTable()->rowCount(), 0);
    EXPECT_TRUE(ui.defaultMass->text().isEmpty());
    EXPECT_EQ(Page(), 0);
}

// The reference book follows the body the wizard is about to drop (6051) and selects it; the wizard then tells the
// windows of the deletion as the object menus' delete does, and the book keeps no item of the freed body. A second
// open that fails announces no new body, so the book shows what it was told of the deletion alone.
TEST_F(ImportWizardTest, TheReferenceBookKeepsNoItemOfADroppedBody)
{
    VisualSettings::instance().refbook_show = true;
    VisualSettings::instance().refbook_docked = true;
    const bool highlight = FrameSwitches().autoHighlight;
    FrameSwitches().autoHighlight = true;
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    book.Attach(&main, area);
    struct Closing {
        vdtree::ReferenceBook& book;
        bool highlight;
        ~Closing()
        {
            book.Detach();
            FrameSwitches().autoHighlight = highlight;
        }
    } closing{book, highlight};

    Open(input);
    dmsFlexBody* first = wizard->importedBody();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(book.Open(), nullptr);
    vdtree::Selector* selector = book.selector();
    ASSERT_NE(selector, nullptr);
    vdtree::ReferenceTree* tree = selector->tree();
    ASSERT_NE(tree->LocateObjectItem(first), nullptr);
    auto holdsFirst = [&] {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (vdtree::ReferenceTree::ItemObject(*it) == first)
                return true;
        return false;
    };
    ASSERT_TRUE(holdsFirst());

    const auto broken = dir / "broken.mfb";
    mekvora::test::writeFile(broken, mekvora::test::readFile(input).substr(0, 700));
    listener.messages.clear();
    Open(broken);
    ASSERT_EQ(wizard->importedBody(), nullptr);
    ASSERT_NE(listener.Last(6051), nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(holdsFirst());
    EXPECT_NE(tree->SelectedObject(), first);
    // The deletion is told before the body goes (6033 with it) and after (6032), after the 6051.
    std::size_t at6051 = 0, at6033 = 0, at6032 = 0;
    for (std::size_t i = 0; i < listener.messages.size(); ++i) {
        const Listener::Entry& entry = listener.messages[i];
        if (entry.message == 6051)
            at6051 = i + 1;
        if (entry.message == wm::ObjectsDeleted && entry.lParam == reinterpret_cast<std::intptr_t>(first))
            at6033 = i + 1;
        if (entry.message == wm::ModelChanged)
            at6032 = i + 1;
    }
    EXPECT_GT(at6033, 0u);
    EXPECT_LT(at6051, at6033);
    EXPECT_LT(at6033, at6032);
}

TEST_F(ImportWizardTest, ADamagedFileIsNamedAndNothingIsWritten)
{
    const auto broken = dir / "damaged.mfb";
    mekvora::test::writeFile(broken, mekvora::test::readFile(input).substr(0, 1500));
    Open(broken);
    EXPECT_FALSE(wizard->isLoaded());
    ASSERT_EQ(boxes.size(), 1u);
    bool named = false;
    const std::string said = "E: При чтении обобщенной КЭ-модели из файла <" + broken.string() + "> возникла ошибка";
    for (const LogMessage& entry : logged)
        named = named || (entry.group == 40 && entry.code == 178 && toUtf8(entry.text) == said);
    EXPECT_TRUE(named) << said;
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0], QMessageBox::Warning);
    // The box shows the reader's own words: the file and the block that failed.
    EXPECT_NE(boxes[0].find("damaged.mfb"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("MODES"), std::string::npos) << boxes[0];
    EXPECT_EQ(Page(), 0);
    Click(wizard->form().nextButton);  // disabled
    EXPECT_EQ(Page(), 0);
    wizard->form().savePath->setText(QString::fromStdString((dir / "out.mfb").string()));
    EXPECT_FALSE(wizard->writeFile());
    EXPECT_FALSE(std::filesystem::exists(dir / "out.mfb"));
}

TEST_F(ImportWizardTest, DampingTextDecidesTheModel)
{
    Open(input);
    const auto& ui = wizard->form();
    Click(ui.nextButton);
    Click(ui.nextButton);
    ASSERT_EQ(Page(), 3);
    AtomFlexData& record = *wizard->record();
    struct Case {
        QString text;
        int model;
        double ratio;
    };
    const Case cases[] = {{QStringLiteral("0.03"), 1, 0.03},
                          {QStringLiteral("Default"), 1, 0.0},
                          {QStringLiteral(" default"), 1, 0.0},
                          {QStringLiteral("default"), 0, -1}};
    for (const Case& c : cases) {
        ui.ksi->setText(c.text);
        Click(ui.applyButton);
        EXPECT_EQ(record.damping.model, c.model) << c.text.toStdString();
        if (c.ratio >= 0) {
            for (const auto& row : wizard->dampingTable()->rows())
                EXPECT_EQ(row.ksi, c.ratio) << c.text.toStdString();
        }
    }
    // Rayleigh enables its fields; reset brings back the default model.
    ui.dampingRayleigh->setChecked(true);
    EXPECT_TRUE(ui.alpha->isEnabled());
    EXPECT_FALSE(ui.ksi->isEnabled());
    ui.alpha->setText(QStringLiteral("0.0001"));
    ui.beta->setText(QStringLiteral("x"));  // not a number: 0
    Click(ui.applyButton);
    EXPECT_EQ(record.damping.model, 2);
    EXPECT_EQ(record.damping.beta, 0.0);
    const double w = 2 * M_PI * record.selectedFrequencies[0];
    EXPECT_NEAR(wizard->dampingTable()->rows()[0].ksi, 1e-4 * w / 2, 1e-15);
    Click(ui.resetButton);
    EXPECT_EQ(record.damping.model, 0);
    EXPECT_TRUE(ui.dampingKsi->isChecked());
    EXPECT_EQ(ui.ksi->text(), QStringLiteral("default"));
}

TEST_F(ImportWizardTest, TheWrittenFileIsWhatTheWriterMakesOfTheSameSelection)
{
    Open(input);
    const auto& ui = wizard->form();
    Click(ui.nextButton);
    ASSERT_EQ(Page(), 2);
    // Modes 1-3 kept: the fourth (rigid) unchecked by hand.
    ASSERT_TRUE(wizard->formsTable()->setData(wizard->formsTable()->index(3, 0), 0, Qt::CheckStateRole));
    Click(ui.nextButton);
    ui.ksi->setText(QStringLiteral("0.02"));
    Click(ui.applyButton);
    const auto written = dir / "written.mfb";
    ui.savePath->setText(QString::fromStdString(written.string()));
    Click(ui.saveButton);
    ASSERT_TRUE(std::filesystem::exists(written)) << (boxes.empty() ? std::string() : boxes.back());

    AtomFlexData expected;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(expected, input, 3));
    expected.selectedModes = {0, 1, 2};
    expected.selectedFrequencies = {expected.frequencies[0], expected.frequencies[1], expected.frequencies[2]};
    expected.selectedModeCount = 3;
    expected.damping.model = 1;
    expected.damping.ksiOrAlpha = 0.02;
    expected.damping.Recompute(expected.selectedFrequencies);
    const auto reference = dir / "reference.mfb";
    ASSERT_TRUE(fb::WriteMFBFile(expected, reference, 1));
    EXPECT_EQ(mekvora::test::readFile(written), mekvora::test::readFile(reference));

    // Single precision reads back to float precision.
    ui.singlePrecision->setChecked(true);
    const auto single = dir / "single.mfb";
    ui.savePath->setText(QString::fromStdString(single.string()));
    Click(ui.saveButton);
    FlexFileReader singleReader;
    AtomFlexData back;
    ASSERT_TRUE(singleReader.Read(back, single, 2));
    EXPECT_EQ(singleReader.precision, 0);
    ASSERT_EQ(back.frequencies.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(back.frequencies[i], expected.frequencies[i], 6e-8 * std::abs(expected.frequencies[i]));
    EXPECT_NE(mekvora::test::readFile(single), mekvora::test::readFile(reference));
}

TEST_F(ImportWizardTest, MassCorrectionActsOnlyWhenWritingWhileChecked)
{
    Open(input);
    const auto& ui = wizard->form();
    const auto out = dir / "mass.mfb";
    ui.savePath->setText(QString::fromStdString(out.string()));
    ui.mass->setText(QStringLiteral("20"));
    // Unchecked: the text is ignored.
    ASSERT_TRUE(wizard->writeFile());
    EXPECT_EQ(ReadBack(out).mass, 12.5);
    ui.correctMass->setChecked(true);
    EXPECT_EQ(wizard->record()->mass, 12.5);  // nothing until written
    ASSERT_TRUE(wizard->writeFile());
    EXPECT_EQ(wizard->record()->mass, 20.0);
    EXPECT_EQ(ReadBack(out).mass, 20.0);
    // The corrected mass stays in the record after the group is unchecked.
    ui.correctMass->setChecked(false);
    std::filesystem::remove(out);
    ASSERT_TRUE(wizard->writeFile());
    EXPECT_EQ(ReadBack(out).mass, 20.0);
}

TEST_F(ImportWizardTest, AMassThatIsNoPositiveNumberIsRefused)
{
    Open(input);
    const auto& ui = wizard->form();
    ui.correctMass->setChecked(true);
    for (const char* text : {"abc", "0", "-3", "", "inf", "nan"}) {
        const auto out = dir / "refused.mfb";
        ui.savePath->setText(QString::fromStdString(out.string()));
        ui.mass->setText(QString::fromLatin1(text));
        boxes.clear();
        EXPECT_FALSE(wizard->writeFile()) << text;
        EXPECT_FALSE(std::filesystem::exists(out)) << text;
        EXPECT_EQ(boxes.size(), 1u) << text;
        EXPECT_EQ(wizard->record()->mass, 12.5) << text;
    }
}

TEST_F(ImportWizardTest, PathsAreUtf8AndTheOpenFileIsReplacedWhole)
{
    const auto folder = dir / std::filesystem::path(u8"модели упругие");
    std::filesystem::create_directories(folder);
    const auto source = folder / std::filesystem::path(u8"балка.mfb");
    std::filesystem::copy_file(input, source);
    Open(source);
    ASSERT_TRUE(wizard->isLoaded());
    const auto& ui = wizard->form();
    ui.correctMass->setChecked(true);
    ui.mass->setText(QStringLiteral("15"));
    // Over the file the wizard read from.
    ui.savePath->setText(QString::fromStdU16String(source.u16string()));
    ASSERT_TRUE(wizard->writeFile());
    const AtomFlexData back = ReadBack(source);
    EXPECT_EQ(back.mass, 15.0);
    EXPECT_EQ(back.frequencies.size(), 4u);
    // A target that cannot be written: (3,18) named, shown with the information icon, the file loaded still.
    const auto target = folder / "missing" / "x.mfb";
    ui.savePath->setText(QString::fromStdU16String(target.u16string()));
    boxes.clear();
    icons.clear();
    logged.clear();
    EXPECT_FALSE(wizard->writeFile());
    EXPECT_EQ(boxes.size(), 1u);
    const std::string said = "I: Не удается сохранить файл < " + target.string() +
                             " >. Файл с таким именем уже существует и доступен только для чтения. Сохраните "
                             "файл под другим именем или в другой директории";
    bool named = false;
    for (const LogMessage& entry : logged)
        named = named || (entry.group == 3 && entry.code == 18 && toUtf8(entry.text) == said);
    EXPECT_TRUE(named) << said;
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0], QMessageBox::Information);
    EXPECT_TRUE(wizard->isLoaded());
}

TEST_F(ImportWizardTest, ModesPageDrivesTheShapeDisplay)
{
    struct Recorder : fb::IModeShapeView {
        std::vector<std::string>* log;
        bool running = false;
        void start(std::uint64_t m) override
        {
            running = true;
            log->push_back("start " + std::to_string(m));
        }
        void stop() override
        {
            running = false;
            log->push_back("stop");
        }
        void showStill(std::uint64_t m) override { log->push_back("still " + std::to_string(m)); }
        bool isRunning() const override { return running; }
    };
    std::vector<std::string> log;
    fb::SetModeShapeViewFactory([&log](dmsFlexBody&) {
        auto view = std::make_unique<Recorder>();
        view->log = &log;
        return view;
    });
    Open(input);
    fb::SetModeShapeViewFactory(nullptr);
    const auto& ui = wizard->form();
    Click(ui.nextButton);
    log.clear();
    ui.forms->setCurrentIndex(wizard->formsTable()->index(0, 0));
    Click(ui.downButton);
    Click(ui.startButton);
    Click(ui.upButton);
    Click(ui.stopButton);
    EXPECT_EQ(log, (std::vector<std::string>{"still 0", "still 1", "start 1", "stop", "start 0", "stop"}));
    // Leaving the page stops the animation.
    Click(ui.startButton);
    log.clear();
    Click(ui.nextButton);
    EXPECT_EQ(log.front(), "stop");

    // Limits from the texts: the fourth row (rigid) only while allowed.
    Click(ui.backButton);
    ui.selectRange->setChecked(true);
    EXPECT_TRUE(ui.maxFreq->isEnabled());
    ui.maxFreq->setText(QStringLiteral("52.36"));
    QMetaObject::invokeMethod(ui.maxFreq, "editingFinished");
    EXPECT_EQ(wizard->formsTable()->checkMode, 2);
    std::vector<bool> checked;
    for (const auto& row : wizard->formsTable()->rows())
        checked.push_back(row.selected);
    EXPECT_EQ(checked, (std::vector<bool>{true, true, false, true}));
    ui.allowSolid->setChecked(false);
    ui.maxCount->setText(QStringLiteral("1"));
    QMetaObject::invokeMethod(ui.maxCount, "editingFinished");
    checked.clear();
    for (const auto& row : wizard->formsTable()->rows())
        checked.push_back(row.selected);
    EXPECT_EQ(checked, (std::vector<bool>{true, false, false, false}));
    delete wizard.data();  // its display writes into the log of this test
}

TEST_F(ImportWizardTest, PrecisionChangeReformatsTheMass)
{
    Open(input);
    const auto& ui = wizard->form();
    modalAnswer = QDialog::Accepted;
    vdwin::setModalHook([](QDialog& dialog) {
        if (auto* spin = dialog.findChild<QSpinBox*>(QStringLiteral("digits_after_point")))
            spin->setValue(2);
        dialog.accept();
        return 1;
    });
    Click(ui.precisionButton);
    EXPECT_EQ(VisualSettings::instance().digits_after_point, 2);
    EXPECT_EQ(ui.defaultMass->text(), QStringLiteral("12.50"));
    EXPECT_EQ(ui.mass->text(), QStringLiteral("12.50"));
    EXPECT_EQ(wizard->formsTable()->data(wizard->formsTable()->index(0, 0), Qt::DisplayRole).toString(),
              QStringLiteral("8.36"));
}

// The wizard's pages as they sit on a screen of the size, for a person to look at, with simple checks.
class ImportWizardScreens : public ImportWizardTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(ImportWizardScreens, EachPageFitsAndShowsItsWidgets)
{
    const QSize screen = GetParam();
    Open(input);
    const auto& ui = wizard->form();
    ui.viewContents->setChecked(true);
    wizard->show();
    const auto folder = std::filesystem::path(MEKVORA_SCREENS_DIR);
    std::filesystem::create_directories(folder);
    for (int page = 0; page < 4; ++page) {
        if (page == 1)
            ui.fileBlocks->setCurrentIndex(wizard->blocksTable()->index(2, 0));
        QApplication::processEvents();
        const QImage dialog = wizard->grab().toImage();
        ASSERT_EQ(dialog.size(), QSize(1000, 540));
        ASSERT_TRUE(QRect(QPoint(0, 0), screen).contains(QRect(QPoint(0, 0), dialog.size())));
        // The desktop of that size with the wizard centred on it.
        QImage picture(screen, QImage::Format_RGB32);
        picture.fill(QColor(58, 110, 165));
        const QPoint at((screen.width() - 1000) / 2, (screen.height() - 540) / 2);
        {
            QPainter painter(&picture);
            painter.drawImage(at, dialog);
        }
        const QString file = QString::fromStdString(
            (folder / ("flex-import-page" + std::to_string(page) + "-" + std::to_string(screen.width()) + "x" +
                       std::to_string(screen.height()) + ".png"))
                .string());
        EXPECT_TRUE(picture.save(file));
        std::set<QRgb> colours;
        int dark = 0;
        for (int y = 0; y < dialog.height(); y += 3)
            for (int x = 0; x < dialog.width(); x += 3) {
                colours.insert(dialog.pixel(x, y));
                dark += qGray(dialog.pixel(x, y)) < 100 ? 1 : 0;
            }
        EXPECT_GT(colours.size(), 8u) << page;
        EXPECT_GT(dark, 200) << page;
        // Every widget of the page and the button row lies inside the wizard.
        for (QWidget* child : wizard->findChildren<QWidget*>()) {
            if (!child->isVisible() || child->isWindow())
                continue;
            const QRect place(child->mapTo(wizard, QPoint(0, 0)), child->size());
            EXPECT_TRUE(wizard->rect().contains(place)) << child->objectName().toStdString() << " page " << page;
        }
        if (page < 3)
            Click(ui.nextButton);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ImportWizardScreens, ::testing::Values(QSize(1366, 768), QSize(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
