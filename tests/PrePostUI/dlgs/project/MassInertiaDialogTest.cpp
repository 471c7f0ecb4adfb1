// The mass-inertia dialogs on a tree built by hand: the calculation list, the nesting warnings, coordinate
// systems, the value labels, "Формат" and the report file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>

#include "PrePostUI/dlgs/project/MassInertiaDialogs.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "shell/platform/QtBridge.h"

namespace {

using namespace vd::window;

// QApplication keeps a reference to argc and uses argv for as long as it lives, so argc, the name
// and the array are static. The object is made on the first call and reused by every later test,
// because a process may hold only one QApplication at a time.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Appends a child and returns a raw pointer to it, while the parent's vector owns it. The full
// name joins the parent's full name with a dot; the project has an empty one, so its children are
// plain "b1" or "sub" and the next level is "sub.b3". For the six listed type codes, the code is
// also put into the types set of the item and of each ancestor: adding b2.n (1009) marks n, b2,
// the project and the root. A sub-model (1002) adds no code of its own and gets 1012 only through
// b3.
objectItemMIP* add(objectItem& parent, const QString& name, int type)
{
    auto item = std::make_unique<objectItemMIP>();
    item->name = name;
    item->fullName = parent.fullName.isEmpty() ? name : parent.fullName + QLatin1Char('.') + name;
    item->typeCode = item->targetTypeCode = type;
    item->parent = &parent;
    // The pointer is taken before the move, since item is null afterwards.
    objectItemMIP* self = item.get();
    parent.children.push_back(std::move(item));
    for (objectItem* p = self; p; p = p->parent)
        if (type == 1005 || type == 1009 || type == 1012 || type == 1025 || type == 1039 || type == 1042)
            p->types.insert(type);
    return self;
}

// Sets just the mass and the x of the mass centre, so the bodies act as points on the x axis and
// the expected tensors can be worked out by hand. Any data the item held before is replaced.
void withMass(objectItemMIP* item, double m, double x)
{
    auto mic = std::make_unique<MassInertia>();
    mic->mass = m;
    mic->cx = x;
    item->data = std::move(mic);
}

// Project: b1 (2 kg at the origin), b2 (2 kg at x = 2) with the node b2.n turned +90 degrees about z,
// sub.b3, the flexible body fx with its part fx.part, and a solid s.
void buildTree(objectItem* root)
{
    // The project gets a name but no full name, which is what keeps its name out of the dotted
    // paths. The reference p stays good after the move because only the unique_ptr changes hands,
    // not the object.
    auto project = std::make_unique<objectItem>();
    project->name = QStringLiteral("<новый>");
    project->parent = root;
    objectItem& p = *project;
    root->children.push_back(std::move(project));
    withMass(add(p, QStringLiteral("b1"), 1012), 2, 0);
    objectItemMIP* b2 = add(p, QStringLiteral("b2"), 1012);
    withMass(b2, 2, 2);
    auto frame = std::make_unique<NodeFrame>();
    // Three rows of three. The columns are the node's axes in the global system: its x axis is (0,
    // 1, 0) and its y axis is (-1, 0, 0). The global point (1, 0, 0) therefore has the node
    // coordinates (0, -1, 0), which the first test expects for the mass centre.
    const double axes[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(std::begin(axes), std::end(axes), frame->orientation);
    add(*b2, QStringLiteral("n"), 1009)->data = std::move(frame);
    objectItemMIP* sub = add(p, QStringLiteral("sub"), 1002);
    withMass(add(*sub, QStringLiteral("b3"), 1012), 1, 0);
    // A whole and its part that both carry mass: fx and fx.part in one list would count the part
    // twice, which is the case the nesting warnings are tested on.
    objectItemMIP* fx = add(p, QStringLiteral("fx"), 1039);
    withMass(fx, 3, 0);
    withMass(add(*fx, QStringLiteral("part"), 1012), 1, 0);
    withMass(add(p, QStringLiteral("s"), 1005), 5, 0);
}

class MassInertiaDialogTest : public ::testing::Test {
protected:
    // Builds the unit table once per process, then fixes everything the label texts depend on: SI
    // units and three digits after the point, so that 4 kg reads "4.000e+00 [kg]". The visual
    // settings are shared by the whole process, so a copy is kept for TearDown.
    void SetUp() override
    {
        App();
        if (unitSystemList().empty())
            buildUnitSystems();
        selectUnitSystem("SI");
        saved = VisualSettings::instance();
        VisualSettings::instance().digits_after_point = 3;
        VisualSettings::instance().min_not_zero = 1e-10;
        // Takes the place of running a dialog modally: a message box is noted as "title: text" and
        // answered with 0 at once, so no test waits for a user. The lambda holds this and must be
        // removed before the fixture goes.
        vdwin::setModalHook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            return 0;
        });
        dialog = new MIC_objectDialog;
        dialog->setTreeBuilder(buildTree);
        tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        list = dialog->findChild<QListWidget*>(QStringLiteral("listWidget_out"));
        systems = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_coordinateSystem"));
        mode = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_objectOrNode"));
    }
    // The dialog goes first, then the hook that points into this fixture, then the shared settings
    // get back their saved values. Deleting through the QPointer is harmless if the dialog is
    // already gone, as it then yields null.
    void TearDown() override
    {
        delete dialog.data();
        vdwin::setModalHook(nullptr);
        VisualSettings::instance() = saved;
    }
    QString label(const char* name) const { return dialog->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // Sends the tree's signal directly instead of moving a mouse. The name is looked up in the
    // source model, but the view shows the proxy, so the index must be mapped first. A failed
    // ASSERT_TRUE leaves only this helper, not the calling test.
    void doubleClick(const QString& fullName)
    {
        const QModelIndex source = dialog->treeModel()->findItemByFullName(fullName);
        ASSERT_TRUE(source.isValid()) << fullName.toStdString();
        emit tree->doubleClicked(dialog->proxyModel()->mapFromSource(source));
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    VisualSettings saved;
    QStringList boxes;
    QPointer<MIC_objectDialog> dialog;
    QTreeView* tree = nullptr;
    QListWidget* list = nullptr;
    QComboBox* systems = nullptr;
    QComboBox* mode = nullptr;
};

TEST_F(MassInertiaDialogTest, TheListSumsInTheChosenSystem)
{
    // An empty list shows zeros.
    EXPECT_EQ(label("label_mass"), QStringLiteral("0.000e+00 [kg]"));
    // Values that can be negative keep a blank where the minus would stand, which the mass label
    // does not have.
    EXPECT_EQ(label("label_massTensorZZ"), QStringLiteral(" 0.000e+00"));
    dialog->selectObject(QStringLiteral("b1"));
    doubleClick(QStringLiteral("b2"));
    doubleClick(QStringLiteral("b2"));  // listed already: no change, no message
    EXPECT_EQ(listed(), (QStringList{"b1", "b2"}));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(label("label_mass"), QStringLiteral("4.000e+00 [kg]"));
    // Two masses of 2 kg at x = 0 and x = 2 have their centre at (2·0 + 2·2) / 4 = 1. About it
    // each lies 1 m away along x, so YY is 2·1 + 2·1 = 4, while XX is 0 because both lie on the x
    // axis.
    EXPECT_EQ(label("label_massCenterX"), QStringLiteral(" 1.000e+00"));
    EXPECT_EQ(label("label_massTensorYY"), QStringLiteral(" 4.000e+00"));
    EXPECT_EQ(label("label_massTensorXX"), QStringLiteral(" 0.000e+00"));
    // About the origin of "Проект": the global origin.
    dialog->findChild<QRadioButton*>(QStringLiteral("radioButton_relativeCoordinateSystem"))->setChecked(true);
    // About the origin the first body adds nothing and the second adds 2·2² = 8.
    EXPECT_EQ(label("label_massTensorZZ"), QStringLiteral(" 8.000e+00"));
    dialog->findChild<QRadioButton*>(QStringLiteral("radioButton_relativeMassCenter"))->setChecked(true);
    // Coordinate systems: the node enters the list once and is chosen; the calculation list stays.
    mode->setCurrentIndex(1);
    // With the mode at index 1 a double click feeds the combo box of systems instead of the
    // calculation list. Both clicks lead to the same node, so the count is 2: "Проект" and b2.n.
    doubleClick(QStringLiteral("b2"));  // a body's branch: its node is found
    doubleClick(QStringLiteral("b2.n"));
    EXPECT_EQ(systems->count(), 2);
    EXPECT_EQ(systems->currentText(), QStringLiteral("b2.n"));
    EXPECT_EQ(listed().size(), 2);
    // The node's frame is turned but not shifted, so the centre at global x = 1 becomes y = -1.
    // The bodies now lie along the node's y axis, which swaps the values of XX and YY and leaves
    // ZZ as it was.
    EXPECT_EQ(label("label_massCenterY"), QStringLiteral("-1.000e+00"));
    EXPECT_EQ(label("label_massCenterX"), QStringLiteral(" 0.000e+00"));
    EXPECT_EQ(label("label_massTensorXX"), QStringLiteral(" 4.000e+00"));
    EXPECT_EQ(label("label_massTensorYY"), QStringLiteral(" 0.000e+00"));
    EXPECT_EQ(label("label_massTensorZZ"), QStringLiteral(" 4.000e+00"));
    // Delete on "Проект" in the systems' pop-up removes nothing; on the node it removes the node.
    QAbstractItemView* popup = systems->view();
    popup->setCurrentIndex(systems->model()->index(0, 0));
    // The key press goes straight to the pop-up view, which need not be open. The same event
    // object serves all the sends in this test.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(popup, &del);
    EXPECT_EQ(systems->count(), 2);
    popup->setCurrentIndex(systems->model()->index(1, 0));
    QApplication::sendEvent(popup, &del);
    EXPECT_EQ(systems->count(), 1);
    // Once the chosen node is removed, the labels are computed in the project's system again, so x
    // is back at 1.
    EXPECT_EQ(label("label_massCenterX"), QStringLiteral(" 1.000e+00"));
    // Another kind empties the list; Delete in the list removes the selected entries.
    mode->setCurrentIndex(0);
    dialog->findChild<QComboBox*>(QStringLiteral("comboBox_objectType"))->setCurrentIndex(1);
    EXPECT_TRUE(listed().isEmpty());
    // The solid s, of type 1005, can be listed now that the object type has changed; its 5 kg
    // replace the former sum.
    doubleClick(QStringLiteral("s"));
    EXPECT_EQ(label("label_mass"), QStringLiteral("5.000e+00 [kg]"));
    list->item(0)->setSelected(true);
    QApplication::sendEvent(list, &del);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(label("label_mass"), QStringLiteral("0.000e+00 [kg]"));
}

TEST_F(MassInertiaDialogTest, NestedObjectsAreRefusedWithAWarning)
{
    // A sub-model is never of the chosen kind: its branch is walked.
    doubleClick(QStringLiteral("sub"));
    // The entry is the body found inside the branch, under its full name, and not the sub-model
    // itself.
    EXPECT_EQ(listed(), (QStringList{"sub.b3"}));
    // The part is listed first and the whole is tried after it. The reverse order further down has
    // its own message, so both directions of the check are covered.
    doubleClick(QStringLiteral("fx.part"));
    doubleClick(QStringLiteral("fx"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Предупреждение: Выбранный объект (fx) частично включен в список для "
                                       "рассчета (fx.part)"));
    // The widget is emptied directly, behind the dialog's methods. That fx is then taken without a
    // message shows that the nesting check works on what the widget holds.
    list->clear();
    doubleClick(QStringLiteral("fx"));
    doubleClick(QStringLiteral("fx.part"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], QStringLiteral("Предупреждение: Выбранный объект (fx.part) является частью включенного в "
                                       "список для рассчета объекта (fx)"));
    EXPECT_EQ(listed(), (QStringList{"fx"}));
    // An unknown name leaves the list empty.
    dialog->selectObject(QStringLiteral("nothing"));
    // fx stood in the list before the call, so selectObject drops the earlier entries even when it
    // finds nothing to put in.
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(MassInertiaDialogTest, TheReportIsWrittenWithItsExtensionOrRefused)
{
    dialog->selectObject(QStringLiteral("b1"));
    doubleClick(QStringLiteral("b2"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(dialog->writeReport(dir.filePath(QStringLiteral("report"))));
    QFile file(dir.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Fourteen lines joined by thirteen newlines. Headings and values share the numbering from 0,
    // so an added or removed line shifts each index checked below.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(lines[1], QStringLiteral("\tb1, b2"));
    EXPECT_EQ(lines[3], QStringLiteral("\tПроект"));
    EXPECT_EQ(lines[5], QStringLiteral("\t4.000e+00 [kg]"));
    EXPECT_EQ(lines[7], QStringLiteral("\tx =  1.000e+00  [m]"));
    EXPECT_EQ(lines[10], QStringLiteral("Тензор инерции (относительно центра масс):"));
    // The second row of the tensor: the 4 in the middle is YY, between two products of inertia
    // that are 0 for bodies on one axis.
    EXPECT_EQ(lines[12], QStringLiteral("\t 0.000e+00  [kg m2]\t\t 4.000e+00  [kg m2]\t\t 0.000e+00  [kg m2]"));
    EXPECT_EQ(boxes.last(), QStringLiteral("Запись файла: Файл успешно сохранен: ") + file.fileName());
    // "TXT" is kept; a second write replaces the file.
    ASSERT_TRUE(dialog->writeReport(dir.filePath(QStringLiteral("R.TXT"))));
    // The extension is compared without regard to case; otherwise the file would be named
    // "R.TXT.txt".
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("R.TXT"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("R.TXT.txt"))));
    // "Формат" with more digits shows in the report.
    VisualSettings::instance().digits_after_point = 5;
    // The call goes by name through the meta-object, so changeFormat must stay a slot or be
    // invokable. A rename would still compile, and the label below would keep three digits.
    QMetaObject::invokeMethod(dialog, "changeFormat");
    EXPECT_EQ(label("label_mass"), QStringLiteral("4.00000e+00 [kg]"));
    ASSERT_TRUE(dialog->writeReport(dir.filePath(QStringLiteral("report.txt"))));
    // QFile refuses to open a file that is already open, so it is closed before the new content is
    // read from the start.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("\t4.00000e+00 [kg]")));
    // A folder that does not exist: a warning and no file; no success is said.
    boxes.clear();
    EXPECT_FALSE(dialog->writeReport(dir.filePath(QStringLiteral("missing/report"))));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Запись файла: Не удалось"))) << boxes[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/report.txt"))));
}

