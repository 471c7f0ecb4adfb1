/*
 * Builds the settings form from a table of check boxes and moves values between its widgets and
 * the VisualSettings and PathSettings singletons. The constructor creates the widgets, connects
 * them and then loads the stored values. From there the update slots keep dependent fields in step
 * with their boxes, and reset changes widgets alone. Accepting first checks that the folder name
 * survives the settings' encoding, then writes everything and closes, while rejecting leaves the
 * stored settings as they were. Widgets are found by object name, so the names in the table tie
 * together the layout, the connections and the saving code.
 */
#include "PrePostUI/dlgs/settings/ProgramSettingsDialog.h"

#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdint>
#include <limits>

#include "PrePostUI/dlgs/base/CheckBox.h"
#include "PrePostUI/dlgs/settings/SettingsDialogSupport.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "shell/FrameSwitches.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vd::window {
namespace {

// One check box tied to one bool setting. The name serves as the Qt object name and as the key for
// box(), so renaming a row means changing each box("...") call and name comparison that uses it.
struct BoxRow {
    int section;
    const char* name;
    const char* caption;
    // A pointer to member, so one loop can read or write any row as v.*b.setting without a branch
    // per setting.
    bool VisualSettings::*setting;
    bool byDefault;
};

// Row order within a section is both the order on screen and the tab order. The section must be 0
// to 4: a row outside that range would get no widget, and box() would then return null to the
// loops that read and write the settings.
const BoxRow kBoxes[] = {
    {0, "do_write_cache", "Записывать результаты расчёта в буфер", &VisualSettings::write_cache, true},
    {0, "do_write_complex_command",
     "Записывать результаты расчёта команды параметрического анализа и команды анализа методом Монте-Карло в виде "
     "отдельных проектов",
     &VisualSettings::write_complex_command, false},
    {1, "do_show_units_tips", "Включить подсказку для ввода единиц измерения", &VisualSettings::tips_units, true},
    {1, "do_show_method_tips", "Включить подсказку для ввода метода создания объекта", &VisualSettings::tips_method,
     true},
    {1, "do_show_object_tips", "Включить подсказку для выбора объекта", &VisualSettings::tips_object, true},
    {2, "do_show_welcome", "Показывать окно \"Добро пожаловать\"", &VisualSettings::welcome_show, true},
    {2, "do_check_exist", "Показывать только существующие проекты", &VisualSettings::welcome_check_exist, true},
    {2, "do_open_on_select", "Открывать проект при выборе из списка", &VisualSettings::welcome_open_on_select, true},
    {3, "do_repeat_journal", "Автоматический повтор воспроизведения результатов расчёта",
     &VisualSettings::repeat_journal, false},
    {3, "do_enable_sound", "Включить звуковой сигнал", &VisualSettings::sound, true},
    {3, "do_show_3d_view", "Открывать Вид проекта при открытии проекта", &VisualSettings::view3d_show, true},
    {4, "do_show_calc_progress", "Включить контроль хода расчёта", &VisualSettings::calc_progress, true},
    {4, "do_print_precise_time", "Вывод точного времени модели", &VisualSettings::print_precise_time, true},
    {4, "do_auto_save", "Включить автосохранение проекта", &VisualSettings::auto_save, true},
};

// Indexed by BoxRow::section. The constructor's section loop and its label name array have the
// same length, so a new section means extending all three.
const char* kSections[5] = {"Запись результатов расчёта", "Подсказки при вводе", "Окно \"Добро пожаловать\"",
                            "Настройки отображения", "Работа с проектом"};
const char* kReadOnlyStyle = "QLineEdit:read-only { background: #eee; color: gray; }";

// True while the shell reports a run state other than 0. Without a shell instance nothing can be
// running, so the answer is false and the recording options stay editable.
bool busy()
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    return shell && shell->RunState() != 0;
}

// Makes the widget's style evaluate its style sheet again. Without it a field whose read-only
// state has just changed could keep the colours of its former state, because the grey look comes
// from a :read-only rule.
void repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
}

}  // namespace

