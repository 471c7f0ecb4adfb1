/*
 * Carries model text from a source to finished objects, and a refused text back to where it
 * started. A parsing context takes a passport, borrows its name table and drives the lexer over
 * whole statements, one definition or one value; new objects get an owner and, when kept, a place
 * in the store's list. Each of these readings runs under a StatementJournal that collects what is
 * created and frees the unused part unless Accept is reached first. Faults travel as dmsErrorTF
 * and end in ReportParseError, which turns their code into a message number. File-level variables
 * hold the live contexts, the expansion owner and the shown source names.
 */
#include "model/language/dmsSymbolTF.h"

#include <algorithm>
#include <filesystem>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/DefinedName.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// In order of construction, the newest last. The pointers are borrowed: the dmsSymbolTF
// constructor adds its context and the destructor takes it out.
std::vector<dmsSymbolTF*> g_contexts;
dmsPassport* g_statementAssembly = nullptr;
// While set, it comes before the context's passport as the owner of new objects, in Adopt and in
// ParseText alike.
dmsPassport* g_expansionOwner = nullptr;

constexpr int kAny = 1;
constexpr int kReference = 7;

// A named reference does not count as a holder, since it can be looked up by its name; null gives
// false.
bool IsHolder(dmsPassport* object)
{
    return object && (object->IsKindOf(3) || (object->MethodCode() == kReference && object->IsUnnamed()));
}

}  // namespace

const std::vector<dmsSymbolTF*>& ActiveParseContexts() { return g_contexts; }

namespace {
// Reading is single-threaded, like the parse contexts above.
std::string& DefinedNameSlot()
{
    static std::string name;
    return name;
}
}  // namespace

const std::string& NameBeingDefined() { return DefinedNameSlot(); }
// The earlier name is kept in the scope, so scopes nest and must end in reverse order: inside "A"
// a scope for "B" shows "B", and "A" is back when it ends.
DefinedNameScope::DefinedNameScope(std::string name) : previous_(std::exchange(DefinedNameSlot(), std::move(name))) {}
DefinedNameScope::~DefinedNameScope() { DefinedNameSlot() = std::move(previous_); }
dmsPassport* CurrentStatementAssembly() { return g_statementAssembly; }
void SetStatementAssembly(dmsPassport* passport) { g_statementAssembly = passport; }
dmsPassport* CurrentExpansionOwner() { return g_expansionOwner; }
void SetCurrentExpansionOwner(dmsPassport* owner) { g_expansionOwner = owner; }

// ---------------------------------------------------------------------------------------------
// what a refused statement made

namespace {

// The lists of the journals that ended, emptied, for the next statements: a statement's journal then
// takes no block from the allocator. Reading is single-threaded, like the parse contexts above. A list
// grown large by one statement is freed rather than kept.
constexpr std::size_t kSpareJournalLists = 8;
// Measured against the capacity of a list, not its size: a capacity of 1024 is still kept, 1025 is
// freed.
constexpr std::size_t kLargestSpareJournal = 1024;

std::vector<dmsObjectVector>& SpareJournalLists()
{
    static std::vector<dmsObjectVector> spare;
    return spare;
}

dmsObjectVector TakeJournalList()
{
    auto& spare = SpareJournalLists();
    // Reserving can throw, so it is done here, where a throw is allowed; KeepJournalList is
    // noexcept and must be able to push without growing the vector.
    spare.reserve(kSpareJournalLists);
    if (spare.empty())
        return {};
    dmsObjectVector list = std::move(spare.back());
    spare.pop_back();
    return list;
}

void KeepJournalList(dmsObjectVector& list) noexcept
{
    auto& spare = SpareJournalLists();
    // A list without capacity would save no allocation later. A list turned away here stays with
    // the caller and is freed with it.
    if (list.capacity() == 0 || list.capacity() > kLargestSpareJournal || spare.size() >= kSpareJournalLists)
        return;
    if (spare.capacity() < kSpareJournalLists)
        return;  // the room is made when a list is taken, never here (this runs in destructors)
    list.clear();
    spare.push_back(std::move(list));
}

}  // namespace

