#include "PrePostUI/dlgs/settings/ListDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/settings/MatrixColumns.h"
#include "PrePostUI/dlgs/settings/SettingsDialogSupport.h"
#include "PrePostUI/dlgs/tables/ListModels.h"
#include "PrePostUI/dlgs/tables/MatrixModels.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/DefaultObjects.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsPair.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "shell/files/TypeIcons.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vd::window {

namespace {

constexpr int kAnyType = 1;
constexpr int kScalarType = 1021;
constexpr int kFunctionType = 1020;
constexpr int kSensorType = 1015;
constexpr int kValueType = 84;
constexpr int kPairType = 1053;
constexpr unsigned kMsgPickFilterRequest = 6067;
constexpr unsigned kMsgShowObjects = 6039;
constexpr unsigned kMsgChanged = 6038;
// The most cells the matrix of the edit mode holds: each is kept by the table and its column by the header, so the
// box's 999999999 columns asked for tens of gigabytes and ended the program.
constexpr int kMaxMatrixCells = 1000000;
constexpr unsigned kMsgSelectObject = 6047;

const int kElementTypes[] = {3,    1021, 1022, 1020, 1024, 1023, 1034, 1026, 1038, 1011, 1009, 1010, 1007,
                             1008, 1005, 1006, 1025, 1036, 1012, 1039, 1013, 1014, 1015, 1003, 1017, 1018,
                             1019, 1032, 1028, 1002, 1042, 1035, 1027, 1801, 1029, 1031, 1030};
const int kMemberTypes[] = {1,    1021, 1022, 1020, 1024, 1023, 1034, 1026, 1038, 1046, 1011, 1009, 1010, 1007,
                            1008, 1005, 1006, 1025, 1036, 1012, 1039, 1013, 1014, 1015, 1003, 1017, 1018, 1019,
                            1032, 1028, 1051, 1002, 1042, 1035, 1027, 1044, 1801, 1029, 1031, 1030};

// The conditions of the list dialog that asked the reference book last; none once it has closed.
const ListPickTypes* g_askingDialog = nullptr;

QString typeKeyword(int type)
{
    const std::string keyword = type == kAnyType ? std::string() : dmsDictionary::Instance()->GetTypeKeyword(type);
    return keyword.empty() ? QStringLiteral("undefType") : ui::dialogText(keyword);
}

// The name of an object in messages and texts: its reference text when unnamed, else its full dotted name.
std::string itemName(dmsPassport* object)
{
    if (!object)
        return {};
    return object->IsUnnamed() ? object->GetRefText() : FullDottedName(object);
}

QString itemText(dmsPassport* object) { return ui::dialogText(itemName(object)); }

bool isDimensionlessVariable(dmsPassport* object)
{
    auto* variable = object ? dynamic_cast<dmsBaseVariable*>(object->GetTarget()) : nullptr;
    return variable && variable->VariableUnit().exponents == Unit{}.exponents;
}

QString unitText(const Unit& unit)
{
    std::string text = unitToString(unit);
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    return text.empty() || text == "[]" ? QStringLiteral("[ ]") : ui::dialogText(text);
}

bool checkItemType(dmsPassport* object, int type)
{
    if (type == kAnyType)
        return true;
    const int target = object ? object->GetTargetType() : 0;
    if (target == type || ((type == kSensorType || type == kScalarType) && target == kValueType))
        return true;
    logErrorArg(16, 106, itemName(object));
    return false;
}

bool checkDefinedBefore(dmsPassport* item, dmsPassport* owner, bool renumber)
{
    if (renumber)
        if (dmsObjectStore* store = dmsObjectStore::Current())
            store->objectList.Renumber();
    const int itemOrdinal = item && item->IsListed() ? item->ListOrdinal() : -1;
    const int ownerOrdinal = owner && owner->IsListed() ? owner->ListOrdinal() : -1;
    if (itemOrdinal < ownerOrdinal)
        return true;
    logErrorArg(4, 78, itemName(item));
    return false;
}

bool checkPairItems(dmsPassport* item, int t1, int t2)
{
    if (auto* list = dynamic_cast<dmsObjList*>(item)) {
        for (int n = 1; n <= list->ElementCount(); ++n)
            if (!checkPairItems(list->TargetElement(n), t1, t2))
                return false;
        return true;
    }
    auto* pair = item ? dynamic_cast<dmsPair*>(item->GetTarget()) : nullptr;
    if (!pair)
        return true;
    dmsPassport* a = pair->GetParam(0);
    dmsPassport* b = pair->GetParam(1);
    return checkDefinedBefore(a, pair, false) && checkDefinedBefore(b, pair, false) && checkItemType(a, t1) &&
           checkItemType(b, t2);
}

bool checkItemUnit(dmsPassport* object, const Unit& unit)
{
    dmsPassport* target = object ? object->GetTarget() : nullptr;
    Unit own;
    if (auto* variable = dynamic_cast<dmsBaseVariable*>(target)) {
        if (variable->MatchUnit(unit))
            return true;
        own = variable->VariableUnit();
    } else if (auto* function = dynamic_cast<dmsFunction*>(target)) {
        if (function->SameSignature(unit))
            return true;
        own = function->ValueUnit();
    }
    logError(4, 132);
    addMessageArg(itemName(object));
    addMessageArg(ui::modelText(unitText(own)));
    addMessageArg(ui::modelText(unitText(unit)));
    return false;
}

bool checkPairUnits(dmsPassport* item, bool function, const Unit& unit1, const Unit& unit2)
{
    if (auto* list = dynamic_cast<dmsObjList*>(item)) {
        for (int n = 1; n <= list->ElementCount(); ++n)
            if (!checkPairUnits(list->TargetElement(n), function, unit1, unit2))
                return false;
        return true;
    }
    auto* pair = item ? dynamic_cast<dmsPair*>(item->GetTarget()) : nullptr;
    if (!pair)
        return true;
    dmsPassport* a = pair->GetParam(0);
    dmsPassport* b = pair->GetParam(1);
    const bool aScalar = a && dynamic_cast<dmsScalar*>(a->GetTarget());
    const bool bFits = b && (function ? dynamic_cast<dmsFunction*>(b->GetTarget()) != nullptr
                                      : dynamic_cast<dmsScalar*>(b->GetTarget()) != nullptr);
    if (!aScalar || !bFits) {
        logError(16, 73);
        return false;
    }
    return checkDefinedBefore(a, pair, false) && checkDefinedBefore(b, pair, false) && checkItemUnit(a, unit1) &&
           checkItemUnit(b, unit2);
}

void broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->Broadcast(message, wParam, lParam);
}

}  // namespace

