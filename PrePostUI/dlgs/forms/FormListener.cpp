/*
 * Binds a dialog's widgets to an assembly's parameters through one table of entries keyed by
 * object name. The constructor collects the widgets into entries, fills them from the model while
 * remembering the shown texts, and marks the assembly as being edited. Apply and OK compare the
 * present texts with the remembered ones, parse the changed ones, write them and run the installed
 * project updater; the object pointers are then dropped and loaded afresh. A bad number disables
 * both buttons until it is corrected. The editing mark is released once, by done() or by the
 * destructor.
 */
#include "PrePostUI/dlgs/forms/FormListener.h"

#include "PrePostUI/dlgs/EditingObject.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/forms/FormTable.h"
#include "PrePostUI/dlgs/forms/FormWidgets.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "project/PathText.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <cmath>

namespace vd::window {

namespace {

// A function-local static exists from its first use, whatever the order of static initialisation.
// It stays empty until setFormProjectUpdater runs, and writeBack tests for that.
std::function<bool()>& projectUpdater()
{
    static std::function<bool()> updater;
    return updater;
}

// ok tells a missing or non-numeric property from a stored 0; without it the returned number means
// nothing.
int intProperty(const QObject* object, const char* name, bool& ok)
{
    const QVariant value = object->property(name);
    ok = false;
    if (!value.isValid())
        return 0;
    return value.toInt(&ok);
}

// The parser gets the unit in its bracketed form after an empty number, so "mm" goes in as "
// [mm]".
bool parseUnitText(Unit& unit, const QString& text)
{
    return parseUnit(unit, ui::modelText(withUnit(QString(), text)));
}

// The first combo item whose unit has the same dimension and, within 1e-8, the same factor.
int findEquivalentUnit(const QComboBox* combo, const QString& unitText)
{
    // Units are compared by meaning, so two spellings of one unit match. An item that does not
    // parse is passed over, and -1 means that none fits.
    Unit wanted;
    if (!parseUnitText(wanted, unitText))
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        Unit item;
        if (parseUnitText(item, combo->itemText(i)) && item.sameDimension(wanted) &&
            std::fabs(item.factor - wanted.factor) <= 1e-8)
            return i;
    }
    return -1;
}

// Six significant digits: 1234567 shows as 1.23457e+06. An untouched scalar does not get the
// rounded number, since writeBack skips a text that still equals the loaded one.
QString numberText(double value) { return QString::number(value, 'g', 6); }

QString fullName(const dmsPassport* object)
{
    std::string name;
    object->GetFullName(name, '.', nullptr);
    return ui::dialogText(name);
}

// The model of that dotted full name below the root (the root itself for an empty name).
assembly* findByFullName(assembly* root, const QString& name)
{
    if (!root || name.isEmpty())
        return root;
    // The search goes down one name part at a time. A missing part, or a last object that is not
    // an assembly, gives null.
    dmsPassport* object = root;
    for (const QString& part : name.split('.')) {
        object = object ? object->FindChild(ui::modelText(part)) : nullptr;
        if (!object)
            return nullptr;
    }
    return dynamic_cast<assembly*>(object);
}

}  // namespace

QString assemblyModelFile(const assembly* model)
{
    std::string file;
    const dmsObjectStore* store = dmsObjectStore::Current();
    // The open project's path applies to the root only. Without a manager, or with an empty path,
    // the root falls back to its sourcePath like other assemblies. The model must not be null.
    if (store && store->Root() == model)
        if (vdManager_5s* manager = vdManager_5s::Current())
            file = manager->ProjectPath();
    if (file.empty())
        file = model->sourcePath;
    return QString::fromStdString(projectstorage::AnsiToPath(file).string());
}

namespace {

// A parsed object made by the check that no slot has taken: it goes again.
void dropParsed(dmsPassport* object)
{
    // The same test as in registerParsed: a listed object with a name is neither deleted here nor
    // registered anew there. The two tests must stay alike.
    if (object && !(object->IsListed() && !object->IsUnnamed()))
        deletePassportTree(object);
}

// Nothing owns the result yet, so writeBack has to either register it or drop it. Null means that
// the text did not parse; the error position is not passed on.
dmsPassport* parseValue(const QString& text)
{
    int line = 0;
    int column = 0;
    return ParseInModel(typecode::SCALAR, -1, ui::modelText(text), line, column, nullptr, -1);
}

void setStringText(dmsPassport* object, const QString& text)
{
    // The text can sit in the object itself or in its parameter 0. If neither is a string
    // definition, nothing is written.
    auto* target = dynamic_cast<dmsStringDef*>(object);
    if (!target && object)
        target = dynamic_cast<dmsStringDef*>(object->GetParamRaw(0));
    if (target)
        target->SetText(ui::modelText(text));
}

void registerParsed(dmsPassport* object, dmsPassport* owner)
{
    if (!(object->IsListed() && !object->IsUnnamed()))
        registerSubObject(object, owner, false);
}

}  // namespace

