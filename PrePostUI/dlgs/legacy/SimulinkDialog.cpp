/*
 * Edits the settings of an object that runs an external model library. The dialog works on its own
 * copy of the host's settings, whose cells are shown in three tables: inputs, outputs and
 * parameters. Choosing a library loads it and rebuilds the rows from the counts it reports. On OK
 * the cells go from the tables back into the copy's lists, are checked, and the copy is assigned
 * to the object's host, which the object must then accept. Objects created during the edit are
 * tracked, so that unused ones can be handed over for removal.
 */
#include "PrePostUI/dlgs/legacy/SimulinkDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "PrePostUI/dlgs/legacy/ObjectTable.h"
#include "PrePostUI/dlgs/legacy/ObjectTree.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "cosim/ui/LibraryEditEntry.h"
#include "mechanics/sensors/GeneratedModelSensors.h"
#include "mechanics/sensors/UserLibraryLoader.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/core/TypeCodes.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

// Model strings are kept in the code page 1251 and widgets hold Unicode. Text crosses between them
// through shown() and native(), while tr8() is for the UTF-8 literals of this source.
QString shown(const std::string& cp1251) { return QString::fromStdString(toUtf8(cp1251)); }
std::string native(const QString& text) { return fromUtf8(text.toStdString()); }
QString tr8(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kRed = QStringLiteral("background-color: rgb(255,0,0)");

// Makes the model core create Qt cells and Qt library wrappers. A later installation of other
// factories replaces these, so this may be called repeatedly.
void installHooks()
{
    SetListItemFactory(&CreateListItemQt);
    // The creators return a raw pointer and the unique_ptr takes ownership at once. A method code
    // other than these two gives null, which the code below treats as having no library wrapper.
    SetSimInstanceFactory([](int method) -> std::unique_ptr<SimInstanceDLL> {
        if (method == methodcode::SIMULINK_DLL)
            return std::unique_ptr<SimInstanceDLL>(CreateSimulinkDllQt());
        if (method == methodcode::SIMINTECH_DLL)
            return std::unique_ptr<SimInstanceDLL>(CreateSimInTechDllQt());
        return nullptr;
    });
}

// Before main runs; the start-up installs them again after the model core installed its plain ones.
const bool hooksInstalled = [] {
    // Registration lets Qt carry a list of cells as a signal argument in a queued connection or in
    // a QVariant.
    qRegisterMetaType<std::list<dmsListItem*>>();
    installHooks();
    return true;
}();

dmsListItemQt* Cell(int kind, const std::string& text)
{
    // The cast is unchecked, so CreateListItemQt must return a dmsListItemQt for each kind used
    // here.
    auto* cell = static_cast<dmsListItemQt*>(CreateListItemQt(kind));
    // The qualified name selects the model's text member of the base class; ShowText then passes
    // the same string to the visible cell.
    cell->dmsListItem::text = text;
    cell->ShowText(text);
    return cell;
}

// Records in one cell another that belongs to it, such as the unit of a variable. A cell that is
// not a Qt cell has no such list and is passed over.
void Link(dmsListItem* from, dmsListItem* to)
{
    if (auto* cell = dynamic_cast<dmsListItemQt*>(from))
        cell->linked.push_back(to);
}

// The host list gives up its cells without deleting them: the table keeps them.
void Release(SimDllHost::ItemList& list)
{
    // Calling clear() alone would delete cells that the table still shows.
    for (auto& cell : list)
        (void)cell.release();
    list.clear();
}

// A cell is judged by its own kind, not by its column. A kind other than these three is invalid,
// so such a cell stops OK wherever this test is applied to it.
bool ValidByKind(dmsListItem* cell)
{
    switch (cell->kind) {
    case dmsListItem::OutputName: return cell->CheckName(cell->text);
    case dmsListItem::UnitText: return cell->CheckUnit(cell->text, nullptr);
    case dmsListItem::Variable: return cell->FindObject(cell->text, nullptr) != nullptr;
    default: return false;
    }
}

// Creates the table that fills a page and sets its column rules. editable and kinds hold one entry
// per column, in column order.
dmsTableQt* MakeTable(QWidget* page, int columns, dmsPassport* owner, std::vector<bool> editable,
                      std::vector<int> kinds, int selectKind)
{
    auto* table = new dmsTableQt(columns, nullptr);
    table->setParent(page);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(table);
    table->scope = owner;
    table->editable = std::move(editable);
    table->columnKinds = std::move(kinds);
    table->selectKind = selectKind;
    return table;
}

// The host's cells in groups as rows; the cell at linkFrom of each group links the group's last cell.
void ShowGroups(dmsTableQt* table, SimDllHost::ItemList& list, std::size_t group, std::size_t linkFrom, bool skipEmpty)
{
    // An incomplete group at the end is left out. For parameters, with group 4 and linkFrom 2,
    // eight cells give two rows: cell 2 links cell 3 and cell 6 links cell 7. For ports, with
    // group 2 and linkFrom 0, the name links its unit.
    for (std::size_t i = 0; i + group <= list.size(); i += group) {
        std::vector<dmsListItem*> row;
        for (std::size_t k = 0; k < group; ++k) {
            dmsListItem* cell = list[i + k].get();
            if (!skipEmpty || !cell->text.empty())
                cell->ShowText(cell->text);
            row.push_back(cell);
        }
        table->AddRow(row);
        Link(row[linkFrom], row.back());
    }
}

// Moves the cells of a port table back into the host's list, checking each on the way. The first
// missing or invalid cell ends it with false and an empty list; an invalid one is also marked in
// the table.
bool PortsDone(dmsTableQt* table, SimDllHost::ItemList& list, QWidget* page)
{
    std::vector<dmsListItem*> cells;
    table->GetAllItems(cells);
    // The list may still hold these same cells from the constructor or an earlier attempt at OK.
    // It must let go of them first, or the table would be left with deleted cells or the list
    // would hold them twice.
    Release(list);
    for (dmsListItem* cell : cells) {
        if (!cell || !ValidByKind(cell)) {
            if (auto* qt = dynamic_cast<dmsListItemQt*>(cell))
                MarkItemInvalid(qt);
            page->activateWindow();
            // Cells accepted before the bad one are given up again, since the dialog stays open
            // and the table goes on using them.
            Release(list);
            return false;
        }
        list.emplace_back(cell);
    }
    return true;
}

}  // namespace