bool listPickFilter(dmsPassport* object)
{
    if (!object || !g_askingDialog)
        return false;
    const int t = object->GetTargetType();
    const ListPickTypes& p = *g_askingDialog;
    return t == p.type || p.type == kAnyType || (p.type == kPairType && (t == p.first || t == p.second));
}

ListDialog::ListDialog(dmsPassport* list, QWidget* parent) : Dialog(parent), list_(list)
{
    nested_ = parent != frameWidget();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    broadcast(kMsgShowObjects, 1, -1);
    if (list_)
        snapshot_ = takeListSnapshot(list_);
    // Kept apart from the snapshot, which loses an object that is deleted while the dialog is open.
    heldItemsAtOpen_ = !snapshot_.savedSubObjects.empty() && snapshot_.savedSubObjects[0];
    buildForm();
    if (list_ && !list_->IsModifiable())
        name_->setEnabled(false);
    applyDialogFrameMargins(this, 9);
    centreOnFrameScreen(this);
    fillTypeBoxes();
    loadList();
    resize(width() - 400, height());
    connect(accept_, &QPushButton::clicked, this, &ListDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &ListDialog::reject);
    connect(method_, &QComboBox::currentIndexChanged, this, &ListDialog::changeFormByMethod);
    connect(type_, &QComboBox::currentIndexChanged, this, &ListDialog::changeFilterByType);
    connect(columns_, &QSpinBox::valueChanged, this, &ListDialog::changeRowCount);
    connect(byRows_, &QRadioButton::toggled, this, [this] {
        if (view_->isChecked())
            formMatrix(columns_->value());
    });
    connect(edit_, &QRadioButton::clicked, this, [this] {
        view_->setEnabled(false);
        editBar_->show();
    });
    if (EventHandler* handler = eventHandler()) {
        connect(handler, &EventHandler::pickedObject, this, [this](dmsPassport* object) {
            if (takesProjectPicks(this))
                pickObject(object);
        });
        connect(handler, &EventHandler::modificationChanged, accept_, &QPushButton::setDisabled);
    }
    if (!nested_)
        beginCommandEditing(list_);
}

ListDialog::~ListDialog()
{
    watch_.stop();
    dropPickTarget(this);
    if (g_askingDialog == &pick_)
        g_askingDialog = nullptr;
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    if (!ended_ && !nested_)
        endCommandEditing();
}