// Journals nest: each one installs its own list as the creation journal and puts the outer list
// back when it ends, so they have to end in reverse order of their construction.
class dmsSymbolTF::StatementJournal {
public:
    // Members are initialised in the order of their declaration, so made_ must stay declared above
    // previous_: its address is handed out while previous_ is being set.
    explicit StatementJournal(dmsSymbolTF& context)
        : context_(context), made_(TakeJournalList()), previous_(dmsPassport::SetCreationJournal(&made_))
    {
    }
    StatementJournal(const StatementJournal&) = delete;
    StatementJournal& operator=(const StatementJournal&) = delete;
    ~StatementJournal()
    {
        // Put back first, so that nothing created from here on is added to made_ while it is
        // walked and copied below.
        dmsPassport::SetCreationJournal(previous_);
        // This also runs while a reader error unwinds the stack, where a second exception leaving
        // the destructor would end the program.
        if (!accepted_) {
            try {
                FreeRefused();
            } catch (...) {
                // Freeing is best effort: what could not be freed stays as it was.
            }
        }
        // An enclosing statement answers for what this one made: refused, it frees that too.
        if (previous_)
            previous_->insert(previous_->end(), made_.begin(), made_.end());
        // Comes after the copy to the outer journal, because keeping the list empties it.
        KeepJournalList(made_);
    }
    // Accepting only spares the objects from this journal. They still pass to the enclosing one: a
    // value accepted in ParseValueText is freed by the journal of ParseText when its update fails
    // there.
    void Accept() { accepted_ = true; }

private:
    void FreeRefused();

    dmsSymbolTF& context_;
    // Borrowed pointers in order of creation. Some may be of objects deleted since, so none is to
    // be followed before the store has confirmed that it is live.
    dmsObjectVector made_;
    // The list of the enclosing journal, null for the outermost.
    dmsObjectVector* previous_ = nullptr;
    bool accepted_ = false;
};