TEST_F(MassInertiaDialogTest, TheReportButtonAsksForTheFileThroughTheModalHook)
{
    dialog->selectObject(QStringLiteral("b1"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList asked;
    int answer = QDialog::Accepted;
    // Replaces the hook from SetUp, since this test must also answer the file chooser. It captures
    // by reference, so a later change of answer alters what the same hook returns.
    vdwin::setModalHook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            return 0;
        }
        auto* chooser = qobject_cast<QFileDialog*>(&d);
        if (!chooser)
            return 0;
        // Three strings are noted per chooser: title, starting folder and filters. The full
        // comparison of asked below thus also shows that the chooser came up exactly once.
        asked << chooser->windowTitle() << chooser->directory().absolutePath() << chooser->nameFilters().join('|');
        EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(chooser->parentWidget(), dialog.data());
        // Picks a name without an extension in the temporary folder, although the chooser opens in
        // the home folder, so nothing is written there. The name is Cyrillic, which tests that
        // such file names survive.
        chooser->selectFile(dir.filePath(QStringLiteral("таблица")));
        return answer;
    });
    QPushButton* save = dialog->findChild<QPushButton*>(QStringLiteral("button_save"));
    ASSERT_NE(save, nullptr);
    save->click();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Сохранить файл"), QDir::homePath(),
                                  QStringLiteral("Запись таблицы в файл (*.txt)")}));
    const QString written = dir.filePath(QStringLiteral("таблица.txt"));
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_EQ(boxes.last(), QStringLiteral("Запись файла: Файл успешно сохранен: ") + written);
    // A cancelled chooser writes nothing and says nothing.
    QFile::remove(written);
    boxes.clear();
    // The hook still selects a file, so only the returned code tells the dialog that the user gave
    // up.
    answer = QDialog::Rejected;
    save->click();
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MassInertiaDialogTest, TheProjectDialogShowsTheSumInTheCurrentUnits)
{
    selectUnitSystem("CGS");
    // Made on the heap because the dialog deletes itself on closing; the QPointer lets the test
    // see that.
    auto* project = new MIC_projectDialog;
    QPointer<MIC_projectDialog> guard(project);
    // The function adds to the sum it is handed, so m has to arrive as zero. The two bodies equal
    // b1 and b2 of the tree: 2 kg at x = 0 and at x = 2.
    project->setCalculationFunction([](MassInertia& m) {
        MassInertia a;
        a.mass = 2;
        MassInertia b = a;
        b.cx = 2;
        m += a;
        m += b;
    });
    EXPECT_EQ(project->findChild<QGroupBox*>(QStringLiteral("groupBox_tensor"))->title(),
              QStringLiteral("Тензор инерции [g cm2] (относительно центра масс)"));
    // In CGS the 4 kg are 4000 g, the centre at 1 m is 100 cm, and 4 kg m2 are 4·1000·100² = 4e7 g
    // cm2.
    EXPECT_EQ(project->findChild<QLabel*>(QStringLiteral("label_mass"))->text(), QStringLiteral("4.000e+03 [g]"));
    EXPECT_EQ(project->findChild<QLabel*>(QStringLiteral("label_massCenterX"))->text(), QStringLiteral(" 1.000e+02"));
    EXPECT_EQ(project->findChild<QLabel*>(QStringLiteral("label_massTensorZZ"))->text(), QStringLiteral(" 4.000e+07"));
    // Closing deletes the dialog.
    project->reject();
    // A deferred deletion waits for an event loop, and none runs here, so the event is delivered
    // by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The unit system is chosen for the whole process and TearDown does not touch it.
    selectUnitSystem("SI");
}

}  // namespace
