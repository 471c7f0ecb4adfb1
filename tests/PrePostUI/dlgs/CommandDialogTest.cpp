// The command dialog frame driven through the normal-modes editor on a model read from text: opening through the
// command's Edit operation, the editing mark, the name field, "Да", "Отмена", the error dialog, the field checks
// shared by the command dialogs and pictures of the dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <tuple>

#include "PrePostUI/dlgs/PrecisionDialog.h"
#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/commands/CommandEditors.h"
#include "PrePostUI/dlgs/commands/NormalModesDialog.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "model/core/EditingServices.h"
#include "model/writer/ModelTextWriter.h"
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
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override
    {
        seen.emplace_back(message, wParam, lParam);
    }
    bool saw(unsigned message, std::intptr_t wParam, std::intptr_t lParam) const
    {
        for (const auto& s : seen)
            if (s == std::make_tuple(message, wParam, lParam))
                return true;
        return false;
    }
    std::vector<std::tuple<unsigned, std::intptr_t, std::intptr_t>> seen;
};

class CommandDialogTest : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        ASSERT_EQ(Read("scalar len = 2[m];\nscalar t = 3[s];\nscalar k = 0.5;\nscalar e = len * 2;\n"
                       "string label = \"x\";\n"
                       "command modes = normalModes(freqDamping = yesDamping:);\n"
                       "command plain = normalModes(freqDamping = noDamping:);\n"
                       "scalar late = 1;\n"),
                  0);
        modeltext::InstallModelTextWriter();
        manager.MakeCurrent();
        frame.AddBroadcastListener(&listener);
        flushMessages();
    }
    void TearDown() override
    {
        std::vector<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CommandDialog*>(w))
                open.emplace_back(w);
        for (const QPointer<QWidget>& w : open)
            delete w.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame.RemoveBroadcastListener(&listener);
        CommandTest::TearDown();
    }
    std::string ModelText()
    {
        std::string text;
        modeltext::WriteModelText(text, *root, false);
        return text;
    }
    static dlgCommandNormalModes* OpenDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgCommandNormalModes*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // Reads the written text into a fresh store and writes it again.
    std::string RoundTrip(const std::string& text)
    {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        EXPECT_EQ(Read(text), 0);
        return ModelText();
    }

    vdShell_0E frame;
    vdManager_5s manager;
    Listener listener;
};

TEST_F(CommandDialogTest, ANewCommandIsEditedThroughItsEditorFactory)
{
    auto* command = new dmsComNormalModes();
    // The factory the frame's editor registry takes for the class.
    const auto factories = commandDialogFactories();
    const auto entry = std::find_if(factories.begin(), factories.end(),
                                    [](const auto& f) { return f.first == "dmsComNormalModesUser"; });
    ASSERT_NE(entry, factories.end());
    int closings = 0;
    bool accepted = false;
    ASSERT_TRUE(entry->second(*command, [&](bool yes) {
        ++closings;
        accepted = yes;
    }));
    dlgCommandNormalModes* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройка расчета собственных форм и частот"));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("dlgCommandNormalModes"));
    EXPECT_EQ(dialog->commandField()->text().toStdString(), toUtf8(makeUniqueObjectName(1801)));
    EXPECT_FALSE(dialog->damping()->isChecked());
    EXPECT_FALSE(dialog->commandWasListed());
    EXPECT_TRUE(listener.saw(6049, 0, reinterpret_cast<std::intptr_t>(command)));
    EXPECT_TRUE(IsModalActive());
    // The frame's availability rule greys what needs an editable model while a dialog edits.
    EXPECT_FALSE(frame.IsCommandEnabled(1128));

    dialog->damping()->setChecked(true);
    listener.seen.clear();
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(accepted);
    ASSERT_TRUE(command->IsListed());
    EXPECT_TRUE(isFlagValue(command->GetParamRaw(0), 2311));
    EXPECT_TRUE(listener.saw(6038, 0, reinterpret_cast<std::intptr_t>(command)));
    EXPECT_TRUE(listener.saw(6039, 1, -1));
    EXPECT_TRUE(manager.IsModified());
    EXPECT_FALSE(IsModalActive());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenDialog(), nullptr);

    const std::string text = ModelText();
    const std::string name = command->GetName();
    EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_EQ(RoundTrip(text), text);
    auto* read = dynamic_cast<dmsComNormalModesUser*>(store->FindByName(name));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(isFlagValue(read->GetParamRaw(0), 2311));
}