dlgSettings::dlgSettings(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("dlgSettings"));
    setWindowTitle(QStringLiteral("Свойства"));
    resize(560, 750);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Collects the focusable widgets as they are created; the tab chain is built from it at the
    // end, so a widget left out of it has no defined place in the chain.
    QList<QWidget*> order;
    const char* labelNames[5] = {"label", "label_3", "label_4", "label_5", "label_6"};
    for (int section = 0; section < 5; ++section) {
        auto* title = new QLabel(QString::fromUtf8(kSections[section]), this);
        title->setObjectName(QString::fromLatin1(labelNames[section]));
        QFont font = title->font();
        font.setWeight(QFont::Bold);
        title->setFont(font);
        if (section > 0)
            title->setStyleSheet(QStringLiteral("margin-top: 14px;"));
        verticalLayout->addWidget(title);
        auto* line = new QFrame(this);
        // The names run "line", "line_2" up to "line_5": the first section has no number and the
        // others use section + 1.
        line->setObjectName(section == 0 ? QStringLiteral("line") : QStringLiteral("line_%1").arg(section + 1));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        verticalLayout->addWidget(line);
        auto* row = new QHBoxLayout;
        // A fixed 10 pixel spacer indents the controls under their section title.
        row->addItem(new QSpacerItem(10, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
        auto* controls = new QVBoxLayout;
        controls->setObjectName(QStringLiteral("verticalLayout_%1").arg(section + 2));
        row->addLayout(controls, 1);
        verticalLayout->addLayout(row);
        for (const BoxRow& b : kBoxes) {
            if (b.section != section)
                continue;
            auto* check = new CheckBox(this);
            check->setObjectName(QString::fromLatin1(b.name));
            check->setText(QString::fromUtf8(b.caption));
            check->setWordWrap(true);
            controls->addWidget(check);
            order << check;
            // The folder row belongs directly under its check box, so it is built inside the loop
            // right after that box. If this row left the table or changed its name,
            // complex_command_file would stay null and the field setup after the loop would
            // dereference it.
            if (QLatin1String(b.name) == QLatin1String("do_write_complex_command")) {
                auto* path = new QHBoxLayout;
                path->setObjectName(QStringLiteral("horizontalLayout_2"));
                path->setSpacing(2);
                label_complex_command_file = new QLabel(QStringLiteral("Путь к папке:"), this);
                label_complex_command_file->setObjectName(QStringLiteral("label_complex_command_file"));
                complex_command_file = new QLineEdit(this);
                complex_command_file->setObjectName(QStringLiteral("complex_command_file"));
                button_complex_command_file = new QToolButton(this);
                button_complex_command_file->setObjectName(QStringLiteral("button_complex_command_file"));
                button_complex_command_file->setIcon(QIcon(QStringLiteral(":/icons/browse.png")));
                button_complex_command_file->setIconSize(QSize(24, 24));
                button_complex_command_file->setFixedSize(28, 28);
                button_complex_command_file->setToolTip(QStringLiteral("Указать путь к папке для результатов"));
                path->addWidget(label_complex_command_file);
                path->addWidget(complex_command_file, 1);
                path->addWidget(button_complex_command_file);
                controls->addLayout(path);
                order << complex_command_file << button_complex_command_file;
            }
            // Same arrangement for the autosave interval: the field exists only because the table
            // has this row, and it follows its box in the tab order.
            if (QLatin1String(b.name) == QLatin1String("do_auto_save")) {
                auto* interval = new QHBoxLayout;
                interval->setObjectName(QStringLiteral("horizontalLayout_8"));
                interval->setSpacing(2);
                label_auto_save_interval = new QLabel(QStringLiteral("Сохранять каждые n секунд:"), this);
                label_auto_save_interval->setObjectName(QStringLiteral("label_auto_save_interval"));
                auto_save_interval = new QLineEdit(this);
                auto_save_interval->setObjectName(QStringLiteral("auto_save_interval"));
                interval->addWidget(label_auto_save_interval);
                interval->addWidget(auto_save_interval, 1);
                controls->addLayout(interval);
                order << auto_save_interval;
            }
        }
    }
    // Both fields start read-only with their labels disabled, matching unticked boxes;
    // readSettings opens them at the end of the constructor if the stored settings allow it.
    for (QLineEdit* edit : {complex_command_file, auto_save_interval}) {
        edit->setFixedHeight(26);
        edit->setReadOnly(true);
        edit->setStyleSheet(QString::fromLatin1(kReadOnlyStyle));
    }
    label_complex_command_file->setEnabled(false);
    label_auto_save_interval->setEnabled(false);
    button_complex_command_file->setEnabled(false);
    // The expanding spacer takes up spare height, so the sections stay together at the top and the
    // buttons at the bottom.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_7"));
    buttons->setSpacing(2);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const struct {
        const char* name;
        const char* text;
    } pushes[] = {{"button_reset", "По умолчанию"}, {"button_accept", "Да"}, {"button_reject", "Отмена"}};
    for (const auto& p : pushes) {
        auto* b = new QPushButton(QString::fromUtf8(p.text), this);
        b->setObjectName(QString::fromLatin1(p.name));
        b->setFixedHeight(28);
        const bool main = QLatin1String(p.name) == QLatin1String("button_accept");
        // Only "Да" is default or auto-default. A push button with autoDefault on becomes the
        // default while it has the focus, so turning it off on the other two keeps Enter from
        // triggering them.
        b->setDefault(main);
        b->setAutoDefault(main);
        buttons->addWidget(b);
        order << b;
    }
    verticalLayout->addLayout(buttons);
    // Links each widget to the one before it, so it has to run after the last button has been
    // added to the list.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    fitToFrameScreen(this);

    // These boxes control other widgets. Ticks made by the user and ticks set by code both emit
    // toggled, so the dependent fields follow in either case.
    connect(box("do_write_complex_command"), &QCheckBox::toggled, this, &dlgSettings::updateComplexCommand);
    connect(box("do_show_calc_progress"), &QCheckBox::toggled, this, &dlgSettings::updateCalcProgress);
    connect(box("do_auto_save"), &QCheckBox::toggled, this, &dlgSettings::updateAutoSave);
    connect(button_complex_command_file, &QToolButton::clicked, this, &dlgSettings::chooseComplexCommand);
    connect(findChild<QPushButton*>(QStringLiteral("button_reset")), &QPushButton::clicked, this,
            &dlgSettings::resetSettings);
    connect(findChild<QPushButton*>(QStringLiteral("button_accept")), &QPushButton::clicked, this,
            &dlgSettings::accept);
    connect(findChild<QPushButton*>(QStringLiteral("button_reject")), &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it needs every box and field to exist.
    readSettings();
}

dlgSettings::~dlgSettings() = default;

// Looks the box up among the dialog's children on each call. A name that matches no box gives
// null, and the callers use the result without a check.
CheckBox* dlgSettings::box(const char* name) const { return findChild<CheckBox*>(QString::fromLatin1(name)); }

// Loads the stored values into the widgets. The folder is converted from the settings' encoding to
// UTF-8 for display, the reverse of what writeSettings does.
void dlgSettings::readSettings()
{
    const VisualSettings& v = VisualSettings::instance();
    for (const BoxRow& b : kBoxes)
        box(b.name)->setChecked(v.*b.setting);
    complex_command_file->setText(QString::fromStdString(toUtf8(PathSettings::instance().complex_command_file)));
    auto_save_interval->setText(QString::number(v.auto_save_interval));
    // Called explicitly because setChecked emits toggled only when the state changes: a new box is
    // unticked, so a stored false would send no signal and leave the dependent widgets in their
    // initial state.
    updateComplexCommand();
    updateAutoSave();
    updateCalcProgress();
}

// The folder can be edited when no calculation runs and its box is ticked. During a run both
// recording boxes are locked too, so a ticked box still gives a read-only field.
void dlgSettings::updateComplexCommand()
{
    const bool running = busy();
    box("do_write_cache")->setEnabled(!running);
    box("do_write_complex_command")->setEnabled(!running);
    const bool usable = !running && box("do_write_complex_command")->isChecked();
    // Read-only rather than disabled, so the path can still be selected and copied.
    complex_command_file->setReadOnly(!usable);
    label_complex_command_file->setEnabled(usable);
    button_complex_command_file->setEnabled(usable);
    repolish(complex_command_file);
}

// Disables the precise time box without clearing its tick, so ticking the progress box again
// brings the earlier choice back. writeSettings has to combine the two states for that reason.
void dlgSettings::updateCalcProgress()
{
    box("do_print_precise_time")->setEnabled(box("do_show_calc_progress")->isChecked());
}

void dlgSettings::updateAutoSave()
{
    const bool on = box("do_auto_save")->isChecked();
    auto_save_interval->setReadOnly(!on);
    label_auto_save_interval->setEnabled(on);
    repolish(auto_save_interval);
}

// Puts the chosen folder into the text field and nowhere else, so it is still subject to the check
// in accept. Cancelling the chooser, or an empty selection, keeps the text already there.
void dlgSettings::chooseComplexCommand()
{
    // Run through the modal hook like every other dialog of the program.
    QFileDialog chooser(this);
    chooser.setObjectName(QStringLiteral("complexCommandFolderChooser"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    if (vdwin::runModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString folder = chooser.selectedFiles().front();
    if (!folder.isEmpty())
        complex_command_file->setText(folder);
}

// Restores the defaults in the widgets only. The stored settings change when the dialog is
// accepted, so "Отмена" after a reset still keeps the old values.
void dlgSettings::resetSettings()
{
    for (const BoxRow& b : kBoxes)
        box(b.name)->setChecked(b.byDefault);
    complex_command_file->clear();
    auto_save_interval->setText(QStringLiteral("5"));
    updateComplexCommand();
    updateAutoSave();
    updateCalcProgress();
}

// Copies the widget states into the settings singletons. It does not check the folder name itself;
// accept does that before calling it.
void dlgSettings::writeSettings()
{
    VisualSettings& v = VisualSettings::instance();
    // The recording flags must not change under a running calculation, so during a run their
    // stored values stay.
    if (!busy()) {
        v.write_cache = box("do_write_cache")->isChecked();
        v.write_complex_command = box("do_write_complex_command")->isChecked();
    }
    // An unticked box stores an empty path, so a folder shown in the field is dropped rather than
    // remembered for the next time.
    PathSettings::instance().complex_command_file = box("do_write_complex_command")->isChecked()
                                                        ? fromUtf8(complex_command_file->text().toStdString())
                                                        : std::string();
    for (const BoxRow& b : kBoxes) {
        const QLatin1String name(b.name);
        // These three are left out of the plain copy: the first two depend on the run state above,
        // and the third depends on a second box below.
        if (name == QLatin1String("do_write_cache") || name == QLatin1String("do_write_complex_command") ||
            name == QLatin1String("do_print_precise_time"))
            continue;
        v.*b.setting = box(b.name)->isChecked();
    }
    // The precise time box may be ticked but disabled. With progress control off, false is stored
    // whatever that tick says.
    v.print_precise_time = box("do_show_calc_progress")->isChecked() && box("do_print_precise_time")->isChecked();
    // An interval of 0 is kept as typed; the autosave timer takes it as "off".
    bool ok = false;
    const QString text = auto_save_interval->text().trimmed();
    // A leading minus skips the parse and leaves ok false, so "-7" keeps the stored interval
    // instead of becoming 0. An empty field or "abc" fails the parse with the same result, while "
    // 30 " is trimmed and stored as 30.
    const qulonglong interval = text.startsWith(QLatin1Char('-')) ? 0 : text.toULongLong(&ok, 10);
    // The autosave timer counts the interval in nanoseconds in a signed 64-bit number: a longer one (10000000000 s)
    // wrapped round to a negative interval and saved on every tick. It is ignored like a text that is no number.
    constexpr qulonglong kLongestInterval = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
    // The limit works out as 9223372036854775807 / 1000000000 = 9223372036 by integer division, so
    // 9223372036 is stored and 9223372037 is ignored. The dialog still closes in that case, with
    // no message.
    if (ok && interval <= kLongestInterval)
        v.auto_save_interval = interval;
}

// Refuses a folder name the settings cannot hold, otherwise saves and closes. With the box
// unticked the check is skipped, since writeSettings stores an empty path then.
void dlgSettings::accept()
{
    // The settings keep the folder in Windows-1251: a name with a character that code page lacks would be kept
    // without it, so the results would go to another folder and the dialog would show that one next time.
    if (box("do_write_complex_command")->isChecked()) {
        const std::string typed = complex_command_file->text().toStdString();
        // A round trip through the settings' encoding: if converting there and back does not give
        // the same bytes, some character was lost on the way.
        if (toUtf8(fromUtf8(typed)) != typed) {
            QMessageBox refusal(QMessageBox::Warning, windowTitle(),
                                QStringLiteral("Путь к папке не принят: в нём есть знаки, которые настройки программы "
                                               "не сохраняют:\n%1")
                                    .arg(complex_command_file->text()),
                                QMessageBox::Ok, this);
            vdwin::runModal(refusal);
            complex_command_file->setFocus();
            // Returns before anything is written, so the dialog stays open with all the user's
            // entries and the focus on the path to correct.
            return;
        }
    }
    writeSettings();
    QDialog::accept();
}

bool openSettingsDialog()
{
    dlgSettings dialog(frameWidget());
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

// Each hook is tested before its call because it may not be set. The dialog's result is not used:
// the settings are applied after "Отмена" as well, which then applies the stored values again.
int ShowProgramSettings()
{
    if (shellHooks().enableInterface)
        shellHooks().enableInterface(false);
    openSettingsDialog();
    if (shellHooks().enableInterface)
        shellHooks().enableInterface(true);
    // Also passes write_cache on to the project's result recording.
    ApplyVisualSettings();
    return 0;
}

}  // namespace vd::window