void setFormProjectUpdater(std::function<bool()> updater) { projectUpdater() = std::move(updater); }

QString withUnit(const QString& text, const QString& unit) { return QStringLiteral("%1 [%2]").arg(text, unit); }

// The number goes by way of SI: 5 from "cm" to "mm" becomes 0.05, and 0.05 / 0.001 gives 50. If
// the target unit does not parse, the factor is 1 and the result stays in SI.
double convertToComboUnit(double number, const QString& unitText, const QString& targetText)
{
    const double si = convertToSI(ui::modelText(withUnit(QString(), unitText)), number);
    Unit target;
    const double factor = parseUnitText(target, targetText) ? target.factor : 1.0;
    return si / factor;
}

// bind() must run before loadValues(), which fills only entries that already exist. The listener
// is a child of the dialog and is deleted with it.
FormListener::FormListener(QDialog* dialog, assembly* model) : QObject(dialog), dialog_(dialog), assembly_(model)
{
    dialog_->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(dialog_, &QDialog::finished, this, &FormListener::done);
    centreOnFrameScreen(dialog_);
    bind();
    loadValues();
    setEditingObject(assembly_, true);
    editing_ = true;
}

// done() clears editing_, so the mark is not released twice. dialog_ is left alone here, because
// when the dialog deletes its children its own destruction is already under way.
FormListener::~FormListener()
{
    if (editing_)
        setEditingObject(assembly_, false);
}

void FormListener::bind()
{
    for (QDialogButtonBox* box : dialog_->findChildren<QDialogButtonBox*>()) {
        // Cuts the connections the form file made for the box, which could otherwise close the
        // dialog without writing anything back.
        disconnect(box, nullptr, nullptr, nullptr);
        connect(box, &QDialogButtonBox::accepted, this, &FormListener::accept);
        connect(box, &QDialogButtonBox::rejected, this, &FormListener::reject);
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            guarded_.push_back(ok);
        if (QPushButton* apply = box->button(QDialogButtonBox::Apply)) {
            connect(apply, &QPushButton::clicked, this, &FormListener::apply);
            guarded_.push_back(apply);
        }
    }
    for (QFrame* frame : dialog_->findChildren<QFrame*>())
        if (boolProperty(frame, "hidden"))
            frame->hide();

    QHash<QString, QString> unitOwners;  // combo name -> entry name; the first edit wins
    const QList<QLineEdit*> edits = dialog_->findChildren<QLineEdit*>();
    for (QLineEdit* found : edits) {
        QLineEdit* edit = found;
        // The line edits inside combo boxes and spin boxes are theirs, not the form's.
        if (qobject_cast<QComboBox*>(edit->parentWidget()) || edit->objectName().startsWith("qt_"))
            continue;
        QString name = stringProperty(edit, "object");
        bool isInt = false;
        intProperty(edit, "select_mode", isInt);
        // Any select_mode that reads as an integer makes this a file field. The "object" name was
        // taken from the form's own line edit; from here on edit is the listener's, and the unit
        // and the fallback name are read from that one.
        if (isInt) {
            auto* file = new FileWidgetListener(edit);
            edit = file->edit;
        }
        if (name.isEmpty())
            name = edit->objectName();
        if (name.isEmpty())
            continue;
        if (name == QLatin1String("__set_ass_name")) {
            nameEdit_ = edit;
            continue;
        }
        if (name == QLatin1String("__set_ass_remark")) {
            remarkEdit_ = edit;
            continue;
        }
        if (name == QLatin1String("__set_prj_filename") || name == QLatin1String("__set_prj_remark"))
            continue;
        entries_[name].edit = edit;
        // The "unit" property holds the object name of a combo box. The combos are matched below,
        // once all the edits have been seen.
        const QString unit = stringProperty(edit, "unit");
        if (!unit.isEmpty() && !unitOwners.contains(unit))
            unitOwners.insert(unit, name);
        connect(edit, &QLineEdit::editingFinished, this, &FormListener::validateLine);
    }
    for (QComboBox* combo : dialog_->findChildren<QComboBox*>())
        if (const auto owner = unitOwners.constFind(combo->objectName()); owner != unitOwners.cend())
            entries_[*owner].unitCombo = combo;
    for (QCheckBox* box : dialog_->findChildren<QCheckBox*>())
        if (const QString name = stringProperty(box, "object"); !name.isEmpty())
            entries_[name].check = box;
    for (QRadioButton* button : dialog_->findChildren<QRadioButton*>()) {
        const QString name = stringProperty(button, "object");
        if (name.isEmpty())
            continue;
        Entry& entry = entries_[name];
        // Buttons with the same "object" share one group, which keeps them exclusive even when
        // they stand in different frames.
        if (!entry.radios)
            entry.radios = new QButtonGroup(dialog_);
        entry.radios->addButton(button);
    }
    for (QTableView* view : dialog_->findChildren<QTableView*>()) {
        if (view->property("columns_description").typeId() != QMetaType::QString)
            continue;
        auto* table = new TableWidgetListener(view);
        // One table can serve several entries, one for each bound column. The column number is
        // filled in later by loadList.
        for (const TableColumn& column : table->model->columns())
            if (!column.object.isEmpty())
                entries_[column.object].table = table->model;
    }
}