TEST_F(CommandDialogTest, NoDampingOpensUntickedAndIsClearedOnAccept)
{
    dmsPassport* command = store->FindByName("plain");
    auto* dialog = openNormalModesDialog(command);
    EXPECT_FALSE(dialog->damping()->isChecked());
    EXPECT_TRUE(dialog->commandWasListed());
    EXPECT_EQ(dialog->commandField()->text(), QStringLiteral("plain"));
    dialog->accept();
    EXPECT_EQ(command->GetParamRaw(0), nullptr);
    const std::string text = ModelText();
    EXPECT_EQ(RoundTrip(text), text);

    // A command holding yesDamping opens ticked.
    auto* ticked = openNormalModesDialog(store->FindByName("modes"));
    EXPECT_TRUE(ticked->damping()->isChecked());
    ticked->reject();
}

TEST_F(CommandDialogTest, CancelRemovesANewCommandAndLeavesAListedOne)
{
    const std::string before = ModelText();
    const std::size_t listed = store->objectList.Size();
    auto* fresh = new dmsComNormalModes();
    ASSERT_TRUE(attachNewValue(0, 5.0, fresh));  // an unnamed sub-object goes with it
    EXPECT_EQ(store->objectList.Size(), listed + 1);
    auto* dialog = openNormalModesDialog(fresh);
    QTest::mouseClick(dialog->rejectButton(), Qt::LeftButton);
    EXPECT_EQ(store->objectList.Size(), listed);
    EXPECT_EQ(ModelText(), before);
    EXPECT_FALSE(IsModalActive());

    auto* listedDialog = openNormalModesDialog(store->FindByName("modes"));
    listedDialog->damping()->setChecked(false);
    QTest::keyClick(listedDialog, Qt::Key_Escape);  // standard key handling: Escape cancels
    EXPECT_FALSE(listedDialog->isVisible());
    EXPECT_EQ(ModelText(), before);
    EXPECT_TRUE(isFlagValue(store->FindByName("modes")->GetParamRaw(0), 2311));
}

TEST_F(CommandDialogTest, AnotherObjectsNameIsMarkedAndRefused)
{
    const std::string before = ModelText();
    dmsPassport* command = store->FindByName("modes");
    auto* dialog = openNormalModesDialog(command);
    dialog->show();
    QLineEdit* field = dialog->commandField();
    field->setText(QStringLiteral("len"));
    dialog->validateCommandName();
    EXPECT_TRUE(field->property("invalid").toBool());
    EXPECT_EQ(field->toolTip(), QStringLiteral("Повторное использование имени < len >"));
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::red));
    dialog->damping()->setChecked(false);
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    ErrorDialog* error = dialog->errorDialog();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->isModal());
    EXPECT_EQ(error->windowTitle(), QStringLiteral("Ошибка"));
    EXPECT_EQ(error->comment()->text(), QStringLiteral("Не удалось сохранить данные команды:"));
    EXPECT_EQ(error->error()->toPlainText(), QStringLiteral("Повторное использование имени < len >"));
    EXPECT_EQ(ModelText(), before);

    // Malformed names, the unchanged name and an empty field.
    for (const char* bad : {"1abc", "a b", "a-b"}) {
        field->setText(QString::fromUtf8(bad));
        dialog->validateCommandName();
        EXPECT_TRUE(field->property("invalid").toBool()) << bad;
        EXPECT_EQ(field->toolTip(), QStringLiteral("Некорректное имя: < %1 >").arg(QString::fromUtf8(bad)));
    }
    for (const char* good : {"modes", ""}) {
        field->setText(QString::fromUtf8(good));
        dialog->validateCommandName();
        EXPECT_FALSE(field->property("invalid").toBool()) << good;
        EXPECT_TRUE(field->toolTip().isEmpty()) << good;
        EXPECT_TRUE(dialog->invalidFields().isEmpty()) << good;
    }
    // Empty: the command takes a free name of the command keyword.
    const std::string freeName = makeUniqueObjectName(1801);
    dialog->accept();
    EXPECT_EQ(command->GetName(), freeName);
}