// Works in three steps: gathers the candidates, strikes out those that something staying behind
// uses, then deletes the rest from the deepest owner upwards.
void dmsSymbolTF::StatementJournal::FreeRefused()
{
    auto* store = dmsObjectStore::Current();
    if (!store || store->clearing || IsMassDeletion() || made_.empty())
        return;
    // Listed objects are the store's to free with the model; the others the statement made are freed
    // here unless an object that stays (made before, or listed) still uses them.
    // An object the open desktop took in place of the list is the desktop's, like a listed one.
    ModelFrame& frame = Frame();
    const bool desktopOpen = frame.IsDesktopOpen();
    std::unordered_set<dmsPassport*> doomed;
    dmsObjectVector order;  // the newest first
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        dmsPassport* x = *it;
        // IsLive has to be asked first: it works on the address alone, while the other tests
        // follow the pointer, which may be of an object already deleted.
        if (!store->dependencyGraph.IsLive(x) || x->IsListed() || (desktopOpen && frame.DesktopContains(x)))
            continue;
        // An address that occurs twice in the journal enters the order once.
        if (doomed.insert(x).second)
            order.push_back(x);
    }
    // Sparing one object can spare those it uses, so the passes go on until one changes nothing.
    // If A is used by B, and B by an object that stays, a pass meeting A first spares only B; the
    // next spares A, and a third ends the loop. Objects that use only each other stay doomed and
    // go together.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto* x : order) {
            if (!doomed.count(x))
                continue;
            const auto& users = x->Users();
            // An object's use of itself does not keep it.
            if (std::any_of(users.begin(), users.end(), [&](dmsPassport* u) { return u != x && !doomed.count(u); })) {
                doomed.erase(x);
                changed = true;
            }
        }
    }
    if (doomed.empty())
        return;
    // Children that stay leave their doomed owner first; doomed children go before their owners.
    std::unordered_map<dmsPassport*, int> depth;
    for (auto* x : order) {
        if (!doomed.count(x))
            continue;
        // Held as a copy, because Detach can change the owner's children while the loop runs.
        const dmsObjectVector children = x->GetChildren();
        for (auto* c : children)
            if (!doomed.count(c))
                c->Detach();
        // Counts the owners above x, while all of them still exist: an object without owner has 0,
        // its child 1, its grandchild 2.
        int d = 0;
        for (auto* o = x->GetOwner(); o; o = o->GetOwner())
            ++d;
        depth[x] = d;
    }
    order.erase(std::remove_if(order.begin(), order.end(), [&](dmsPassport* x) { return !doomed.count(x); }),
                order.end());
    // Depths 1, 3, 2 are freed as 3, 2, 1; among equal depths the newest still goes first, since
    // the sort is stable.
    std::stable_sort(order.begin(), order.end(), [&](dmsPassport* a, dmsPassport* b) { return depth[a] > depth[b]; });
    for (auto* x : order) {
        // Asked again because deleting an earlier object can have taken this one with it.
        if (!store->dependencyGraph.IsLive(x))
            continue;
        // The context outlives the statement, so its pointers to the object are cleared before it
        // is deleted.
        if (context_.pendingObjList_ == x)
            context_.pendingObjList_ = nullptr;
        if (context_.currentList_ == x)
            context_.currentList_ = nullptr;
        // The entry goes only if it leads to this very object; the same name entered for another
        // object stays.
        if (const auto& name = x->RawName(); name && context_.table_ && dmsNameTable::Find(context_.table_, *name) == x)
            dmsNameTable::Remove(context_.table_, std::string_view(*name));
        store->RemoveActiveSetting(x);
        delete x;
    }
}

// ---------------------------------------------------------------------------------------------
// dmsTF

dmsTF::dmsTF() = default;
dmsTF::~dmsTF() = default;

assembly* dmsTF::ReadModel(saFile& source, assembly* model)
{
    context_ = std::make_unique<dmsSymbolTF>(&source);
    // Ends the context on return and on a throw alike. It has to end while the caller's source
    // still exists, because the context's destructor resets that source.
    struct Release {
        std::unique_ptr<dmsSymbolTF>& context;
        ~Release() { context.reset(); }
    } release{context_};
    return context_->ReadModel(source, model);
}

// ---------------------------------------------------------------------------------------------
// context

dmsSymbolTF::dmsSymbolTF(saFile* source, std::int32_t elementNumber)
    : ownTable_(std::make_unique<dmsNameTable>()), source_(source), elementNumber_(elementNumber)
{
    // A private table serves until UseTableOf finds one that belongs to a passport.
    table_ = ownTable_.get();
    dictionary_ = dmsDictionary::Prepare(false);
    // Called by the lexer when it meets a comment, which becomes an object of the current
    // passport; without a passport the comment is dropped.
    lexer_.onComment = [this](const std::string& text) {
        if (!passport_)
            return;
        auto* comment = new dmsComment(text);
        Adopt(comment);
        ListObject(comment);
    };
    g_contexts.push_back(this);
}

dmsSymbolTF::~dmsSymbolTF()
{
    // The source must therefore outlive the context; ParseText declares its source first for this
    // reason.
    if (lexer_.Source())
        lexer_.Source()->Reset();
    // Searched for rather than popped, so contexts may end in any order.
    auto it = std::find(g_contexts.begin(), g_contexts.end(), this);
    if (it != g_contexts.end())
        g_contexts.erase(it);
}

// Returns the previous passport so that the caller can put it back. The name table does not change
// with it; that takes UseTableOf.
dmsPassport* dmsSymbolTF::SetContext(dmsPassport* passport)
{
    dmsPassport* previous = passport_;
    passport_ = passport;
    return previous;
}