// Unloads while this class still exists: once its destructor has ended, a virtual call would no
// longer reach an override made here.
SimulinkDllQt::~SimulinkDllQt()
{
    if (IsLoaded())
        Unload();
}

// Turns one port into one name per element. The name "Gain:K" of type 0 gives "K<real>" for length
// 1, and "K{1}<real>", "K{2}<real>", "K{3}<real>" for length 3. The part up to the first colon is
// dropped; a name without a colon leaves the base empty, and a null name counts as an empty one.
// An unknown type adds no suffix, and length 0 adds no name.
void SimInTechDllQt::CollectParameterNames(const SimInTechPort& port, std::vector<std::string>& names)
{
    const std::string name = port.name ? port.name : "";
    const std::size_t colon = name.find(':');
    const std::string base = colon == std::string::npos ? std::string() : name.substr(colon + 1);
    const char* suffix = port.type == 0 ? "<real>" : port.type == 1 ? "<bool>" : port.type == 2 ? "<int>" : "";
    if (port.length == 1) {
        names.push_back(base + suffix);
        return;
    }
    for (std::int32_t k = 1; k <= port.length; ++k)
        names.push_back(base + "{" + std::to_string(k) + "}" + suffix);
}

SimInstanceDLL* CreateSimulinkDllQt() { return new SimulinkDllQt(); }
SimInstanceDLL* CreateSimInTechDllQt() { return new SimInTechDllQt(); }

void installSimulinkDialog()
{
    (void)hooksInstalled;
    // Needed again here although the static initialiser has already done it, because the model
    // core has meanwhile put its own factories in place.
    installHooks();
    InstallLibraryEditEntry();
    // The model core opens the dialog through this function and needs no knowledge of Qt; the main
    // frame becomes the parent.
    SetSimDllSetupDialog([](dmsSimProgrammDLL& object, dmsPassport* owner, SimDllHost& host, int kind) {
        ShowSimulinkDialog(frameWidget(), &object, owner, &host, kind);
    });
}

// ---- pages ----

SimulinkTabInput::SimulinkTabInput(SimDllHost& host, dmsPassport* owner) : host_(host)
{
    table = MakeTable(this, 2, owner, {true, true}, {SimDllPortColumn(0), SimDllPortColumn(1)}, 1015);
    ShowGroups(table, host.inputs, 2, 0, true);
    SetColumnTitles();
}