void ListDialog::buildForm()
{
    setObjectName(QStringLiteral("ListDialog"));
    resize(1042, 709);
    setWindowTitle(QStringLiteral("Список перечислением"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromUtf8(name));
        return l;
    };
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("le_name"));
    grid->addWidget(label("label_5", "Имя списка:"), 0, 0);
    grid->addWidget(name_, 0, 1);
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("cb_method"));
    for (const char* text :
         {"Простое перечисление объектов", "Пары объектов", "Пары скаляров", "Пары (скаляр, функция)", "Матрица"})
        method_->addItem(QString::fromUtf8(text));
    grid->addWidget(label("label", "Метод задания списка:"), 1, 0);
    grid->addWidget(method_, 1, 1);
    auto* labels = new QHBoxLayout();
    typeLabel_ = label("l_type", "Тип объектов:");
    unitsLabel_ = label("l_units", "Размерность скаляров:");
    columnsLabel_ = label("l_columns", "Количество столбцов:");
    functionLabel_ = label("l_function", "Функция:");
    for (QLabel* l : {typeLabel_, unitsLabel_, columnsLabel_, functionLabel_})
        labels->addWidget(l);
    grid->addLayout(labels, 2, 0);
    auto* fields = new QHBoxLayout();
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromUtf8(name));
        return c;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        return e;
    };
    type_ = combo("cb_type");
    type1_ = combo("cb_type1");
    type2_ = combo("cb_type2");
    units1_ = edit("le_units1");
    unitsFunctionLabel_ = label("l_unitsFunction", "Размерность функций:");
    units2_ = edit("le_units2");
    function_ = edit("le_function");
    columns_ = new QSpinBox(this);
    columns_->setObjectName(QStringLiteral("sb_columns"));
    columns_->setRange(1, 999999999);
    for (QWidget* w : std::initializer_list<QWidget*>{type_, type1_, type2_, units1_, unitsFunctionLabel_, units2_,
                                                      function_, columns_})
        fields->addWidget(w);
    grid->addLayout(fields, 2, 1);
    layout->addLayout(grid);

    auto* groups = new QGridLayout();
    comp_ = new QGroupBox(QStringLiteral("Запись в списке:"), this);
    comp_->setObjectName(QStringLiteral("gb_comp"));
    auto* compLayout = new QHBoxLayout(comp_);
    byRows_ = new QRadioButton(QStringLiteral("По строкам"), comp_);
    byRows_->setObjectName(QStringLiteral("rb_row"));
    byRows_->setChecked(true);
    byColumns_ = new QRadioButton(QStringLiteral("По столбцам"), comp_);
    byColumns_->setObjectName(QStringLiteral("rb_col"));
    compLayout->addWidget(byRows_);
    compLayout->addWidget(byColumns_);
    mode_ = new QGroupBox(QStringLiteral("Режим:"), this);
    mode_->setObjectName(QStringLiteral("gb_mode"));
    auto* modeLayout = new QHBoxLayout(mode_);
    view_ = new QRadioButton(QStringLiteral("Просмотр"), mode_);
    view_->setObjectName(QStringLiteral("rb_view"));
    view_->setChecked(true);
    edit_ = new QRadioButton(QStringLiteral("Редактирование"), mode_);
    edit_->setObjectName(QStringLiteral("rb_edit"));
    modeLayout->addWidget(view_);
    modeLayout->addWidget(edit_);
    groups->addWidget(comp_, 0, 0);
    groups->addWidget(mode_, 0, 1);
    layout->addLayout(groups);

    auto* content = new QGroupBox(QStringLiteral("Содержимое списка"), this);
    content->setObjectName(QStringLiteral("groupBox"));
    auto* contentLayout = new QVBoxLayout(content);
    auto table = [content](const char* name) {
        auto* v = new QTableView(content);
        v->setObjectName(QString::fromUtf8(name));
        v->setWordWrap(false);
        return v;
    };
    objView_ = table("tv_obj");
    pairView_ = table("tv_pair");
    matrixView_ = table("tv_matrix");
    contentLayout->addWidget(objView_);
    contentLayout->addWidget(pairView_);
    contentLayout->addWidget(matrixView_);
    editBar_ = new QWidget(content);
    editBar_->setObjectName(QStringLiteral("w_edit"));
    auto* bar = new QHBoxLayout(editBar_);
    bar->setSpacing(3);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addItem(new QSpacerItem(444, 25, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto tool = [this, bar](const char* name, const char* icon) {
        auto* b = new QPushButton(editBar_);
        b->setObjectName(QString::fromUtf8(name));
        b->setFixedSize(28, 28);
        b->setIcon(QIcon(QString::fromUtf8(icon)));
        b->setIconSize(QSize(24, 24));
        // A row button is no default: Enter in the name or a unit field added an empty row. "Да" is the
        // dialog's default.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    connect(tool("pb_add", ":/icons/add.png"), &QPushButton::clicked, this, &ListDialog::addRow);
    connect(tool("pb_up", ":/icons/move_up.png"), &QPushButton::clicked, this, &ListDialog::upRow);
    connect(tool("pb_down", ":/icons/move_down.png"), &QPushButton::clicked, this, &ListDialog::downRow);
    connect(tool("pb_remove", ":/icons/remove.png"), &QPushButton::clicked, this, &ListDialog::removeRow);
    contentLayout->addWidget(editBar_);
    layout->addWidget(content);

    auto* buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    accept_ = new QPushButton(QStringLiteral("Да"), this);
    accept_->setObjectName(QStringLiteral("pb_accept"));
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("pb_cancel"));
    buttons->addWidget(accept_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    elems_ = new ElemsModel(objView_);
    pairs_ = new PairsModelCustom(pairView_);
    matrix_ = new MatrixModel(matrixView_);
    elemsDelegate_ = new TextDelegate(objView_);
    pairsDelegate_ = new TextDelegatePairs(pairView_);
    matrixDelegate_ = new TextDelegateMatrix(view_, matrixView_);
    setupSettingsTable(objView_, elems_);
    setupSettingsTable(pairView_, pairs_);
    setupSettingsTable(matrixView_, matrix_);
    objView_->setItemDelegate(elemsDelegate_);
    pairView_->setItemDelegate(pairsDelegate_);
    matrixView_->setItemDelegate(matrixDelegate_);
}

void ListDialog::fillTypeBoxes()
{
    dmsDictionary* dictionary = dmsDictionary::Instance();
    for (int type : kElementTypes) {
        const QString keyword = typeKeyword(type);
        const int flag = dictionary->FindFlagCode(ui::modelText(keyword + QLatin1Char(':')));
        type_->addItem(objectTypeIcon(type), keyword, flag);
    }
    for (int type : kMemberTypes) {
        type1_->addItem(objectTypeIcon(type), typeKeyword(type), type);
        type2_->addItem(objectTypeIcon(type), typeKeyword(type), type);
    }
    type_->setCurrentIndex(-1);
    if (dmsPassport* flag = list_ && list_->SlotCount() > 1 ? list_->GetParamRaw(1) : nullptr)
        if (auto* holder = dynamic_cast<dmsFlagHolder*>(flag->GetTarget()))
            type_->setCurrentIndex(type_->findData(holder->FlagValue()));
    if (type_->currentIndex() < 0)
        type_->setCurrentIndex(0);
    units1_->setText(QStringLiteral("[ ]"));
    units2_->setText(QStringLiteral("[ ]"));
}

void ListDialog::loadList()
{
    int method = Objects;
    if (list_) {
        if (list_->IsUnnamed()) {
            vdShell_0E* frame = vdShell_0E::Instance();
            const bool desktop = frame && frame->IsDesktopOpen();
            if (!desktop && !nested_)
                name_->setText(ui::dialogText(makeUniqueObjectName(list_->TypeCode())));
        } else {
            name_->setText(ui::fullNameText(list_));
        }
    }
    dmsPassport* items = list_ && list_->SlotCount() > 0 ? list_->GetParamRaw(0) : nullptr;
    if (!items) {
        changeFormByMethod(Objects);
        return;
    }
    std::vector<QString> elementRows;
    std::vector<PairRow> pairRows;
    std::vector<std::vector<std::string>> matrixRows;
    bool matrixOn = true;
    int pairListRows = 0;
    for (int i = 0; i < items->SlotCount(); ++i) {
        dmsPassport* item = items->GetParamRaw(i);
        if (!item)
            continue;
        elementRows.push_back(itemText(item));
        if (matrixOn && isDimensionlessVariable(item))
            matrixRows.push_back({itemName(item)});
        else
            matrixOn = false;
        if (auto* pair = dynamic_cast<dmsPair*>(item->GetTarget()); pair && pair->GetParamRaw(1)) {
            dmsPassport* a = pair->GetParamRaw(0);
            dmsPassport* b = pair->GetParamRaw(1);
            pairRows.push_back({itemText(a), itemText(b), item->IsUnnamed() ? QString() : ui::fullNameText(item)});
            if (pairListRows == i) {
                auto typeOf = [](dmsPassport* m) {
                    const int t = m ? m->GetTarget()->TypeCode() : 0;
                    return t == kValueType ? kScalarType : t;
                };
                const int t1 = typeOf(a), t2 = typeOf(b);
                if (const int at = type1_->findData(t1); at >= 0)
                    type1_->setCurrentIndex(at);
                if (const int at = type2_->findData(t2); at >= 0)
                    type2_->setCurrentIndex(at);
                if (t1 == kScalarType && (t2 == kScalarType || t2 == kFunctionType)) {
                    method = t2 == kScalarType ? ScalarPairs : ScalarFunctionPairs;
                    auto* va = dynamic_cast<dmsBaseVariable*>(a->GetTarget());
                    units1_->setText(unitText(va ? va->VariableUnit() : Unit{}));
                    if (auto* vb = dynamic_cast<dmsBaseVariable*>(b->GetTarget()))
                        units2_->setText(unitText(vb->VariableUnit()));
                    else if (auto* fb = dynamic_cast<dmsFunction*>(b->GetTarget()))
                        units2_->setText(unitText(fb->ValueUnit()));
                } else {
                    method = ObjectPairs;
                }
            }
        } else if (auto* objects = dynamic_cast<dmsObjList*>(item->GetTarget());
                   objects && objects->GetTargetType() == kPairType) {
            pairRows.push_back({QString(), QString(), itemText(item)});
            ++pairListRows;
        }
    }
    elems_->setRows(elementRows);
    pairs_->setRows(pairRows);
    if (matrixOn && !matrixRows.empty()) {
        for (const auto& row : matrixRows)
            matrixItems_.push_back(ui::dialogText(row[0]));
        matrix_->setMatrix(matrixRows);
    }
    changeFormByMethod(method);
}

TableModel* ListDialog::currentModel() const
{
    if (methodIndex_ == Objects)
        return elems_;
    if (methodIndex_ == Matrix)
        return matrix_;
    return pairs_;
}

QTableView* ListDialog::currentView() const
{
    return methodIndex_ == Objects ? objView_ : methodIndex_ == Matrix ? matrixView_ : pairView_;
}

TextDelegate* ListDialog::currentDelegate() const
{
    return methodIndex_ == Objects ? elemsDelegate_ : methodIndex_ == Matrix ? matrixDelegate_ : pairsDelegate_;
}

void ListDialog::changeFormByMethod(int index)
{
    if (method_->currentIndex() != index) {
        const QSignalBlocker block(method_);
        method_->setCurrentIndex(index);
    }
    methodIndex_ = index;
    const bool pairs = index >= ObjectPairs && index <= ScalarFunctionPairs;
    typeLabel_->setVisible(index == Objects || index == ObjectPairs);
    type_->setVisible(index == Objects);
    type1_->setVisible(index == ObjectPairs);
    type2_->setVisible(index == ObjectPairs);
    unitsLabel_->setVisible(index == ScalarPairs || index == ScalarFunctionPairs);
    units1_->setVisible(index == ScalarPairs || index == ScalarFunctionPairs);
    units2_->setVisible(index == ScalarPairs || index == ScalarFunctionPairs);
    unitsFunctionLabel_->setVisible(index == ScalarFunctionPairs);
    functionLabel_->hide();
    function_->hide();
    columnsLabel_->setVisible(index == Matrix);
    columns_->setVisible(index == Matrix);
    comp_->setVisible(index == Matrix);
    mode_->setVisible(index == Matrix);
    objView_->setVisible(index == Objects);
    pairView_->setVisible(pairs);
    matrixView_->setVisible(index == Matrix);
    editBar_->setVisible(index != Matrix || edit_->isChecked());
    auto select = [](QComboBox* box, int type) {
        if (const int at = box->findData(type); at >= 0)
            box->setCurrentIndex(at);
    };
    if (index == ObjectPairs) {
        select(type1_, kAnyType);
        select(type2_, kAnyType);
    } else if (index == ScalarPairs) {
        select(type1_, kScalarType);
        select(type2_, kScalarType);
        pick_ = {kPairType, kScalarType, kScalarType};
    } else if (index == ScalarFunctionPairs) {
        select(type1_, kScalarType);
        select(type2_, kFunctionType);
        pick_ = {kPairType, kScalarType, kFunctionType};
    } else if (index == Matrix && matrixItems_.empty() && !edit_->isChecked()) {
        edit_->click();
    }
    QTimer::singleShot(0, this, &ListDialog::requestObjects);
}

void ListDialog::requestObjects()
{
    switch (methodIndex_) {
    case Objects: changeFilterByType(); break;
    case ObjectPairs: broadcast(kMsgShowObjects, 1, -1); break;
    case ScalarPairs: sendPickFilter(kScalarType); break;
    case ScalarFunctionPairs: sendPickFilter(kFunctionType); break;
    case Matrix: broadcast(kMsgShowObjects, kSensorType, -1); break;
    default: break;
    }
}

void ListDialog::sendPickFilter(int typeCode)
{
    g_askingDialog = &pick_;
    broadcast(kMsgPickFilterRequest, typeCode, reinterpret_cast<std::intptr_t>(&listPickFilter));
}

void ListDialog::changeEvent(QEvent* event)
{
    // Several list dialogs may be open: the one the user turns to offers its own objects again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && g_askingDialog != &pick_)
        requestObjects();
    Dialog::changeEvent(event);
}

int ListDialog::elementType() const
{
    dmsDictionary* dictionary = dmsDictionary::Instance();
    std::string keyword = dictionary->GetFlagKeyword(type_->currentData().toInt());
    if (!keyword.empty())
        keyword.pop_back();
    const int type = keyword.empty() ? 0 : dictionary->FindTypeCode(keyword);
    return type > 0 ? type : kAnyType;
}

void ListDialog::changeFilterByType()
{
    pick_.type = elementType();
    sendPickFilter(pick_.type);
}

void ListDialog::showPlainScalars() { startScalarPick(false, dimensionlessUnit()); }

void ListDialog::showScalars() { startScalarPick(false, std::nullopt); }

void ListDialog::pickObject(dmsPassport* p_object)
{
    if (!p_object || !list_ || p_object == list_ || p_object->GetOwner() == list_)
        return;
    QTableView* view = currentView();
    const QModelIndexList selected =
        view->selectionModel() ? view->selectionModel()->selectedIndexes() : QModelIndexList();
    const QModelIndex s = selected.isEmpty() ? QModelIndex() : selected.first();
    if (methodIndex_ == Matrix) {
        if (s.isValid())
            matrix_->setPickedObject(s, p_object);
        return;
    }
    if (methodIndex_ != Objects) {
        if (!s.isValid())
            return;
        const int type = s.column() == 0   ? type1_->currentData().toInt()
                         : s.column() == 1 ? type2_->currentData().toInt()
                                           : kPairType;
        if (checkItemType(p_object, type))
            pairs_->setData(s, ui::fullNameText(p_object), Qt::EditRole);
        return;
    }
    if (!checkItemType(p_object, elementType()))
        return;
    QModelIndex target = s;
    if (!target.isValid()) {
        elems_->appendEmptyRow();
        target = elems_->index(elems_->rowCount() - 1, 0);
    }
    elems_->setData(target, ui::fullNameText(p_object), Qt::EditRole);
}

void ListDialog::addRow()
{
    commitOpenEditors(currentDelegate());
    // A row of a wide matrix holds as many cells as it has columns: the matrix stays within the cells a column
    // change may reach, so a row that would pass them is not added.
    if (methodIndex_ == Matrix) {
        const long long cells = static_cast<long long>(matrix_->rowCount() + 1) * matrix_->columnCount();
        if (cells > kMaxMatrixCells)
            return;
    }
    appendTableModelRow(currentView());
}

void ListDialog::upRow()
{
    commitOpenEditors(currentDelegate());
    moveTableModelRowsUp(currentView());
}

void ListDialog::downRow()
{
    commitOpenEditors(currentDelegate());
    moveTableModelRowsDown(currentView());
}

void ListDialog::removeRow()
{
    commitOpenEditors(currentDelegate());
    removeTableModelRows(currentView());
}

void ListDialog::formMatrix(int columnCount)
{
    const int c = std::max(1, columnCount);
    const int n = static_cast<int>(matrixItems_.size());
    const int rows = n / c;
    std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(rows),
                                                std::vector<std::string>(static_cast<std::size_t>(c)));
    for (int k = 0; k < rows * c; ++k) {
        const MatrixCell cell = matrixCellOf(k, rows, c, byRows_->isChecked());
        cells[static_cast<std::size_t>(cell.row)][static_cast<std::size_t>(cell.column)] =
            ui::modelText(matrixItems_[static_cast<std::size_t>(k)]);
    }
    if (cells.empty())
        matrix_->setColumnCount(c);
    matrix_->setMatrix(std::move(cells));
    const QSignalBlocker block(columns_);
    columns_->setValue(c);
}

void ListDialog::changeRowCount(int count)
{
    if (edit_->isChecked()) {
        const int most = std::max(1, kMaxMatrixCells / std::max(1, matrix_->rowCount()));
        if (count > most) {
            const QSignalBlocker block(columns_);
            columns_->setValue(most);
            count = most;
        }
        matrix_->setColumnCount(count);
        return;
    }
    const int n = static_cast<int>(matrixItems_.size());
    if (n == 0)
        return;
    const int shown = matrixColumnCount(n, count, lastColumnCount_);
    if (shown != count) {
        const QSignalBlocker block(columns_);
        columns_->setValue(shown);
    }
    formMatrix(shown);
    lastColumnCount_ = shown;
}

void ListDialog::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && columns_->hasFocus()) {
        event->accept();
        return;
    }
    Dialog::keyPressEvent(event);
}

