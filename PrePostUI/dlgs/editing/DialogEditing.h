// The editing protocol as the Qt dialogs call it: the same operations taking and giving QString, converted to
// and from the model's 8-bit text (Windows-1251) here and nowhere else. They live in namespace ui so that a
// string literal never has to choose between the two forms.
#pragma once

#include <QString>

#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "base/TextCodec.h"

namespace vd::window::ui {

inline std::string modelText(const QString& text) { return fromUtf8(text.toStdString()); }
inline QString dialogText(const std::string& modelText) { return QString::fromStdString(toUtf8(modelText)); }

inline bool applyCommandName(dmsPassport* object, const QString& typed)
{
    return vd::window::applyCommandName(object, modelText(typed));
}
inline bool applyObjectName(dmsPassport* object, const QString& typed, bool generate)
{
    return vd::window::applyObjectName(object, modelText(typed), generate);
}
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

}  // namespace vd::window::ui
