// Names, dotted names, element references, reference checks, verification and attachments.
#include <algorithm>

#include "base/MessageLog.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsShell.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// A list whose fixing statement fixes element by element: one that does so already, or a list of bodies.
bool IsListOfBodies(const dmsObjList* list)
{
    // A list already fixed element by element keeps that answer without its elements being looked
    // at again.
    if (list->ElementwiseState() == dmsObjList::Elementwise::Bodies)
        return true;
    const BodyServices& bodies = Bodies();
    // Without the IsClassicBody service nothing can be told apart, and an empty list has no
    // element to judge by, so both count as ordinary lists.
    if (!bodies.IsClassicBody || list->ElementCount() == 0)
        return false;
    // Elements are numbered from 1. One missing element, or one that is no classic body, makes the
    // whole list an ordinary one.
    for (int n = 1; n <= list->ElementCount(); ++n) {
        const dmsPassport* element = list->TargetElement(n);
        if (!element || !bodies.IsClassicBody(element))
            return false;
    }
    return true;
}

}  // namespace

std::string dmsSymbolTF::IncludedFileBeingRead() const
{
    // While an included file is read its inclusion adopts what the text makes; a list reading its
    // elements adopts them too, and is no file.
    const dmsPassport* inclusion = CurrentExpansionOwner();
    // The inclusion must also belong to the assembly being read here. Otherwise its file name says
    // nothing about this text and the answer is empty.
    if (!inclusion || inclusion->TypeCode() != typecode::INLINE_OPERATOR ||
        static_cast<const dmsPassport*>(inclusion->GetAssembly(true)) != passport_)
        return {};
    return StringTextOf(inclusion->GetParamRaw(0));
}

// A name containing '~' stands for the current element of a list. The part before '[' is the
// list's key in the name table, tilde included: "a~[x]" and "a~" both look up "a~". Other names go
// straight to the table.
dmsPassport* dmsSymbolTF::FindName(const std::string& name)
{
    if (name.find('~') != std::string::npos) {
        const std::string base = name.substr(0, name.find('['));
        auto* list = dynamic_cast<dmsObjList*>(dmsNameTable::Find(table_, base));
        if (!list)
            return nullptr;
        // An elementNumber_ of -1 means that no element is being worked on. The message is logged
        // here and the caller sees a null, as for an undefined name.
        if (elementNumber_ == -1) {
            logErrorArg(16, 15, name);
            return nullptr;
        }
        return list->TargetElement(elementNumber_);
    }
    return dmsNameTable::Find(table_, name);
}

// Passes the object through unchanged when its type fits and throws otherwise, so callers can use
// the result without a null test.
dmsPassport* dmsSymbolTF::CheckReference(dmsPassport* object, int expected)
{
    if (!object)
        Throw(TF_UNDEFINED);
    int t = object->TypeCode();
    // While an object list is being filled, a list stands for the type of its elements, unless a
    // list itself was asked for.
    if (pendingObjList_ && expected != typecode::OBJ_LIST && t == typecode::OBJ_LIST)
        t = object->GetTargetType();
    if (dictionary_->IsCompatible(expected, t, object))
        return object;
    Throw(TF_INCOMPATIBLE);
}

// Looks up the dotted name held in lexer_.text, so it must run before the next token is read. The
// type check is made on the target, but the object found under the name is what is returned.
dmsPassport* dmsSymbolTF::ResolveDottedName(int expected)
{
    dmsPassport* object = passport_ ? passport_->FindChild(lexer_.text) : nullptr;
    if (!object)
        Throw(TF_UNDEFINED);
    // A shell is judged by the object in its slot 0, when there is one, instead of by its
    // GetTarget.
    dmsPassport* target = object->TypeCode() == typecode::dmsSHELL && object->GetParamRaw(0) ? object->GetParamRaw(0)
                                                                                             : object->GetTarget();
    const int t = target ? target->TypeCode() : object->TypeCode();
    // Lists go through CheckReference for its rule on a pending object list.
    if (t == typecode::OBJ_LIST) {
        CheckReference(target, expected);
        return object;
    }
    if (expected == typecode::ANY || dictionary_->IsCompatible(expected, t, target))
        return object;
    Throw(TF_INCOMPATIBLE);
}