void ListDialog::openHelp()
{
    const std::string_view page = FindHelpTopic("!#@OBJ_LIST___DEFINE@#!");
    openSettingsHelp(QStringLiteral("!#@OBJ_LIST___DEFINE@#!"),
                     QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
}

bool ListDialog::putListItem(dmsPassport* owner, const QString& text, int slot, int expectedType)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        if (!attachStringParameter(owner, slot, ui::modelText(text.mid(1, text.size() - 2))))
            return false;
        dmsPassport* made = owner->GetParamRaw(slot);
        return made && made->Update();
    }
    const std::string trimmed = ui::modelText(text.trimmed());
    dmsObjectStore* store = dmsObjectStore::Current();
    if (dmsPassport* found = store && !trimmed.empty() ? findObjectByName(trimmed) : nullptr) {
        owner->SetParam(slot, found);
        return true;
    }
    const std::uint64_t kept = messageCount();
    if (!trimmed.empty() && attachParsedParameter(owner, slot, trimmed, expectedType == kAnyType ? 3 : expectedType))
        return true;
    if (!owner->GetParamRaw(slot) || messageCount() == kept)
        logErrorArg(4, 78, trimmed);
    return false;
}

dmsList* ListDialog::buildList()
{
    keptPairs_.clear();
    dmsDictionary* dictionary = dmsDictionary::Instance();
    dmsFLAG* flag = nullptr;
    if (methodIndex_ == Objects)
        flag = new dmsFLAG(type_->currentData().toInt());
    else if (methodIndex_ != Matrix)
        flag = new dmsFLAG(dmsFlag::flagPAIR);
    attachParameter(list_, 1, flag, false);
    auto* items = new dmsList();
    attachParameter(list_, 0, items, false);
    (void)dictionary;

    if (methodIndex_ == Objects) {
        const int t = elementType();
        int k = 0;
        for (const QString& text : elems_->rows()) {
            if (text.trimmed().isEmpty())
                continue;
            if (!putListItem(items, text, k++, t))
                return nullptr;
        }
        if (!elems_->rows().empty() && flag && flag->FlagValue() == dmsFlag::flagUNDEF_TYPE) {
            // The flag made above is nobody's now: it goes with its slot.
            list_->SetParam(1, nullptr);
            deleteObjectTree(flag);
        }
        for (int i = 0; i < items->SlotCount(); ++i)
            if (!checkItemType(items->GetParam(i), t))
                return nullptr;
    } else if (methodIndex_ != Matrix) {
        const int t1 = type1_->currentData().toInt();
        const int t2 = type2_->currentData().toInt();
        int k = 0;
        for (const PairRow& row : pairs_->rows()) {
            if (row.first.isEmpty() && row.second.isEmpty() && row.named.isEmpty())
                continue;
            if (row.named.trimmed().isEmpty()) {
                dmsPair* pair = attachNewPair(items, k++);
                const bool ok = putListItem(pair, row.first, 0, t1) && putListItem(pair, row.second, 1, t2);
                if (!ok)
                    return nullptr;
                if (methodIndex_ == ObjectPairs) {
                    if (!pair->Update())
                        return nullptr;
                } else {
                    keptPairs_.push_back(pair);
                }
            } else {
                const std::string name = ui::modelText(row.named.trimmed());
                dmsObjectStore* store = dmsObjectStore::Current();
                dmsPassport* found = store ? findObjectByName(name) : nullptr;
                if (!found) {
                    logErrorArg(4, 78, name);
                    return nullptr;
                }
                if (found->GetTargetType() != kPairType) {
                    logError(16, 96);
                    return nullptr;
                }
                items->SetParam(k++, found);
            }
        }
    } else {
        const auto& rows = matrix_->rows();
        const int columns = rows.empty() ? 0 : static_cast<int>(rows.front().size());
        std::vector<std::string> cells;
        if (byRows_->isChecked()) {
            for (const auto& row : rows)
                cells.insert(cells.end(), row.begin(), row.end());
        } else {
            for (int c = 0; c < columns; ++c)
                for (const auto& row : rows)
                    cells.push_back(c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)]
                                                                     : std::string());
        }
        int k = 0;
        for (const std::string& cell : cells) {
            if (!putListItem(items, ui::dialogText(cell), k, kAnyType))
                return nullptr;
            if (!isDimensionlessVariable(items->GetParam(k))) {
                logError(16, 107);
                return nullptr;
            }
            ++k;
        }
    }
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
    if (methodIndex_ == ObjectPairs) {
        const int t1 = type1_->currentData().toInt();
        const int t2 = type2_->currentData().toInt();
        for (int i = 0; i < items->SlotCount(); ++i)
            if (!checkPairItems(items->GetParam(i), t1, t2))
                return nullptr;
    }
    if (methodIndex_ == ScalarPairs || methodIndex_ == ScalarFunctionPairs) {
        Unit unit1, unit2;
        for (auto [field, unit] : {std::pair{units1_, &unit1}, std::pair{units2_, &unit2}}) {
            const std::string text = ui::modelText(field->text().trimmed());
            if (!parseUnit(*unit, text)) {
                logErrorArg(16, 105, text);
                return nullptr;
            }
        }
        for (int i = 0; i < items->SlotCount(); ++i)
            if (!checkPairUnits(items->GetParam(i), methodIndex_ == ScalarFunctionPairs, unit1, unit2))
                return nullptr;
    }
    for (dmsPassport* pair : keptPairs_)
        if (!pair->Update())
            return nullptr;
    return items;
}