// Loads the assembly's direct named children that have an entry in the form. It runs again after a
// successful write-back and appends to scalars_, strings_ and lists_, so these must be empty on
// entry.
void FormListener::loadValues()
{
    if (!assembly_)
        return;
    if (nameEdit_) {
        nameEdit_->setText(QFileInfo(assemblyModelFile(assembly_)).fileName());
        nameEdit_->setReadOnly(true);
    }
    if (remarkEdit_) {
        remarkEdit_->setText(ui::dialogText(assembly_->remark));
        remarkEdit_->setReadOnly(true);
    }
    for (dmsPassport* object : assembly_->GetChildren()) {
        if (!object || object->IsInternal() || object->IsUnnamed())
            continue;
        const auto found = entries_.find(ui::dialogText(object->GetName()));
        if (found == entries_.end())
            continue;
        Entry& entry = *found;
        entry.valueObject = object->GetParamRaw(0);
        switch (object->TypeCode()) {
        case typecode::SCALAR: loadScalar(entry, object); break;
        case typecode::STRING:
            entry.kind = typecode::STRING;
            if (entry.edit) {
                entry.edit->setText(ui::stringObjectText(object));
                // Read back from the field, since a QLineEdit cuts a text to its maxLength.
                // Compared with the uncut text, an untouched field would look changed.
                entry.loadedText = entry.edit->text();
                strings_.push_back(object);
            }
            break;
        case typecode::OBJ_LIST: {
            auto* list = dynamic_cast<dmsList*>(entry.valueObject);
            if (!list)
                break;
            int kind = list->ExpectedElementType();
            // When the list does not tell a usable element type, the type declared by the
            // parameter is taken. Lists of other kinds are not loaded.
            if (kind != typecode::SCALAR && kind != typecode::STRING)
                if (auto* objects = dynamic_cast<dmsObjList*>(object))
                    kind = objects->ElementType();
            if (kind == typecode::SCALAR || kind == typecode::STRING)
                loadList(entry, object, kind);
            break;
        }
        default: break;
        }
    }
}