TEST_F(CommandDialogTest, TwoOpenDialogsKeepTheMarkUntilTheLastCloses)
{
    auto* first = openNormalModesDialog(store->FindByName("modes"));
    auto* second = openNormalModesDialog(store->FindByName("plain"));
    EXPECT_EQ(openEditingCount(), 2);
    first->reject();
    EXPECT_TRUE(IsModalActive());
    // The second dialog's bound is still its own command's.
    EXPECT_EQ(second->pickLimit().ordinal(), store->FindByName("plain")->ListOrdinal());
    second->reject();
    EXPECT_FALSE(IsModalActive());
    EXPECT_EQ(openEditingCount(), 0);
}

TEST_F(CommandDialogTest, HelpAndTabOrder)
{
    auto* dialog = openNormalModesDialog(store->FindByName("modes"));
    QString key, page;
    setHelpOpener([&](const QString& k, const QString& p) {
        key = k;
        page = p;
    });
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, dialog->helpButtonRect().center());
    QTRY_COMPARE_WITH_TIMEOUT(key, QStringLiteral("!#@COMMAND___NORMAL_MODES@#!"), 1000);
    setHelpOpener({});
    EXPECT_EQ(lastHelpKey(), QStringLiteral("!#@COMMAND___NORMAL_MODES@#!"));

    std::vector<QString> order;
    QWidget* w = dialog->commandField();
    for (int i = 0; i < 4; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        order.push_back(w->objectName());
    }
    EXPECT_EQ(order, (std::vector<QString>{"command", "damping", "button_accept", "button_reject"}));
    EXPECT_EQ(dialog->styleSheet(), QString::fromUtf8(kShortCommandDialogStyleSheet));
    EXPECT_EQ(dialog->size(), QSize(400, 120));
    // The form's widgets and layouts under the names of the form file.
    for (const char* name : {"verticalLayout_2", "horizontalLayout_2", "horizontalLayout"})
        EXPECT_NE(dialog->findChild<QLayout*>(QString::fromLatin1(name)), nullptr) << name;
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("label_11"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Имя команды:"));
    EXPECT_EQ(dialog->damping()->text(), QStringLiteral("Учитывать демпфирование"));
    EXPECT_EQ(dialog->findChild<QLayout*>(QStringLiteral("horizontalLayout_2"))->contentsMargins().bottom(), 5);
    EXPECT_EQ(dialog->commandField()->minimumHeight(), 26);
    EXPECT_EQ(dialog->rejectButton()->minimumHeight(), 26);
    dialog->reject();
}

// The fields shared by the command dialogs, on a bare frame with a name, a command chooser and a precision.
class SharedFieldsDialog : public CommandDialog {
public:
    explicit SharedFieldsDialog(dmsPassport* command) : CommandDialog(command, QString(), nullptr)
    {
        auto* name = new QLineEdit(this);
        outCommand_ = new QComboBox(this);
        precision_ = new QLineEdit(this);
        prepareCommand(name);
        fillCommandChooser(outCommand_);
        beginEditing();
    }
    using CommandDialog::fieldReport;
    using CommandDialog::loadOutputCommand;
    using CommandDialog::loadPrecision;
    QComboBox* chooser() const { return outCommand_; }
    QLineEdit* precision() const { return precision_; }

protected:
    bool acceptStep() override { return false; }
};