void SimulinkTabInput::SetColumnTitles() { table->SetColumnTitles({fromUtf8("Имя"), fromUtf8("Единицы измерения")}); }

void SimulinkTabInput::Add(std::list<dmsListItem*> cells)
{
    table->AddRow(std::vector<dmsListItem*>(cells.begin(), cells.end()));
}

// Adds an empty variable with the blank unit "[ ]" and links the two, as ShowGroups does for
// stored rows. The variable is checked when OK is pressed.
void SimulinkTabInput::AddRow()
{
    dmsListItemQt* object = Cell(dmsListItem::Variable, "");
    dmsListItemQt* unit = Cell(dmsListItem::UnitText, "[ ]");
    table->AddRow({object, unit});
    object->linked.push_back(unit);
}

// Mode 1 collects and checks the cells; another mode reports success and leaves the host's list
// alone.
bool SimulinkTabInput::MyDone(int mode) { return mode != 1 || PortsDone(table, host_.inputs, this); }

SimulinkTabOutput::SimulinkTabOutput(SimDllHost& host, dmsPassport* owner) : host_(host)
{
    table = MakeTable(this, 2, owner, {true, true}, {SimDllPortColumn(0), SimDllPortColumn(1)}, 1);
    ShowGroups(table, host.outputs, 2, 0, true);
    SetColumnTitles();
}

void SimulinkTabOutput::SetColumnTitles() { table->SetColumnTitles({fromUtf8("Имя"), fromUtf8("Единицы измерения")}); }

// The index counts from 0 and the names from 1, so index 0 gives "sensor1".
void SimulinkTabOutput::AddRow(unsigned index)
{
    table->AddRow(
        {Cell(dmsListItem::OutputName, "sensor" + std::to_string(index + 1)), Cell(dmsListItem::UnitText, "[ ]")});
}

void SimulinkTabOutput::Add(std::list<dmsListItem*> cells)
{
    table->AddRow(std::vector<dmsListItem*>(cells.begin(), cells.end()));
}

bool SimulinkTabOutput::MyDone(int mode) { return mode != 1 || PortsDone(table, host_.outputs, this); }

SimulinkTabPar::SimulinkTabPar(SimDllHost& host, dmsPassport* owner) : host_(host)
{
    // The name and the default value come from the library and cannot be edited; the new value and
    // its unit can.
    table = MakeTable(
        this, 4, owner, {false, false, true, true},
        {SimDllParameterColumn(0), SimDllParameterColumn(1), SimDllParameterColumn(2), SimDllParameterColumn(3)}, 1015);
    ShowGroups(table, host.parameters, 4, 2, false);
    SetColumnTitles();
}

void SimulinkTabPar::SetColumnTitles()
{
    table->SetColumnTitles({fromUtf8("Имя"), fromUtf8("Значение по умолчанию"), fromUtf8("Новое значение"),
                            fromUtf8("Единицы измерения")});
}

// Adds one row per parameter of the loaded library. The new value starts empty, which MyDone
// accepts.
void SimulinkTabPar::AddAllRow(SimInstanceDLL& wrapper)
{
    const int n = wrapper.NumParameters();
    DoubleArray defaults;
    wrapper.GetParameters(defaults);
    for (int i = 0; i < n; ++i) {
        std::string name;
        wrapper.ParameterName(static_cast<unsigned>(i), name);
        char value[64];
        // Six decimals are shown, so 0.5 becomes "0.500000". A parameter for which the library
        // gave no default shows zero, and text too long for the buffer is cut off, not written
        // past its end.
        std::snprintf(value, sizeof value, "%f", i < defaults.count() ? defaults[i] : 0.0);
        dmsListItemQt* newValue = Cell(SimDllParameterColumn(2), "");
        dmsListItemQt* unit = Cell(SimDllParameterColumn(3), "[ ]");
        table->AddRow({Cell(SimDllParameterColumn(0), name), Cell(SimDllParameterColumn(1), value), newValue, unit});
        newValue->linked.push_back(unit);
    }
}

void SimulinkTabPar::Add(std::list<dmsListItem*> cells)
{
    table->AddRow(std::vector<dmsListItem*>(cells.begin(), cells.end()));
}