void FormListener::loadScalar(Entry& entry, dmsPassport* scalar)
{
    const ui::VariableReading reading = ui::variableReading(entry.valueObject);
    entry.kind = typecode::SCALAR;
    // A scalar whose only widget is a disabled edit is shown but not recorded, so writeBack never
    // touches it.
    if (entry.radios || entry.check || (entry.edit && entry.edit->isEnabled()))
        scalars_.push_back(scalar);
    // Radio buttons and check boxes work with whole numbers, cut toward zero: 2.7 counts as 2 and
    // -0.5 as 0.
    const long long n = static_cast<long long>(std::trunc(reading.value));
    if (entry.radios) {
        entry.loadedText = QString::number(n);
        for (QAbstractButton* button : entry.radios->buttons()) {
            bool ok = false;
            // The call has to come first, as it sets the ok tested after it. Without that test a
            // button that has no "value" would match a stored 0.
            if (intProperty(button, "value", ok) == n && ok) {
                button->setChecked(true);
                break;
            }
        }
        return;
    }
    if (entry.check) {
        entry.loadedText = QString::number(n);
        entry.check->setChecked(n != 0);
        entry.loadedChecked = n != 0;
        return;
    }
    if (!entry.edit)
        return;
    entry.quantityCode = reading.quantityCode;
    if (!reading.valid) {
        // There is no value to show, so the field keeps its text and the quantity is taken from
        // the scalar itself.
        entry.quantityCode = ui::variableReading(scalar).quantityCode;
        return;
    }
    double number = reading.value;
    if (entry.unitCombo) {
        // A value with a quantity code looks for its unit by exact text, one without by dimension
        // and factor. If the combo has the unit, it is selected and the number stays; otherwise
        // the number is converted to the selected unit, so 250 mm with only "m" on offer shows
        // 0.25.
        int item = -1;
        if (reading.quantityCode != 0)
            item = entry.unitCombo->findText(reading.unitText, Qt::MatchExactly | Qt::MatchCaseSensitive);
        else
            item = findEquivalentUnit(entry.unitCombo, reading.unitText);
        if (item >= 0)
            entry.unitCombo->setCurrentIndex(item);
        else
            number = convertToComboUnit(number, reading.unitText, entry.unitCombo->currentText());
        entry.edit->setText(numberText(number));
        // Taken after the combo is set, because the text includes the unit, as in "0.25 [m]".
        // Choosing another unit later therefore counts as a change even if the number stays.
        entry.loadedText = entryText(entry);
    } else {
        entry.edit->setText(numberText(number));
        entry.loadedText = entry.edit->text();
    }
}

void FormListener::loadList(Entry& entry, dmsPassport* parameter, int elementKind)
{
    entry.kind = typecode::OBJ_LIST;
    entry.elementKind = elementKind;
    if (!entry.table)
        return;
    const int column = entry.table->findColumn(ui::dialogText(parameter->GetName()));
    if (column < 0)
        return;
    entry.tableColumn = column;
    const TableColumn& record = entry.table->columns()[std::size_t(column)];
    // The numbers are shown in the unit the column has selected, the one they are written back with.
    const QString unit = record.units.empty()
                             ? QString()
                             : record.units[std::size_t(std::clamp(record.unitIndex, 0, int(record.units.size()) - 1))];
    // loadValues has already checked this type with a dynamic_cast; a caller that has not done so
    // must not come here.
    auto* list = static_cast<dmsList*>(entry.valueObject);
    std::vector<QVariant> values;
    for (int j = 0; j < list->Size(); ++j) {
        dmsPassport* element = list->GetParam(j);
        if (elementKind == typecode::STRING) {
            values.emplace_back(ui::stringObjectText(element));
        } else if (unit.isEmpty()) {
            values.emplace_back(numberText(element ? variableValue(element) : 0.0));
        } else {
            const ui::VariableReading reading = ui::variableReading(element);
            values.emplace_back(numberText(convertToComboUnit(reading.value, reading.unitText, unit)));
        }
    }
    entry.table->setColumnValues(column, values);
    // Built from the table after it took the values, so that writeBack later compares two texts
    // made the same way.
    entry.loadedText = listText(entry);
    lists_.push_back(parameter);
}

// The order radio buttons, check box, edit is the one loadScalar uses. The two must agree, or the
// loaded and the present text would come from different widgets.
QString FormListener::entryText(const Entry& entry) const
{
    if (entry.radios) {
        QAbstractButton* checked = entry.radios->checkedButton();
        return checked ? checked->property("value").toString() : QString();
    }
    if (entry.check)
        return entry.check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (!entry.edit)
        return {};
    const QString text = entry.edit->text().trimmed();
    if (text.isEmpty() || !entry.unitCombo)
        return text;
    return withUnit(text, entry.unitCombo->currentText());
}

// Values 1 and 2.5 in mm give "mm:1;2.5;", so a change of the unit alone also makes the column
// differ. Columns of fixed items are compared by their integer. The text serves comparison only
// and is not parsed.
QString FormListener::listText(const Entry& entry) const
{
    if (!entry.table || entry.tableColumn < 0 || entry.tableColumn >= entry.table->columnCount())
        return {};
    const TableColumn& column = entry.table->columns()[std::size_t(entry.tableColumn)];
    QString text;
    if (!column.units.empty())
        text += column.units[std::size_t(std::clamp(column.unitIndex, 0, int(column.units.size()) - 1))] + ":";
    for (const QVariant& value : column.values)
        text += (column.kind == 1 ? QString::number(value.toInt()) : value.toString().trimmed()) + ";";
    return text;
}