void dmsSymbolTF::UseTableOf(dmsPassport* passport)
{
    if (!passport)
        return;
    dmsNameTable* table = passport->GetNameTable();
    if (!table) {
        // A table is made on demand for an assembly only; for another passport without one, the
        // current table stays in use.
        if (auto* model = dynamic_cast<assembly*>(passport))
            table = model->EnsureModelNameTable();
    }
    if (table && table != table_) {
        table_ = table;
        // Names entered in the private table are lost here. From then on table_ is borrowed, and
        // its owner must outlive its use.
        ownTable_.reset();
    }
}

void dmsSymbolTF::SetError(int code)
{
    // A soft failure (code 0) is caught by the value reader, which then reads the text another way: it
    // takes no copy of the source's name, which for a text held in memory is the whole text (a model of
    // many such statements would otherwise copy its text once per statement). The few places that turn
    // a soft failure into a fault name the source then (NameSource).
    error_ = dmsErrorTF{code != 0 ? SourceName() : std::string(), code, static_cast<std::int32_t>(lexer_.reader.line),
                        lexer_.reader.column};
}

std::string dmsSymbolTF::SourceName() const
{
    // The lexer's source is the one being read; source_ stands in until the lexer has been given
    // one.
    const saFile* source = lexer_.Source() ? lexer_.Source() : source_;
    return source ? source->Name() : std::string();
}

void dmsSymbolTF::NameSource(dmsErrorTF& error) const
{
    if (error.source.empty())
        error.source = SourceName();
}

void dmsSymbolTF::Throw(int code)
{
    // The thrown error is a copy, so error_ still holds the fault after the throw.
    SetError(code);
    throw error_;
}

void dmsSymbolTF::NextThrown()
{
    if (const int rc = lexer_.NextToken())
        Throw(rc);
}

// Must not make an object its own child, which could happen when the owner in force is the object
// itself.
void dmsSymbolTF::Adopt(dmsPassport* object)
{
    if (!object)
        return;
    dmsPassport* owner = g_expansionOwner ? g_expansionOwner : passport_;
    if (owner && owner != object)
        owner->AddChild(object, false, true);
}

// Listing hands the object to the store: a journal that is refused later leaves it alone.
void dmsSymbolTF::ListObject(dmsPassport* object)
{
    if (!object || object->IsListed())
        return;
    if (auto* store = dmsObjectStore::Current())
        store->objectList.Insert(object);
}

// Clears what the context and the name table hold about the object before it goes, as both outlive
// it.
void dmsSymbolTF::DeleteObject(dmsPassport* object)
{
    if (!object)
        return;
    if (pendingObjList_ == object)
        pendingObjList_ = nullptr;
    if (currentList_ == object)
        currentList_ = nullptr;
    // A name entered for an object that is refused afterwards must not outlive the object.
    if (const auto& name = object->RawName(); name && table_ && dmsNameTable::Find(table_, *name) == object)
        dmsNameTable::Remove(table_, std::string_view(*name));
    if (auto* store = dmsObjectStore::Current())
        store->DeleteObject(object);
    else
        delete object;
}

dmsPassport* dmsSymbolTF::Unwrap(dmsPassport* holder)
{
    // Read before the deletion, since the slot goes with the holder.
    dmsPassport* target = holder->GetParamRaw(0);
    DeleteObject(holder);
    return target;
}

assembly* dmsSymbolTF::SettingsModel() const
{
    dmsPassport* model = passport_;
    // Settings read through an inline operator go to the model that owns it; only one such level
    // is climbed.
    if (model && model->TypeCode() == typecode::INLINE_OPERATOR && model->GetOwner())
        model = model->GetOwner();
    // The root model, asked for at every check of a statement, is known by its class at once.
    if (model && typeid(*model) == typeid(assembly2))
        return static_cast<assembly2*>(model);
    return dynamic_cast<assembly*>(model);
}