// Collects the parameters in the way PortsDone does for ports, but with its own rules: an empty
// new value is allowed, while the unit must be valid and not empty. A bad cell is not marked.
bool SimulinkTabPar::MyDone(int mode)
{
    if (mode != 1)
        return true;
    std::vector<dmsListItem*> cells;
    table->GetAllItems(cells);
    Release(host_.parameters);
    auto fail = [&] {
        activateWindow();
        Release(host_.parameters);
        return false;
    };
    // Of the four cells in a row, 0, 2 and 3 go to the host, that is name, new value and unit. The
    // default stays in the table, so two rows put six cells into the list.
    for (std::size_t i = 0; i + 4 <= cells.size(); i += 4) {
        dmsListItem* name = cells[i];
        dmsListItem* value = cells[i + 2];
        dmsListItem* unit = cells[i + 3];
        if (!name || !value || !unit)
            return fail();
        host_.parameters.emplace_back(name);
        if (!value->text.empty() && !ValidByKind(value))
            return fail();
        host_.parameters.emplace_back(value);
        if (!ValidByKind(unit) || unit->text.empty())
            return fail();
        host_.parameters.emplace_back(unit);
    }
    return true;
}

// ---- dialog ----

SimulinkDialog::SimulinkDialog(QWidget* parent, dmsSimProgrammDLL* object, dmsPassport* owner, SimDllHost* objectHost,
                               int kind)
    : QDialog(parent), object_(object), owner_(owner), objectHost_(objectHost), host_(kind)
{
    // From here the dialog changes its own copy, and the object's host keeps its settings until
    // Check assigns them back.
    host_.AssignFrom(*objectHost);
    // Set before the pages exist, so that objects made through their cells are recorded in
    // created_ from the start.
    SetCreatedObjectSink(&created_);
    QFont f = font();
    f.setFamily(QStringLiteral("Arial"));
    f.setPointSize(10);
    setFont(f);

    nameLabel_ = new QLabel(this);
    name_ = new QLineEdit(shown(host_.name), this);
    ok_ = new QToolButton(this);
    ok_->setAutoRaise(true);
    cancel_ = new QToolButton(this);
    cancel_->setAutoRaise(true);
    libraryLabel_ = new QLabel(this);
    std::string libraryName;
    host_.LibraryPath(libraryName);
    library_ = new QLineEdit(shown(libraryName), this);
    libraryButton_ = new QToolButton(this);
    libraryButton_->setAutoRaise(true);
    info_ = new QTextEdit(this);
    info_->setReadOnly(true);
    info_->setMinimumHeight(110);
    group_ = new QGroupBox(this);
    method_ = new QComboBox(group_);
    stepLabel_ = new QLabel(group_);
    step_ = new QLineEdit(shown(host_.stepText), group_);
    stepButton_ = new QToolButton(group_);
    stepButton_->setAutoRaise(true);
    stepButton_->setText(QStringLiteral("..."));
    stepButton_->setMaximumSize(25, 20);
    tabs_ = new QTabWidget(this);

    // The pages have no parent yet; RetranslateUi adds them to the tab widget, which then owns
    // them.
    input_ = new SimulinkTabInput(host_, owner_);
    output_ = new SimulinkTabOutput(host_, owner_);
    par_ = new SimulinkTabPar(host_, owner_);
    for (dmsTableQt* t : {input_->table, output_->table, par_->table})
        t->selectLevel = host_.ordinal;

    // The host's pictures (resources); a missing one leaves its button without a picture.
    auto picture = [](const std::string& name) { return name.empty() ? QIcon() : QIcon(QString::fromStdString(name)); };
    cancel_->setIcon(picture(host_.cancelIcon));
    cancel_->setIconSize(QSize(24, 24));
    ok_->setIcon(picture(host_.okIcon));
    ok_->setIconSize(cancel_->iconSize());
    libraryButton_->setIcon(picture(host_.libraryIcon));
    libraryButton_->setIconSize(cancel_->iconSize());

    ShowLibraryInfo();

    auto* box = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(nameLabel_);
    top->addWidget(name_, 10);
    top->addWidget(ok_);
    top->addWidget(cancel_);
    box->addLayout(top);
    auto* lib = new QHBoxLayout;
    lib->addWidget(libraryLabel_);
    lib->addWidget(library_, 1);
    lib->addWidget(libraryButton_);
    box->addLayout(lib);
    box->addWidget(info_, 2);
    auto* methodRow = new QHBoxLayout(group_);
    methodRow->addWidget(method_, 10);
    methodRow->addWidget(stepLabel_, 1);
    methodRow->addWidget(step_);
    methodRow->addWidget(stepButton_);
    box->addWidget(group_);
    box->addWidget(tabs_, 5);

    // A fixed library locks just the choice of library, while read-only also locks step, method
    // and pages. The name can be edited in both cases.
    const bool fixed = host_.libraryFixed || host_.readOnly;
    library_->setReadOnly(fixed);
    libraryButton_->setEnabled(!fixed);
    step_->setReadOnly(host_.readOnly);
    stepButton_->setEnabled(!host_.readOnly);
    method_->setEnabled(!host_.readOnly);
    for (QWidget* page : std::initializer_list<QWidget*>{input_, output_, par_})
        page->setEnabled(!host_.readOnly);

    connect(name_, &QLineEdit::editingFinished, this, &SimulinkDialog::TestName);
    connect(ok_, &QToolButton::clicked, this, &SimulinkDialog::PressOK);
    connect(cancel_, &QToolButton::clicked, this, &QDialog::reject);
    connect(library_, &QLineEdit::editingFinished, this, &SimulinkDialog::SetLibraryName);
    connect(libraryButton_, &QToolButton::clicked, this, &SimulinkDialog::SelectLibrary);
    connect(step_, &QLineEdit::editingFinished, this, &SimulinkDialog::TestStep);
    connect(stepButton_, &QToolButton::clicked, this, &SimulinkDialog::SelectStepDlg);
    // finished is emitted for both outcomes; Close tells them apart by the result.
    connect(this, &QDialog::finished, this, &SimulinkDialog::Close);

    resize(600, 520);
    RetranslateUi();
    // Has to follow RetranslateUi, which clears and refills this list. A method other than 0
    // selects the second entry.
    method_->setCurrentIndex(host_.method != 0 ? 1 : 0);
    // Without the close button and system menu, the dialog's own two buttons are the visible ways
    // out.
    setWindowFlags(
        (windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint)) |
        Qt::CustomizeWindowHint);
    // Puts the centre of the dialog on that of the parent, so it needs the final size. At 600 by
    // 520 the dialog's centre is (299, 259); a parent centred at (800, 500) on the screen gives
    // the position (501, 241).
    if (parent)
        move(parent->mapToGlobal(parent->rect().center()) - rect().center());
}