// The size is pinned before the style changes, so that the border cannot shift the layout, and the
// font is set again after it. The buttons are switched only when the set of bad fields becomes
// empty or stops being empty.
void FormListener::markEdit(QLineEdit* edit, bool valid)
{
    const bool wasEmpty = invalid_.isEmpty();
    const QSize size = edit->size();
    const QFont font = edit->font();
    edit->setFixedSize(size);
    if (valid) {
        edit->setStyleSheet(QString());
        invalid_.remove(edit);
    } else {
        edit->setStyleSheet(QStringLiteral("border: 2px solid red; color: red; background-color: #FFBBBB;"));
        invalid_.insert(edit);
    }
    edit->setFont(font);
    if (wasEmpty != invalid_.isEmpty())
        for (QPushButton* button : guarded_)
            button->setEnabled(invalid_.isEmpty());
}

void FormListener::validateLine()
{
    auto* edit = qobject_cast<QLineEdit*>(sender());
    if (!edit)
        return;
    const auto found = entries_.constFind(stringProperty(edit, "object"));
    if (found == entries_.cend() || found->kind != typecode::SCALAR)
        return;
    bool valid = false;
    const double value = edit->text().toDouble(&valid);
    // The conversion also takes the words for infinity and not-a-number; a field holds numbers only.
    markEdit(edit, valid && std::isfinite(value));
}