// A key set for the flag comes before a parameter. Parameter 0 is a valid one, so -1 stands for
// none; with neither set, the keyword is looked up without a context.
int dmsSymbolTF::FlagCodeFor(const std::string& keyword)
{
    if (flagKey_)
        return dictionary_->FindFlagCodeForKey(keyword, flagKey_);
    if (flagParam_ >= 0)
        return dictionary_->FindFlagCodeForParam(keyword, flagType_, flagMethod_, flagParam_);
    return dictionary_->FindFlagCode(keyword);
}

// ---------------------------------------------------------------------------------------------
// entries

assembly* dmsSymbolTF::ReadModel(saFile& source, assembly* model)
{
    error_ = dmsErrorTF{};
    passport_ = model;
    UseTableOf(model);
    // The model takes the table back: its node system is made afresh (and its default objects at the
    // first read).
    if (model && model->TypeCode() == typecode::ASSEMBLY)
        model->SetNameTable(table_);
    source_ = &source;
    lexer_.SetSource(&source);
    if (!source.Open())
        throw dmsFileError(source.Name());

    auto* store = dmsObjectStore::Current();
    // A hint of one object for every twenty characters: a text of size 10,000 announces 500.
    if (store)
        store->dependencyGraph.ExpectObjects(source.Text().size() / 20);
    dmsPassport* shown = model && model->TypeCode() == typecode::INLINE_OPERATOR ? model->GetOwner() : model;
    ModelFrame* frame = &Frame();
    // Progress is shown for the store's root model only, including a text read through an inline
    // operator that the root owns.
    const bool progress = frame->IsPresent() && store && shown && shown == store->Root();
    const int lines = source.LineCount();
    std::string caption;
    if (progress) {
        caption = frame->FormatMessage(129);
        frame->ShowProgress(0, caption);
    }
    for (;;) {
        const int rc = lexer_.NextToken();
        if (rc == TF_UNEXPECTED_END) {
            if (progress)
                frame->ShowProgress(100, caption);
            Throw(TF_UNEXPECTED_END);
        }
        // Only the true end of the text ends the model; a number cut short there is an error.
        if (rc == TF_END && lexer_.kind == TK_END) {
            if (progress)
                frame->ShowProgress(100, caption);
            return model;
        }
        // One journal for each statement: when one is refused, the objects of the statements
        // before it stay. It opens after the first token is read, so comments ahead of the
        // statement are not in it.
        StatementJournal journal(*this);
        try {
            ParseStatement();
        } catch (const dmsErrorTF&) {
            if (progress)
                frame->ShowProgress(100, caption);
            throw;
        }
        journal.Accept();
        if (progress && lines != 0)
            frame->ShowProgress(static_cast<int>(lexer_.reader.line * 100LL / lines), caption);
    }
}

namespace {

// A text that ends its statement already, blanks after the ';' included ("5 [m]; "), is read as it
// is: a second ';' would be a statement of its own.
void AppendSemicolon(saFile& source)
{
    // For a text in memory the name is the text itself. "5" becomes "5;", while a text of blanks
    // alone has no last character to test and gets its ';' too.
    const std::string& text = source.Name();
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    if (last != std::string::npos && text[last] == ';')
        return;
    if (!source.Open())
        throw dmsFileError(source.Name());
    // Moves to the end of the source, so the ';' is added behind the text; the source is closed
    // again because the caller opens it anew for reading.
    source.Seek(0, 2);
    source.PutChar(';');
    source.Close();
}

}  // namespace