// Builds a dmsElementRef with the list in slot 0 and the index in slot 1. With listIt false the
// reference comes back without an owner, and the caller has to adopt it.
dmsPassport* dmsSymbolTF::ParseElementReference(const std::string& name, bool listIt)
{
    dmsPassport* list = nullptr;
    if (name.find('.') != std::string::npos) {
        list = passport_ ? passport_->FindChild(name) : nullptr;
        if (!list)
            Throw(TF_UNDEFINED);
    } else {
        list = FindName(name);
        if (!list)
            Throw(TF_UNDEFINED);
        if (!dictionary_->IsCompatible(typecode::OBJ_LIST, list->TypeCode(), list))
            Throw(TF_INCOMPATIBLE);
    }
    // Put back once the index is read, so that source text taken since the mark still begins where
    // the caller's statement did.
    const std::int64_t mark = lexer_.statementStart;
    std::string indexText;
    if (const int rc = lexer_.ReadBracketText(indexText))
        Throw(rc);

    dmsPassport* index = nullptr;
    {
        saSFile source(indexText);
        // The index text is read by a parser of its own over a source of its own. It gets the
        // current element number, so that a '~' name inside the index means the same element as
        // outside.
        dmsSymbolTF nested(&source, elementNumber_);
        dmsPassport* scope = CurrentStatementAssembly() ? CurrentStatementAssembly() : passport_;
        try {
            index = nested.ParseValueText(typecode::SCALAR, scope, -1);
        } catch (const dmsFileError& error) {
            // The element number is dropped on failure, so that later names are not resolved
            // against a stale element. A file error is thrown again under this parser's own
            // position.
            elementNumber_ = -1;
            Throw(error.code);
        } catch (const dmsErrorTF&) {
            // The index text's own fault, where that text has it.
            elementNumber_ = -1;
            throw;
        }
    }
    if (!index)
        Throw(TF_UNDEFINED);
    if (!index->Update()) {
        elementNumber_ = -1;
        Throw(TF_BUILD_FAILED);
    }
    // An index without an owner was made by reading this text and must join the model. One that
    // has an owner is an existing object and is left where it is.
    if (!index->GetOwner()) {
        Adopt(index);
        ListObject(index);
    }
    lexer_.statementStart = mark;
    if (index->IsKindOf(3))
        index = Unwrap(index);

    auto* ref = new dmsElementRef();
    ref->SetParam(0, list);
    ref->SetParam(1, index);
    ref->SetIndexText(indexText);
    if (listIt) {
        Adopt(ref);
        ListObject(ref);
    }
    return ref;
}

// Reads "list[index]" and an optional member after it. The result is the element reference itself,
// or a dmsShell around it and the member.
dmsPassport* dmsSymbolTF::ParseElementPath(const std::string& name, int expected)
{
    dmsPassport* ref = ParseElementReference(name, true);
    if (!ref->GetOwner())
        Adopt(ref);
    // The reference has to be built before its text and target are used below.
    if (!VerifyAndBind(ref)) {
        DeleteObject(ref);
        Throw(TF_BUILD_FAILED);
    }
    // Equal element references of one owner are made once.
    if (passport_) {
        const std::string text = ref->GetRefText();
        for (dmsPassport* child : passport_->GetChildren()) {
            if (child != ref && child->TypeCode() == typecode::REF_TO_ELEM && child->GetOwner() == ref->GetOwner() &&
                child->GetRefText() == text) {
                DeleteObject(ref);
                ref = child;
                break;
            }
        }
    }
    NextThrown();
    lexer_.MarkStatement();
    dmsPassport* result = ref;
    if (lexer_.kind == TK_MEMBER_DOT) {
        NextThrown();
        if (lexer_.kind != TK_NAME && lexer_.kind != TK_DOTTED)
            Throw(TF_IDENTIFIER);
        // A target that is missing, or is the reference itself, gives no element to search, so the
        // member counts as undefined.
        dmsPassport* element = ref->GetTarget();
        dmsPassport* member = element && element != ref ? element->FindChild(lexer_.text) : nullptr;
        if (!member)
            Throw(TF_UNDEFINED);
        // The following token is read before the shell is made, so a lexer error here leaves no
        // shell behind.
        NextThrown();
        auto* shell = new dmsShell(ref, member, lexer_.SourceTextSinceMark());
        Adopt(shell);
        ListObject(shell);
        result = shell;
    }
    dmsPassport* target = result->GetTarget();
    // An element that is not there yet (an empty list) is checked when the model is verified.
    if (target && target != result && expected != typecode::ANY && expected != typecode::REF_TO_ELEM &&
        !dictionary_->IsCompatible(expected, target->TypeCode(), target)) {
        // Only the shell is deleted: the reference may be an older child, found above, that other
        // objects use.
        if (result != ref)
            DeleteObject(result);
        Throw(TF_UNDEFINED);
    }
    return result;
}

// Updates dependencies, looks for cycles, builds the object and then applies a saved binding,
// stopping at the first failure. A false result leaves a code in error_ only when the saved
// binding failed; otherwise the caller chooses the code.
bool dmsSymbolTF::VerifyAndBind(dmsPassport* object)
{
    if (!object)
        return false;
    // The type code is looked at first: the cast is only needed for an assembly.
    if (object->TypeCode() == typecode::ASSEMBLY)
        if (auto* model = dynamic_cast<assembly*>(object); model && model->isLoaded)
            return true;
    // Objects owned by a table skip the dependency update.
    if (dmsPassport* owner = object->GetOwner(); owner && owner->MethodCode() != methodcode::TABLE)
        if (!object->UpdateDependencies())
            return false;
    // The cycle search comes before Update, so a sensor that depends on itself is refused without
    // being evaluated.
    if (object->TypeCode() == typecode::SENSOR) {
        if (auto* store = dmsObjectStore::Current()) {
            std::string cycle;
            if (store->dependencyGraph.FindCycle(object, cycle)) {
                logErrorArgs2(5, 108, object->GetDottedName(), cycle);
                return false;
            }
        }
    }
    const bool result = object->Update();
    assembly* model = SettingsModel();
    // Bindings go by name, so an unnamed object has none to take, and the lookup ends once the
    // list of saved bindings is empty.
    if (result && model && !model->savedBindings.empty() && object->RawName()) {
        if (const int c = model->ApplySavedBinding(object)) {
            SetError(c);
            error_.column = 0;
            return false;
        }
    }
    return result;
}