// The sink points to a member of this dialog and must not outlive it.
SimulinkDialog::~SimulinkDialog() { SetCreatedObjectSink(nullptr); }

// Decided by the class of the wrapper, not by the method code. With no wrapper the cast gives null
// and the dialog shows the Simulink texts.
bool SimulinkDialog::IsSimInTech() const { return dynamic_cast<SimInTechDllQt*>(host_.dll.get()) != nullptr; }

void SimulinkDialog::RetranslateUi()
{
    stepLabel_->setText(tr8("  шаг [s]:"));
    group_->setTitle(tr8("Метод интегрирования"));
    libraryLabel_->setText(IsSimInTech() ? tr8("Модель SimInTech") : tr8("Модель MATLAB/Simulink"));
    nameLabel_->setText(tr8("Имя объекта"));
    // clear() takes the pages out without deleting them, so the same pages can be added again
    // under new titles.
    tabs_->clear();
    tabs_->addTab(input_, tr8("Входные переменные"));
    tabs_->addTab(output_, tr8("Выходные переменные"));
    tabs_->addTab(par_, tr8("Параметры"));
    input_->SetColumnTitles();
    output_->SetColumnTitles();
    par_->SetColumnTitles();
    method_->clear();
    method_->addItems({tr8("Рунге-Кутта с постоянным шагом"), tr8("Эйлер")});
    setWindowTitle(libraryLabel_->text());
}

void SimulinkDialog::changeEvent(QEvent* event)
{
    // RetranslateUi uses the widgets without testing them, so it must wait until they have been
    // created.
    if (event->type() == QEvent::LanguageChange && tabs_)
        RetranslateUi();
    QDialog::changeEvent(event);
}