// Works in two phases: the first parses the changed texts into objects without an owner, the
// second attaches them. Until the second begins, abandon() can undo everything by deleting those
// objects.
bool FormListener::writeBack()
{
    if (!assembly_)
        return false;
    struct ScalarWrite {
        dmsPassport* scalar;
        dmsPassport* value;
    };
    struct ListWrite {
        dmsPassport* parameter;
        int elementKind;
        std::vector<dmsPassport*> numbers;  // parsed elements of a number list
        std::vector<QString> texts;         // elements of a text list
    };
    std::vector<ScalarWrite> scalarWrites;
    std::vector<std::pair<dmsPassport*, QString>> stringWrites;
    std::vector<ListWrite> listWrites;
    const auto abandon = [&] {
        for (const ScalarWrite& write : scalarWrites)
            dropParsed(write.value);
        for (const ListWrite& write : listWrites)
            for (dmsPassport* element : write.numbers)
                dropParsed(element);
        return false;
    };
    // Every changed text is read first; nothing is written unless all of them read.
    for (dmsPassport* scalar : scalars_) {
        const auto found = entries_.constFind(ui::dialogText(scalar->GetName()));
        if (found == entries_.cend())
            continue;
        const Entry& entry = *found;
        // A check box counts as changed only when it was toggled: a stored 2 is not rewritten as 1.
        if (entry.check && !entry.radios && entry.check->isChecked() == entry.loadedChecked)
            continue;
        const QString text = entryText(entry);
        if (text == entry.loadedText)
            continue;
        // An emptied scalar field is an error that names the parameter. An emptied string field,
        // below, is an ordinary change.
        if (text.isEmpty()) {
            logUtf8Message("E: Не задано значение параметра <@1>");
            addMessageArg(scalar->GetName());
            return abandon();
        }
        dmsPassport* value = parseValue(text);
        if (!value)
            return abandon();
        scalarWrites.push_back({scalar, value});
    }
    for (dmsPassport* object : strings_) {
        const auto found = entries_.constFind(ui::dialogText(object->GetName()));
        if (found == entries_.cend() || !found->edit)
            continue;
        if (found->edit->text() != found->loadedText)
            stringWrites.emplace_back(object, found->edit->text());
    }
    for (dmsPassport* parameter : lists_) {
        const auto found = entries_.constFind(ui::dialogText(parameter->GetName()));
        if (found == entries_.cend() || !found->table || listText(*found) == found->loadedText)
            continue;
        const Entry& entry = *found;
        const TableColumn& column = entry.table->columns()[std::size_t(entry.tableColumn)];
        ListWrite write{parameter, entry.elementKind, {}, {}};
        const QString unit =
            column.units.empty()
                ? QString()
                : column.units[std::size_t(std::clamp(column.unitIndex, 0, int(column.units.size()) - 1))];
        for (const QVariant& value : column.values) {
            if (entry.elementKind == typecode::STRING) {
                write.texts.push_back(value.toString());
                continue;
            }
            // A column of fixed items writes its integer without a unit. Other numbers carry the
            // selected unit, so 5 with mm is parsed as "5 [mm]".
            QString text = column.kind == 1 ? QString::number(value.toInt()) : value.toString();
            if (column.kind != 1 && !unit.isEmpty())
                text = withUnit(text, unit);
            dmsPassport* element = parseValue(text);
            if (!element) {
                // The half-filled record has to join listWrites first, because abandon() finds the
                // elements parsed so far only there.
                listWrites.push_back(std::move(write));
                return abandon();
            }
            write.numbers.push_back(element);
        }
        listWrites.push_back(std::move(write));
    }

    for (const ScalarWrite& write : scalarWrites) {
        // The value gets its owner before the scalar takes it as parameter 0; the lists below keep
        // the same order.
        registerParsed(write.value, write.scalar);
        write.scalar->SetParam(0, write.value);
    }
    for (const auto& [object, text] : stringWrites)
        setStringText(object, text);
    for (const ListWrite& write : listWrites) {
        // A changed column replaces the whole list, which also covers added and removed rows. The
        // parameter takes the new list last, when all its elements are in place.
        auto* list = new dmsList(methodcode::DEFINE, write.elementKind);
        registerSubObject(list, write.parameter, false);
        if (write.elementKind == typecode::STRING) {
            for (std::size_t i = 0; i < write.texts.size(); ++i) {
                auto* text = new dmsStringDef(ui::modelText(write.texts[i]));
                registerSubObject(text, list, false);
                list->SetElement(int(i), text);
            }
        } else {
            for (std::size_t i = 0; i < write.numbers.size(); ++i) {
                registerParsed(write.numbers[i], list);
                list->SetElement(int(i), write.numbers[i]);
            }
        }
        write.parameter->SetParam(0, list);
    }

    // The form's assembly is found again in the rebuilt project by its full name.
    const dmsObjectStore* before = dmsObjectStore::Current();
    // The name must be read before the updater runs, since the rebuild can replace the object
    // behind assembly_. An empty name stands for the root.
    const QString name = before && before->Root() != assembly_ ? fullName(assembly_) : QString();
    if (projectUpdater() && !projectUpdater()())
        return false;
    const dmsObjectStore* store = dmsObjectStore::Current();
    assembly* root = store ? store->Root() : nullptr;
    assembly* rebuilt = name.isEmpty() ? root : findByFullName(root, name);
    // The editing mark is counted, not tied to the object: the form keeps its one mark across the rebuild.
    assembly_ = rebuilt;
    // These pointers belong to the project before the rebuild. Keeping them would leave stale
    // objects in the lists and add the new ones behind them.
    scalars_.clear();
    strings_.clear();
    lists_.clear();
    for (Entry& entry : entries_)
        entry.valueObject = nullptr;
    // Loading again also renews the remembered texts, so a second Apply without further edits
    // finds nothing to write. If the assembly was not found, this does nothing and later calls of
    // writeBack return false.
    loadValues();
    return true;
}

void FormListener::done(int)
{
    if (editing_) {
        // Cleared so that the destructor, which runs later with the dialog, does not release the
        // mark a second time.
        editing_ = false;
        setEditingObject(assembly_, false);
    }
    dialog_->setParent(nullptr);
    // The dialog is still emitting finished at this point, so its deletion waits for the event
    // loop. The listener goes with it.
    dialog_->deleteLater();
}

void FormListener::accept()
{
    if (!assembly_)
        return;
    if (writeBack()) {
        // The qualified call closes the dialog and emits finished, which brings control to done().
        // After a failed write the dialog stays open and the messages are shown over it.
        dialog_->QDialog::accept();
        return;
    }
    flushMessages();
    showQtMessageBox(0, dialog_);
}

// Unlike accept(), this leaves the dialog open on success too, with the values loaded from the
// rebuilt project.
void FormListener::apply()
{
    if (writeBack())
        return;
    flushMessages();
    showQtMessageBox(0, dialog_);
}

// Closes without writing. The editing mark is still released, because finished leads to done()
// here as well.
void FormListener::reject() { dialog_->QDialog::reject(); }

}  // namespace vd::window