dmsPassport* dmsSymbolTF::ParseDefinition(int type, dmsPassport* passport, dmsPassport* edited)
{
    passport_ = passport;
    UseTableOf(passport);
    error_ = dmsErrorTF{};
    AppendSemicolon(*source_);
    lexer_.SetSource(source_);
    if (!source_->Open())
        throw dmsFileError(source_->Name());
    if (const int rc = lexer_.NextToken())
        Throw(rc);
    if (lexer_.kind != TK_NAME)
        Throw(TF_IDENTIFIER);
    StatementJournal journal(*this);
    dmsPassport* object = ParseNamedDefinition(type, lexer_.text, edited, lexer_.kind);
    // Null means that nothing was there to read, which is a fault here because a definition is
    // required.
    if (!object)
        Throw(TF_UNDEFINED);
    // The definition must be the whole text: "a = 1; b = 2;" is refused at b, and the journal then
    // frees what was made for a.
    if (lexer_.kind != TK_SEMICOLON || lexer_.NextToken() != TF_END || lexer_.kind != TK_END)
        Throw(TF_BAD_TOKEN);
    journal.Accept();
    return object;
}

dmsPassport* dmsSymbolTF::ParseValueText(int type, dmsPassport* passport, int creationLimit)
{
    error_ = dmsErrorTF{";", 0, 0, 0};
    passport_ = passport;
    UseTableOf(passport);
    // Tested before the ';' is added, since no text would be empty afterwards.
    if (source_->Name().empty())
        return nullptr;
    AppendSemicolon(*source_);
    lexer_.SetSource(source_);
    if (!source_->Open())
        throw dmsFileError(source_->Name());
    StatementJournal journal(*this);
    // No token is read beforehand, unlike in ParseDefinition: ParseValue fetches its first token
    // itself.
    dmsPassport* object = ParseValue(type, std::string(), nullptr, nullptr, creationLimit, false);
    if (!object)
        Throw(TF_BAD_TOKEN);
    if (object->IsKindOf(3))
        object = Unwrap(object);
    if (lexer_.kind != TK_SEMICOLON || lexer_.NextToken() != TF_END || lexer_.kind != TK_END) {
        // A named object may be one the model already had and the text merely mentions, so it is
        // not deleted here; if it was made by this reading, the journal deals with it.
        if (object->IsUnnamed())
            DeleteObject(object);
        Throw(TF_BAD_TOKEN);
    }
    journal.Accept();
    return object;
}

dmsPassport* ParseText(int type, int creationLimit, const std::string& text, int& line, int& column,
                       dmsPassport* passport, std::int32_t elementNumber)
{
    saSFile source(text);
    dmsSymbolTF context(&source, elementNumber);
    // Covers the steps after the value is read, up to the update, and receives the objects of the
    // inner journal. It is declared after the context because its destructor still uses it.
    dmsSymbolTF::StatementJournal journal(context);
    dmsPassport* object = nullptr;
    try {
        object = context.ParseValueText(type, passport, creationLimit);
    } catch (const dmsFileError&) {
        return nullptr;  // a text in memory always opens: there is no place in it to report
    } catch (const dmsErrorTF& error) {
        // The caller's line and column are written for a reader error only; after the other null
        // answers they keep their old values.
        line = error.line;
        column = error.column;
        ReportParseError(dmsObjectStore::Current(), error, true);
        return nullptr;
    }
    if (!object)
        return nullptr;
    // An unnamed reference with an empty slot is left as it is, since taking its target would lose
    // the object.
    if (object->IsKindOf(3) || (object->MethodCode() == kReference && object->IsUnnamed() && object->GetParamRaw(0))) {
        dmsPassport* target = object->GetParamRaw(0);
        if (auto* store = dmsObjectStore::Current())
            store->DeleteObject(object);
        else
            delete object;
        object = target;
    }
    if (!object->IsListed()) {
        // Same choice of owner as in Adopt, but an object that already has an owner keeps it.
        dmsPassport* owner = g_expansionOwner ? g_expansionOwner : passport;
        if (owner && !object->GetOwner())
            owner->AddChild(object, false, true);
        if (object->IsUnnamed())
            object->ClearName(false);
        // A plain value is listed at once. Anything else must first get its dependencies and then
        // update; if either fails it is deleted and the answer is null.
        if (object->TypeCode() == typecode::VALUE || (object->UpdateDependencies() && object->Update())) {
            if (auto* store = dmsObjectStore::Current())
                store->objectList.Insert(object);
        } else {
            if (auto* store = dmsObjectStore::Current())
                store->DeleteObject(object);
            else
                delete object;
            return nullptr;
        }
    }
    // Reached only on success: each earlier return leaves the journal unaccepted, so what the text
    // made is freed.
    journal.Accept();
    return object;
}