void SimulinkDialog::ShowLibraryInfo()
{
    info_->clear();
    SimInstanceDLL* w = host_.dll.get();
    const char* labels[] = {"Количество входных переменных:",
                            "Количество выходных переменных:",
                            "Количество настраиваемых параметров:",
                            "Количество непрерывных переменных состояния:",
                            "Количество дискретных переменных состояния:",
                            "Интервал дискретизации:"};
    if (!w || !w->IsLoaded()) {
        for (const char* label : labels)
            info_->append(tr8(label));
        return;
    }
    std::string model;
    w->ModelName(model);
    info_->append(tr8("Имя модели:") + shown(model));
    // The order must follow the first five labels; the sixth label belongs to the sample time
    // below.
    const int counts[] = {w->NumInputs(), w->NumOutputs(), w->NumParameters(), w->NumStates(), w->NumDiscreteStates()};
    for (int i = 0; i < 5; ++i)
        info_->append(tr8(labels[i]) + QString::number(counts[i]));
    // Written with seven decimals and an exponent, so 0.01 shows as 1.0000000e-02.
    info_->append(tr8(labels[5]) + QString::number(w->SampleTime(0.0), 'e', 7));
}

void SimulinkDialog::SelectLibrary()
{
    const QString start = shown(defaultFileFolder());
    const QString caption = IsSimInTech() ? tr8("Выбор модели SimInTech") : tr8("Выбор модели MATLAB/Simulink");
    // Shared libraries here are "*.so". The dialog runs through the modal hook.
    QFileDialog chooser(this, caption, start, tr8("Динамическая библиотека (*.so)"));
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    if (vdwin::runModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString file = chooser.selectedFiles().front();
    if (file.isEmpty())
        return;
    // With the default folder /work, the file /work/lib/m.so is entered as lib/m.so. Setting text
    // from code does not emit editingFinished, so the load is started by the call that follows.
    library_->setText(QDir(start).relativeFilePath(file));
    SetLibraryName();
}

// Loads the library named in the field and replaces the rows on all pages. If there is no wrapper,
// no resolved path or the load fails, the field turns red and the tables stay empty.
void SimulinkDialog::SetLibraryName()
{
    const std::string name = native(library_->text().trimmed());
    SimInstanceDLL* w = host_.dll.get();
    // Loaded only by the path the loader's folder rule resolves.
    const std::string path = object_ ? UserLibraryLoader::ResolveLibraryPath(*object_, name) : std::string();
    // editingFinished also comes when the field merely loses focus. Without this return, leaving
    // the field would throw away the rows already filled in.
    if (w && (name == w->libraryPath || (!path.empty() && path == w->libraryPath && w->IsLoaded())))
        return;
    // Lists and tables refer to the same cells, so the lists are emptied before the tables delete
    // their rows.
    SimDllHost::ClearPortList(host_.outputs);
    SimDllHost::ClearPortList(host_.inputs);
    SimDllHost::ClearPortList(host_.parameters);
    input_->table->DeleteAllRows();
    output_->table->DeleteAllRows();
    par_->table->DeleteAllRows();
    int code = 0;
    if (w && !path.empty() && w->Load(path, code)) {
        library_->setStyleSheet(QString());
        ShowLibraryInfo();
        for (int i = 0; i < w->NumInputs(); ++i)
            input_->AddRow();
        for (int i = 0; i < w->NumOutputs(); ++i)
            output_->AddRow(static_cast<unsigned>(i));
        par_->AddAllRow(*w);
        return;
    }
    if (w)
        w->Unload();
    library_->setStyleSheet(kRed);
    ShowLibraryInfo();
}

// The name counts as invalid when no CheckObjectName callback is set, and then Check cannot
// succeed.
bool SimulinkDialog::TestName()
{
    const NativeCallbacks& c = nativeCallbacks();
    const bool ok = c.CheckObjectName && c.CheckObjectName(native(name_->text()), object_);
    name_->setStyleSheet(ok ? QString() : kRed);
    return ok;
}

bool SimulinkDialog::TestStep()
{
    const bool ok = host_.CheckStep(native(step_->text()));
    step_->setStyleSheet(ok ? QString() : kRed);
    return ok;
}

void SimulinkDialog::SelectStepDlg()
{
    std::vector<dmsPassport*> chosen;
    SelectFilter filter;
    filter.level = host_.ordinal;
    // There is no exec call here: the selection is read from chosen as soon as the dialog has been
    // constructed. Unless exactly one object was chosen, the step text stays as it was.
    dlgSelectObjects dialog(nullptr, chosen, false, this, 1021, filter);
    if (chosen.size() != 1)
        return;
    ObjectCaption caption;
    caption.fullName = true;
    if (nativeCallbacks().DescribeObject)
        nativeCallbacks().DescribeObject(chosen.front(), caption);
    // The unit made for the caption is not used here and belongs to this caller, so it is deleted.
    delete caption.unit;
    step_->setText(shown(caption.text));
}

// Runs the whole acceptance and returns true when the object has taken the settings. The order
// matters: the pages fill the lists of host_, which the port check and the search for unused
// objects then read. A false result leaves the dialog open, and a further attempt collects the
// cells anew.
bool SimulinkDialog::Check()
{
    // Withdrawn at the start, so an early return cannot leave the mark of an earlier success.
    objectHost_->accepted = false;
    for (QWidget* page : std::initializer_list<QWidget*>{par_, input_, output_}) {
        bool done = page == par_ ? par_->MyDone(1) : page == input_ ? input_->MyDone(1) : output_->MyDone(1);
        if (!done) {
            tabs_->setCurrentWidget(page);
            return false;
        }
    }
    if (!TestName())
        return false;
    host_.name = native(name_->text());
    host_.method = method_->currentIndex();
    if (!TestStep() || !host_.PortsMatchLibrary())
        return false;
    // What the cells made and no longer use goes with the objects the edit entry drops.
    std::vector<dmsPassport*> used;
    for (auto* list : {&host_.inputs, &host_.parameters})
        for (auto& cell : *list)
            used.push_back(cell->object);
    // If A, B and C were created, A is used by an input cell and B is the step object, then C
    // alone goes to discarded.
    for (dmsPassport* o : created_)
        if (std::find(used.begin(), used.end(), o) == used.end() && o != host_.stepObject)
            host_.discarded.push_back(o);
    // These objects are now dealt with; if the user cancels after a refusal, Close must not take
    // those in use for leftovers.
    created_.clear();
    objectHost_->AssignFrom(host_);
    // The object checks the settings it takes over (while it is being edited it works from its host); when it
    // refuses them its host holds them but stays not accepted, and the edit entry puts its saved copy back. The edit
    // entry writes the object's texts once the dialog has closed.
    const NativeCallbacks& c = nativeCallbacks();
    if (!object_ || !c.ApplyObjectChange || !c.ApplyObjectChange(object_))
        return false;
    objectHost_->accepted = true;
    return true;
}

// Not a trial run: it performs the complete Check, including the assignment to the object's host,
// and drops just the result.
void SimulinkDialog::Test() { (void)Check(); }

void SimulinkDialog::PressOK()
{
    // Moving the focus away ends the editing of the current field or cell, so its last text is
    // taken over before Check reads it. Pending events are then handled for up to 10 ms, without
    // user input, so no second click gets in between.
    info_->setFocus();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (Check())
        accept();
}

void SimulinkDialog::Close(int result)
{
    // 0 is the rejected result. After an accepted one Check has already set everything.
    if (result != 0)
        return;
    SimDllHost::ClearPortList(host_.outputs);
    SimDllHost::ClearPortList(host_.inputs);
    SimDllHost::ClearPortList(host_.parameters);
    objectHost_->accepted = false;
    // Variables made from typed text leave with the cancelled edit.
    for (dmsPassport* o : created_)
        if (std::find(objectHost_->discarded.begin(), objectHost_->discarded.end(), o) == objectHost_->discarded.end())
            objectHost_->discarded.push_back(o);
    created_.clear();
}

// Runs the dialog modally and returns nothing: the caller reads the outcome from host->accepted
// and the host's contents. Without an owner or a host it returns at once and leaves accepted
// untouched. The object may be null, but then no library path is resolved and Check cannot
// succeed.
void ShowSimulinkDialog(QWidget* parent, dmsSimProgrammDLL* object, dmsPassport* owner, SimDllHost* host, int kind)
{
    if (!owner || !host)
        return;
    SimulinkDialog dialog(parent, object, owner, host, kind);
    dialog.exec();
}

}  // namespace vd::window
