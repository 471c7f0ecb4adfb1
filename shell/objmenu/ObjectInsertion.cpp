/*
 * Builds the text for a chosen object or function, puts it over the field's selection and gives
 * the field the focus. Names are turned into UTF-16 first, so the caret is counted in the units of
 * the inserted text.
 */
#include "shell/objmenu/ObjectInsertion.h"

#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

namespace objmenu {

std::string ObjectReferenceText(dmsPassport* object)
{
    if (!object)
        return {};
    std::string text = FullDottedName(object);
    dmsPassport* target = object->GetTarget();
    if (target && target->TypeCode() == typecode::FUNCTION && text.find('(') == std::string::npos)
        text += "()";
    return text;
}

bool InsertChosenObject(TextField& field, dmsPassport* object, int requiredType, bool callForm)
{
    if (!object)
        return false;
    const int start = field.SelectionStart();
    // The call form is taken before the type check, so requiredType plays no part in it.
    if (callForm && object->TypeCode() == typecode::FUNCTION) {
        const std::u16string name = ToU16(toUtf8(FullDottedName(object)));
        const int count = FunctionArgumentCount(object);
        // Three arguments give "F( , , )"; none or one gives "F( )".
        std::u16string text = name + u"( ";
        for (int i = 1; i < count; ++i)
            text += u", ";
        text += u")";
        field.ReplaceSelection(text);
        // With start 10 and the name "F" the caret goes to 13, behind "F( ".
        const int caret = start + static_cast<int>(name.size()) + 2;
        field.SetSelection(caret, caret);
        field.Focus();
        return true;
    }
    const dmsDictionary* d = dmsDictionary::Instance();
    if (!d || !d->IsCompatible(requiredType, object->TypeCode(), object))
        return false;
    field.ReplaceSelection(ToU16(toUtf8(ObjectReferenceText(object))));
    field.Focus();
    return true;
}

bool InsertStandardFunction(TextField& field, const std::string& name)
{
    if (name.empty())
        return false;
    const int start = field.SelectionStart();
    const std::u16string text = ToU16(name) + u"()";
    field.ReplaceSelection(text);
    // "sin()" put in at 4 has five characters, so the caret goes to 8, before the closing bracket.
    const int caret = start + static_cast<int>(text.size()) - 1;
    field.SetSelection(caret, caret);
    field.Focus();
    return true;
}

}  // namespace objmenu
