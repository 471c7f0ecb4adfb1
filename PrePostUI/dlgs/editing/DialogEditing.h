// The editing protocol as the Qt dialogs call it: the same operations taking and giving QString, converted to
// and from the model's 8-bit text (Windows-1251) here and nowhere else. They live in namespace ui so that a
// string literal never has to choose between the two forms.
#pragma once

#include <QString>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "base/TextCodec.h"

namespace vd::window::ui {

// QString goes through UTF-8 on the way to the 8-bit text, and dialogText runs the same two steps
// backwards.
inline std::string modelText(const QString& text) { return fromUtf8(text.toStdString()); }
inline QString dialogText(const std::string& modelText) { return QString::fromStdString(toUtf8(modelText)); }

// The call is qualified because an unqualified name would find this wrapper first and hide the
// 8-bit function of the same name. The other wrappers here follow the same pattern.
inline bool applyCommandName(dmsPassport* object, const QString& typed)
{
    return vd::window::applyCommandName(object, modelText(typed));
}
inline bool applyObjectName(dmsPassport* object, const QString& typed, bool generate)
{
    return vd::window::applyObjectName(object, modelText(typed), generate);
}
// The name is generated on the model side, so only the result needs converting.
inline QString makeUniqueObjectNameText(int typeCode) { return dialogText(vd::window::makeUniqueObjectName(typeCode)); }
inline bool attachObjectByName(int slot, const QString& name, int typeCode, dmsPassport* owner)
{
    return vd::window::attachObjectByName(slot, modelText(name), typeCode, owner);
}
inline bool attachParsedValue(int slot, const QString& text, int typeCode, dmsPassport* owner)
{
    return vd::window::attachParsedValue(slot, modelText(text), typeCode, owner);
}
inline bool attachValueFromText(int slot, const QString& text, int typeCode, dmsPassport* owner, int cellStatus)
{
    return vd::window::attachValueFromText(slot, modelText(text), typeCode, owner, cellStatus);
}
inline bool attachNewStringObject(int slot, const QString& text, dmsPassport* owner)
{
    return vd::window::attachNewStringObject(slot, modelText(text), owner);
}

// No text to convert here. The qualification matters even more: the parameters are the same in
// both forms, so an unqualified call would call itself without end. The same holds for
// attachNewEnumList.
inline bool attachFlagObject(int slot, bool on, int flagCode, dmsPassport* owner)
{
    return vd::window::attachFlagObject(slot, on, flagCode, owner);
}
inline vd::window::NewEnumList attachNewEnumList(int slot, int elementType, dmsPassport* owner)
{
    return vd::window::attachNewEnumList(slot, elementType, owner);
}
// Both names are converted first, so the comparison with the saved name is made on 8-bit text.
inline bool validateNewObjectName(const QString& typed, const QString& saved)
{
    return vd::window::validateNewObjectName(modelText(typed), modelText(saved));
}

// Texts of objects as the dialogs show them.
inline QString objectNameText(const dmsPassport* object) { return dialogText(vd::window::objectNameText(object)); }
inline QString fullNameText(const dmsPassport* object) { return dialogText(vd::window::fullNameText(object)); }
inline QString objectRemarkText(const dmsPassport* object) { return dialogText(vd::window::objectRemarkText(object)); }
inline QString stringObjectText(const dmsPassport* object) { return dialogText(vd::window::stringObjectText(object)); }
inline QString variableValueText(dmsPassport* object) { return dialogText(vd::window::variableValueText(object)); }
// Counterpart of CellEntry with the text as QString; the status codes are shared with the 8-bit
// side and need no translation.
struct CellText {
    QString text;
    int status = vd::window::kCellValid;
};
inline CellText objectCellText(dmsPassport* object)
{
    const vd::window::CellEntry entry = vd::window::objectCellText(object);
    return {dialogText(entry.text), entry.status};
}
// The cell of a slot that may hold no object: an empty cell where it holds none.
inline void fillOptionalCell(dmsPassport* object, QString& text, int& status)
{
    // Null is tested first because objectCellText would turn it into "0" with a valid status, and
    // an empty slot would look like a typed zero.
    const CellText entry = object ? objectCellText(object) : CellText{QString(), vd::window::kCellEmpty};
    text = entry.text;
    status = entry.status;
}
// The wrapper below fills this by position, so the order of the members must match its return
// statement.
struct VariableReading {
    double value = 0.0;
    QString unitText;
    int quantityCode = 0;
    bool valid = false;
};
inline VariableReading variableReading(dmsPassport* object)
{
    const vd::window::VariableReading reading = vd::window::variableReading(object);
    return {reading.value, dialogText(reading.unitText), reading.quantityCode, reading.valid};
}
struct NameAndUnit {
    QString name;
    Unit unit;
};
// A null variable gives an empty name and a default unit; the unit is passed on as it is.
inline NameAndUnit referenceNameAndUnit(dmsPassport* variable)
{
    const vd::window::NameAndUnit found = vd::window::referenceNameAndUnit(variable);
    return {dialogText(found.name), found.unit};
}
// The tips are already UTF-8, unlike the model's texts. Sending them through dialogText would
// recode them as Windows-1251 and garble the Russian letters.
inline QString cellStatusTip(int status) { return QString::fromStdString(vd::window::cellStatusTip(status)); }

}  // namespace vd::window::ui