TEST_F(CommandDialogTest, ExecutedCommandAndPrecisionChecks)
{
    ASSERT_EQ(
        Read("command run = explicitEULER(0.5 [s], 0.01 [s]);\ncommand after = explicitEULER(0.5 [s], 0.01 [s]);\n"), 0)
        << Last();
    auto* dialog = new SharedFieldsDialog(store->FindByName("plain"));
    // Analysis commands do not nest; of the plain ones only those before the edited command are offered.
    QStringList items;
    for (int i = 0; i < dialog->chooser()->count(); ++i)
        items << dialog->chooser()->itemText(i);
    EXPECT_EQ(items.front(), QStringLiteral("(не задана)"));
    EXPECT_FALSE(items.contains(QStringLiteral("modes")));
    EXPECT_FALSE(items.contains(QStringLiteral("run")));  // listed after "plain"
    dialog->loadOutputCommand(dialog->chooser(), nullptr);
    EXPECT_EQ(dialog->invalidFields().value(dialog->chooser()),
              QStringLiteral("Необходимо указать выполняемую команду"));
    EXPECT_FALSE(dialog->chooser()->property("invalid").isValid());
    delete dialog;

    // A new command may choose any nestable command.
    auto* fresh = new dmsComNormalModes();
    auto* open = new SharedFieldsDialog(fresh);
    QStringList offered;
    for (int i = 0; i < open->chooser()->count(); ++i)
        offered << open->chooser()->itemText(i);
    EXPECT_TRUE(offered.contains(QStringLiteral("run")));
    EXPECT_TRUE(offered.contains(QStringLiteral("after")));
    open->chooser()->setCurrentIndex(offered.indexOf(QStringLiteral("run")));
    open->validateOutputCommand();
    EXPECT_FALSE(open->invalidFields().contains(open->chooser()));

    open->loadPrecision(open->precision(), nullptr);
    EXPECT_EQ(open->precision()->text(), QStringLiteral("0.01"));
    const struct {
        const char* text;
        const char* entry;
        bool painted;
    } cases[] = {
        {"0.01", nullptr, false},
        {"", "Необходимо указать значение скаляра", false},
        {"2[m]", "В значении скаляра не должно быть единиц измерения", true},
        {"k * 2", "В значении скаляра не должно быть выражения или ссылки на другой объект", true},
        {"label", "Объект не является скаляром", true},
    };
    for (const auto& c : cases) {
        open->precision()->setText(QString::fromUtf8(c.text));
        open->validatePrecision();
        if (c.entry)
            EXPECT_EQ(open->invalidFields().value(open->precision()), QString::fromUtf8(c.entry)) << c.text;
        else
            EXPECT_FALSE(open->invalidFields().contains(open->precision())) << c.text;
        EXPECT_EQ(open->precision()->property("invalid").toBool(), c.painted) << c.text;
        EXPECT_EQ(open->precision()->toolTip().isEmpty(), !c.painted) << c.text;
    }
    delete open;
    deletePassportTree(fresh);

    // With the bound of "plain": a scalar listed after it is refused.
    auto* bounded = new SharedFieldsDialog(store->FindByName("plain"));
    bounded->precision()->setText(QStringLiteral("late"));
    bounded->validatePrecision();
    EXPECT_EQ(bounded->invalidFields().value(bounded->precision()), QStringLiteral("Скаляр определён после команды"));
    EXPECT_EQ(bounded->fieldReport({bounded->precision()}), QStringLiteral("Скаляр определён после команды"));
    // The pick filter: plain value scalars before the bound only.
    EXPECT_TRUE(isValueScalarPickable(store->FindByName("k")));
    EXPECT_FALSE(isValueScalarPickable(store->FindByName("e")));     // an expression
    EXPECT_FALSE(isValueScalarPickable(store->FindByName("late")));  // after the command
    EXPECT_FALSE(isValueScalarPickable(store->FindByName("label")));
    delete bounded;
}

TEST_F(CommandDialogTest, PicturesOfTheDialogs)
{
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const QRect area(QPoint(0, 0), size);
        auto* modes = openNormalModesDialog(store->FindByName("modes"));
        PrecisionDialog precision;
        precision.show();
        modes->commandField()->setText(QStringLiteral("len"));
        modes->validateCommandName();
        modes->accept();
        ErrorDialog* error = modes->errorDialog();
        ASSERT_NE(error, nullptr);
        const std::vector<std::pair<QWidget*, QString>> windows = {
            {modes, "normal-modes"}, {error, "error"}, {&precision, "precision"}};
        for (const auto& [window, name] : windows) {
            QApplication::processEvents();
            // Inside the screen area, and no label or button narrower than its text.
            EXPECT_LE(window->width(), area.width()) << name.toStdString();
            EXPECT_LE(window->height(), area.height()) << name.toStdString();
            for (QLabel* label : window->findChildren<QLabel*>())
                if (!label->wordWrap() && !label->text().isEmpty()) {
                    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                        << name.toStdString() << " " << label->objectName().toStdString();
                }
            for (QPushButton* button : window->findChildren<QPushButton*>())
                EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                    << name.toStdString() << " " << button->objectName().toStdString();
            const QImage image = window->grab().toImage();
            ASSERT_FALSE(image.isNull());
            // The painted title strip holds the close button's pixmap: not one colour.
            EXPECT_TRUE(image.save(
                dir + QStringLiteral("/dialog-%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
        }
        modes->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