dmsPassport* dmsSymbolTF::ParseAttachment(int type, dmsPassport* target)
{
    // Tells ParseDeclaration that the statement changed an existing object and defined nothing.
    attachment_ = true;
    if (!dictionary_->HasMemberTypes(type))
        Throw(TF_NO_ATTACHMENTS);
    // An element can take attachments only in a list made as a table, and only under an index that
    // is a plain value.
    if (target->TypeCode() == typecode::REF_TO_ELEM) {
        dmsPassport* list = target->GetParamRaw(0);
        if (!list || list->MethodCode() != methodcode::TABLE)
            Throw(TF_NO_ATTACHMENTS);
        if (!target->GetParamRaw(1) || target->GetParamRaw(1)->TypeCode() != typecode::VALUE)
            Throw(TF_INDEX_NUMBER);
    }
    dmsPassport* receiver = target->GetTarget();
    NextThrown();
    if (lexer_.kind != TK_LPAREN)
        Throw(TF_OPEN_PAREN);
    // The text up to ')' is taken whole and then cut at commas: "(p, q)" gives the items "p" and "
    // q". An empty pair of parentheses attaches nothing.
    std::string text;
    lexer_.ReadUpTo(')', text);
    if (!text.empty() && text.back() == ')')
        text.pop_back();
    // Taken after the whole list is read, so an error in any item is reported at the end of the
    // list.
    const std::uint32_t line = lexer_.reader.line;
    const std::int32_t column = lexer_.reader.column;
    auto failAt = [&](int code) {
        error_ = dmsErrorTF{lexer_.Source()->Name(), code, static_cast<std::int32_t>(line), column};
        throw error_;
    };
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string itemText = text.substr(0, comma);
        text = comma == std::string::npos ? std::string() : text.substr(comma + 1);
        int itemLine = 0, itemColumn = 0;
        dmsPassport* item = ParseText(1, -1, itemText, itemLine, itemColumn, passport_, -1);
        if (!item)
            failAt(TF_ATTACH_ITEM);
        if (!dictionary_->AcceptsMembers(type, item->TypeCode(), item))
            failAt(TF_ATTACH_TYPE);
        // An item that leads to a parameter of the assembly cannot be attached.
        if (dmsPassport* t = item->GetTarget(); t && t->IsAssemblyParameter())
            failAt(TF_ATTACH_PARAMETER);
        // A list receiver takes lists only: the item's target must be an object list too.
        if (receiver->TypeCode() == typecode::OBJ_LIST) {
            dmsPassport* t = item->GetTarget();
            auto* objList = dynamic_cast<dmsObjList*>(receiver);
            auto* fixed = t ? dynamic_cast<dmsObjList*>(t) : nullptr;
            if (!t || t->TypeCode() != typecode::OBJ_LIST || !objList || !fixed)
                failAt(TF_ATTACH_TYPE);
            if (IsListOfBodies(objList)) {
                // A list of bodies takes the list's elements one by one, element i on body i.
                if (!objList->FixElementwise(fixed))
                    failAt(TF_ATTACH_REFUSED);
                // For an item given through an alias, the fixing list is told of the alias as
                // well.
                if (item->TypeCode() == typecode::DMS_ALIAS)
                    fixed->SetElementwiseAlias(item);
            } else if (!objList->Attach(t)) {
                failAt(TF_ATTACH_REFUSED);
            }
        } else if (receiver->TypeCode() == typecode::BODY) {
            // Bodies take geometric objects through their fixable view.
            IFixable* fixable = item->GetFixable();
            if (!fixable)
                failAt(TF_ATTACH_TYPE);
            const BodyServices& bodies = Bodies();
            if (!bodies.AddFixable || !bodies.AddFixable(receiver, fixable))
                failAt(TF_ATTACH_REFUSED);
            // Recorded after the body has accepted the object, so a refused one carries no trace
            // of the attempt. These fields hold the assembly, the written target and the included
            // file, if one is being read.
            fixable->fixedIn = passport_;
            fixable->fixedThrough = target;
            fixable->fixedInFile = IncludedFileBeingRead();
        } else {
            failAt(TF_ATTACH_REFUSED);
        }
    }
    // Moves on to the token after the list, where ParseDeclarationList expects a comma or a
    // semicolon.
    NextThrown();
    return target;
}