// ---------------------------------------------------------------------------------------------
// errors

int ParseErrorMessageNumber(int code, int column, bool quiet)
{
    switch (code) {
    case 50: return 0;
    // For this code the column is no place in the text but selects the message: column 3 gives 73.
    case 55: return 70 + column;
    case 39: return 1;
    case 40: return 50;
    case 41: return 51;
    case 42: return 42;
    case 43: return 52;
    case 44: return 53;
    case 45: return 54;
    case 46: return 49;
    case 47: return 65;
    case 48: return 43;
    case 49: return 44;
    case 51: return 45;
    case 52: return 47;
    case 53: return 48;
    case 56: return 66;
    case 57: return 67;
    case 58: return 94;
    case 59: return 95;
    case 60: return 96;
    case 61: return 97;
    case 62: return 98;
    default: break;
    }
    // Codes without a message of their own, and those outside 1 to 62, share one general message.
    // The rest move up by one: code 10 gives 11.
    if (code == 15 || code == 31 || code == 34 || code == 54 || code < 1 || code > 62)
        return quiet ? 55 : 1;
    return code + 1;
}

namespace {
// Returns a reference to the pointer itself, so that the constructor and destructor can assign it.
// The scopes form a chain through outer_, the newest at its head.
const ShownSourceName*& innermostShownName()
{
    static const ShownSourceName* innermost = nullptr;
    return innermost;
}
}  // namespace

ShownSourceName::ShownSourceName(std::string source, std::string shown)
    : source_(std::move(source)), shown_(std::move(shown)), outer_(innermostShownName())
{
    innermostShownName() = this;
}

// Restores the head saved at construction, so these scopes must end in reverse order.
ShownSourceName::~ShownSourceName() { innermostShownName() = outer_; }

const std::string& ShownSourceName::Of(const std::string& source)
{
    // The newest scope wins when two name the same source. The answer refers either to a living
    // scope's string or to the argument, so it must not be kept beyond them.
    for (const ShownSourceName* name = innermostShownName(); name; name = name->outer_)
        if (name->source_ == source)
            return name->shown_;
    return source;
}

bool ReportParseError(dmsObjectStore* store, const dmsErrorTF& error, bool quiet)
{
    (void)store;
    const int code = error.code;
    const int message = ParseErrorMessageNumber(code, error.column, quiet);
    // A separate copy for the frame: code 50 passes -1, and code 55 passes 1 because its column is
    // not a position.
    int column = error.column;
    if (code == 50)
        column = -1;
    if (message != 0) {
        // The arguments that follow belong to this message and go in a fixed order: the source
        // name, then the line, the column or both.
        logError(0, message);
        addMessageArg(ShownSourceName::Of(error.source));
        if (code == 55) {
            addMessageIntArg(error.line);
            column = 1;
        } else if (message == 55) {
            addMessageIntArg(error.column);
        } else {
            addMessageIntArg(error.line);
            addMessageIntArg(error.column);
        }
    }
    ModelFrame& frame = Frame();
    // A quiet report ends here, before the flush, so its message is logged but this function
    // neither flushes it nor shows the source.
    if (quiet || !frame.IsPresent())
        return false;
    flushMessages();
    if (frame.IsWindowAlive())
        return frame.ShowSourceError(&error, error.line, column);
    return false;
}

bool dmsSymbolTF::IsHolderObject(dmsPassport* object) { return IsHolder(object); }