void ListDialog::rollBack() { rollBackToSnapshot(list_, snapshot_); }

void ListDialog::fail()
{
    // Nothing of the failed attempt stays: the slots and the objects made for them go, the opening comes back.
    rollBack();
    showMessageBox(0, this);
    flushMessages();
}

void ListDialog::accept()
{
    if (!list_)
        return;
    commitOpenEditors(currentDelegate());
    dmsList* items = buildList();
    if (!items) {
        fail();
        return;
    }
    const bool named = ui::applyObjectName(list_, name_->text(), !nested_);
    if (list_->IsUnnamed() && list_->Users().size() > 1) {
        logError(4, 4);
        fail();
        return;
    }
    for (int i = 0; i < items->SlotCount(); ++i)
        if (!checkDefinedBefore(items->GetParamRaw(i), list_, i == 0)) {
            fail();
            return;
        }
    dmsPassport* list = list_;
    const std::vector<dmsPassport*> before = snapshot_.savedSubObjects;
    const bool committed = finishCommandEdits(list_, snapshot_, named, [list, items, &before] {
        if (!CheckNoUserCycle(list))
            return false;
        // An item that only the list, its element aliases and its new and old item lists use was checked with them;
        // the others have users of their own to check.
        for (int i = 0; i < items->SlotCount(); ++i) {
            dmsPassport* item = items->GetParam(i);
            if (!item)
                continue;
            const auto& users = item->Users();
            const bool onlyOurs = std::all_of(users.begin(), users.end(), [&](dmsPassport* user) {
                return user == list || user == items || user->GetOwner() == list ||
                       std::find(before.begin(), before.end(), user) != before.end();
            });
            if (!onlyOurs && !CheckNoUserCycle(item))
                return false;
        }
        return true;
    });
    if (!committed) {
        fail();
        return;
    }
    if (vdShell_0E* frame = vdShell_0E::Instance(); frame && frame->IsDesktopOpen())
        frame->Broadcast(kMsgChanged, 0, reinterpret_cast<std::intptr_t>(list_));
    commitDialogChanges(list_);
    broadcast(kMsgShowObjects, 1, -1);
    broadcast(kMsgSelectObject, 0, reinterpret_cast<std::intptr_t>(list_));
    QDialog::accept();
}

void ListDialog::reject()
{
    // The dialog ends here: deleting a command it made must not end it a second time.
    watch_.stop();
    if (list_ && !ended_) {
        if (heldItemsAtOpen_) {
            rollBack();
        } else {
            rollBack();
            if (dmsObjectStore* store = dmsObjectStore::Current()) {
                if (store->Root() && !list_->GetOwner())
                    store->Root()->AddChild(list_, false, false);
            }
            list_->DeleteChildren();
            deleteObjectTree(list_);
            list_ = nullptr;
            broadcast(6032, -1, -1);
        }
    }
    broadcast(kMsgShowObjects, 1, -1);
    QDialog::reject();
}

bool ListDialog::event(QEvent* event)
{
    // An object picked in the project goes to the dialog the user works in.
    if (event->type() == QEvent::WindowActivate && !ended_)
        notePickTarget(this);
    return Dialog::event(event);
}

void ListDialog::done(int result)
{
    dropPickTarget(this);
    emit listCreationFinished(list_, result);
    if (!ended_) {
        ended_ = true;
        if (!nested_)
            endCommandEditing();
    }
    QDialog::done(result);
    setParent(nullptr);
    deleteLater();
}

}  // namespace vd::window
