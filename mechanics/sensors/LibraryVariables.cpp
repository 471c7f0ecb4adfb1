/*
 * Connects model variables to a function in a library supplied by the model's author. Verify
 * compares the library path and the three texts with the last accepted ones, and on a change
 * discards the old outputs, binds the inputs and creates new outputs. Fixation then loads the
 * function, and Exchange converts the inputs, makes one call and distributes the results by index.
 * A scalar array calls it at fixation, while a sensor array's call starts from an output's
 * Compute. Both value buffers and the unit factors belong to the array, so its outputs share the
 * results of a single call.
 */
#include "mechanics/sensors/LibraryVariables.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"

namespace {

constexpr const char* kBlanks = " \n\t\r\v\f";

// Text made of blanks alone gives an empty string, which ParseNameAndUnit reports as a missing
// name.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// An absent parameter and one that does not resolve to a string both read as empty text, so
// callers cannot tell them from an empty string.
std::string StringParam(dmsPassport* owner, int index)
{
    dmsPassport* p = owner->GetParam(index);
    const auto* s = p ? dynamic_cast<const dmsString*>(p->GetResolvedTarget()) : nullptr;
    return s ? s->Text() : std::string();
}

// Makes an output a child of the array: registered in the array's own name table, listed in the model
// and dependent on the array; program-made, so it is never written as model text.
void AttachOutput(dmsPassport* output, dmsPassport* owner, const std::string& name)
{
    output->MarkInternal();
    owner->AddChild(output, false, false);
    dmsNameTable::Register(owner->EnsureNameTable(), name, output, false);
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        store->objectList.Append(output);
        store->dependencyGraph.SetDependencies(output, {owner});
    }
}

// Decodes one UTF-8 character at i (advancing i); 0 for a malformed sequence.
char32_t NextCodePoint(const std::string& text, std::size_t& i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A bad lead byte or a sequence cut off by the end of the text moves i to the end, which also
    // stops the caller's loop.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        i = text.size();
        return 0;
    }
    // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
    // three following bytes. For D0 96 the lead gives 0x10, and adding the six bits 0x16 gives
    // 0x416.
    char32_t value = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            i = text.size();
            return 0;
        }
        value = (value << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return value;
}

// The letters of the Windows-1251 code page: Ё, ё and А to я.
bool IsCyrillicLetter(char32_t c) { return c == 0x401 || c == 0x451 || (c >= 0x410 && c <= 0x44F); }

bool IsLatinLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Stricter than std::isfinite, since magnitudes above 1e100 fail too.
bool IsFinite(double x) { return std::isfinite(x) && x >= -1e100 && x <= 1e100; }

}  // namespace

// For " Force [N]" the unit text is "N" and the name "Force". Without a closing bracket the rest
// of the entry is the unit text, and anything after the bracket is ignored. An entry with no
// bracket keeps the default unit.
bool ParseNameAndUnit(const std::string& path, const std::string& entry, std::string& name, Unit& unit)
{
    std::string head = entry;
    unit = Unit{};
    const auto open = entry.find('[');
    if (open != std::string::npos) {
        const auto close = entry.find(']', open + 1);
        const std::string text =
            close == std::string::npos ? entry.substr(open + 1) : entry.substr(open + 1, close - open - 1);
        if (!parseUnit(unit, text)) {
            logErrorArg(26, 63, entry);
            return false;
        }
        head = entry.substr(0, open);
    }
    name = Trimmed(head);
    if (name.empty()) {
        logErrorArgs2(5, 57, path, entry);
        return false;
    }
    return true;
}

// "a,b,,c" gives a and b, and a trailing comma adds nothing. Entries are not trimmed here, so one
// holding just a space is kept and fails later for want of a name.
std::vector<std::string> SplitLibraryList(const std::string& text)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto comma = text.find(',', start);
        const std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (entry.empty())
            break;
        entries.push_back(entry);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return entries;
}

bool IsLibraryIdentifier(const std::string& name)
{
    std::size_t i = 0;
    bool first = true;
    while (i < name.size()) {
        const char32_t c = NextCodePoint(name, i);
        const bool letter = IsLatinLetter(c) || IsCyrillicLetter(c) || c == '$' || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (!first && digit)))
            return false;
        first = false;
    }
    // Still true only when no character was read, so an empty name is refused.
    return !first;
}

// ---- outputs ----

dmsVarDLL<1015>::dmsVarDLL(dmsProgrammDLL* owner, const std::string& name, const Unit& unit)
    : dmsSensor(methodcode::PROGRAMM)
{
    SetVariableUnit(unit);
    // The output's level is the highest among the inputs, but at least 1; input levels -1, 0 and 3
    // give 3. The array's inputs must therefore be bound before its outputs are made.
    std::uint64_t level = 1;
    if (owner)
        for (dmsBaseVariable* input : owner->Inputs())
            level = std::max<std::uint64_t>(level, static_cast<std::uint64_t>(std::max(0, input->UpdateLevel())));
    SetChannel(level);
    if (owner)
        AttachOutput(this, owner, name);
}

// The value is marked invalid first, so it stays so if the exchange fails. A successful exchange
// overwrites it through SetLibraryValue, together with the sibling outputs.
void dmsVarDLL<1015>::Compute()
{
    SetComputed(0.0, false);
    if (auto* owner = dynamic_cast<dmsProgrammDLL*>(GetOwner()))
        owner->Exchange();
}

dmsVarDLL<1021>::dmsVarDLL(dmsProgrammDLL* owner, const std::string& name, const Unit& unit)
    : dmsStoredVariable(typecode::SCALAR, methodcode::PROGRAMM, 0, std::nullopt, nullptr)
{
    SetVariableUnit(unit);
    if (owner)
        AttachOutput(this, owner, name);
}

// ---- the arrays ----

template <int Type>
dmsVarUserDLL<Type>::dmsVarUserDLL() : dmsProgrammDLL(Type, kMethodCode, 4, std::nullopt, nullptr)
{
    EnsureNameTable();
}

template <int Type>
dmsVarUserDLL<Type>::~dmsVarUserDLL() = default;

template <int Type>
bool dmsVarUserDLL<Type>::Loaded() const
{
    return loader_.Loaded();
}

// Names are looked up among the children of the array's owner. A failure can leave the lists
// partly filled, but Verify then leaves verified_ false and Fixation refuses to run.
template <int Type>
bool dmsVarUserDLL<Type>::BindInputs(const std::string& path, const std::string& text)
{
    inputs_.clear();
    inputFactors_.clear();
    dmsPassport* owner = GetOwner();
    for (const std::string& entry : SplitLibraryList(text)) {
        std::string name;
        Unit unit;
        if (!ParseNameAndUnit(path, entry, name, unit))
            return false;
        dmsPassport* found = owner ? owner->FindChild(name) : nullptr;
        if (!found) {
            if (!owner || !owner->GetOwner())
                logErrorArg(34, 11, name);
            else
                logErrorArgs2(34, 10, name, FullDottedName(owner));
            return false;
        }
        auto* variable = dynamic_cast<dmsBaseVariable*>(found->GetTarget());
        if (!variable) {
            logErrorArg(20, 82, path);
            return false;
        }
        // A scalar array accepts scalar inputs only, whereas a sensor array takes any variable.
        if (!kSensors && variable->TypeCode() != typecode::SCALAR) {
            logErrorArg(20, 100, path);
            return false;
        }
        if (!variable->HasDimension(unit)) {
            logErrorArgs2(20, 81, path, FullDottedName(variable));
            return false;
        }
        // The value is converted for the call only; the input keeps the unit it is shown in.
        inputs_.push_back(variable);
        inputFactors_.push_back(unit.factor);
    }
    return true;
}

template <int Type>
bool dmsVarUserDLL<Type>::AddOutput(const std::string& entry)
{
    std::string name;
    Unit unit;
    if (!ParseNameAndUnit(resolvedPath_, entry, name, unit))
        return false;
    if (!IsLibraryIdentifier(name)) {
        logErrorArg(4, 52, name);
        return false;
    }
    // The constructor attaches the new object to this array as a child; outputs_ merely refers to
    // it. List order matters, because entry i receives outputValues_[i].
    if constexpr (kSensors)
        outputs_.push_back(new dmsVarDLL<1015>(this, name, unit));
    else
        outputs_.push_back(new dmsVarDLL<1021>(this, name, unit));
    return true;
}

template <int Type>
bool dmsVarUserDLL<Type>::CreateOutputs(const std::string& text)
{
    outputs_.clear();
    for (const std::string& entry : SplitLibraryList(text))
        if (!AddOutput(entry))
            return false;
    return true;
}

template <int Type>
bool dmsVarUserDLL<Type>::Verify()
{
    const std::string library = StringParam(this, 0);
    const std::string function = StringParam(this, 1);
    const std::string inputs = StringParam(this, 2);
    const std::string outputs = StringParam(this, 3);

    const std::string resolved = UserLibraryLoader::ResolveLibraryPath(*this, library);
    std::error_code ec;
    // Tested before the shortcut below, so a file that has disappeared is reported even when no
    // text changed.
    if (resolved.empty() || !std::filesystem::is_regular_file(pathFromText(resolved), ec)) {
        logErrorArg(5, 51, resolved.empty() ? library : resolved);
        return false;
    }
    // Nothing changed, so the existing outputs survive along with whatever refers to them.
    if (verified_ && resolved == resolvedPath_ && function == functionName_ && inputs == inputsText_ &&
        outputs == outputsText_)
        return true;

    dmsObjectStore* store = dmsObjectStore::Current();
    // A copy, because the children are deleted while being walked.
    const std::vector<dmsPassport*> children(GetChildren().begin(), GetChildren().end());
    // Every child is checked before any is deleted, so a refusal here leaves the array as it was.
    // Dependence of the array itself or of the child does not count as use.
    if (store)
        for (dmsPassport* child : children)
            for (dmsPassport* user : store->dependencyGraph.DependentsOf(child))
                if (user != this && user != child) {
                    logErrorArg(5, 58, FullDottedName(this));
                    return false;
                }
    // Something changed: the library is loaded afresh at the next fixation.
    verified_ = false;
    loader_.Unload();
    for (dmsPassport* child : children) {
        const bool deleted = store ? store->DeleteObject(child) : (delete child, true);
        if (!deleted) {
            logErrorArg(5, 58, FullDottedName(this));
            return false;
        }
    }
    outputs_.clear();
    // Set before the lists are read, because AddOutput uses it in its messages. The texts are
    // stored only after both lists succeed.
    resolvedPath_ = resolved;
    if (!BindInputs(resolved, inputs) || !CreateOutputs(outputs))
        return false;
    if (store) {
        std::vector<dmsPassport*> sources(inputs_.begin(), inputs_.end());
        store->dependencyGraph.AddDependencies(this, sources);
    }
    libraryName_ = library;
    functionName_ = function;
    inputsText_ = inputs;
    outputsText_ = outputs;
    inputValues_.assign(inputs_.size(), 0.0);
    outputValues_.assign(outputs_.size(), 0.0);
    verified_ = true;
    return true;
}

template <int Type>
bool dmsVarUserDLL<Type>::Fixation()
{
    if (!verified_ || !loader_.Load(resolvedPath_, functionName_, FullDottedName(this)))
        return false;
    // Scalar outputs have no Compute to fetch their value, so the call is made now; sensor outputs
    // wait until they are read.
    if constexpr (!kSensors)
        return Exchange();
    return true;
}

template <int Type>
bool dmsVarUserDLL<Type>::Exchange()
{
    const UserFunction entry = loader_.Entry();
    if (!entry)
        return false;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        double value = 0.0;
        // An input without a value ends the exchange before the library is called, leaving the
        // outputs untouched.
        if (!inputs_[i]->CurrentValue(value))
            return false;
        // With a factor of 0.001, an SI value of 0.25 is passed as 250.
        inputValues_[i] = value / inputFactors_[i];
    }
    const std::int32_t status = entry(static_cast<std::int64_t>(inputValues_.size()), inputValues_.data(),
                                      static_cast<std::int64_t>(outputValues_.size()), outputValues_.data());
    if (status != 0) {
        logError(5, 54);
        addMessageArg(FullDottedName(this));
        addMessageArg(functionName_);
        addMessageIntArg(status);
        return false;
    }
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const double x = outputValues_[i];
        // The message does not stop the loop: 1e200 is logged yet stored as valid, while NaN or
        // infinity is stored as invalid.
        if (!IsFinite(x)) {
            logErrorArg(20, 98, FullDottedName(outputs_[i]));
        }
        // A value that is no number is no value at all.
        const bool valid = std::isfinite(x);
        // The reverse of the input conversion: a result of 12 with factor 0.001 is stored as
        // 0.012.
        const double value = x * outputs_[i]->VariableUnit().factor;
        if constexpr (kSensors)
            static_cast<dmsVarDLL<1015>*>(outputs_[i])->SetLibraryValue(value, valid);
        else
            static_cast<dmsVarDLL<1021>*>(outputs_[i])->SetLibraryValue(value, valid);
    }
    return true;
}

// The member templates are defined in this source file, so both array types must be instantiated
// here for other units to link.
template class dmsVarUserDLL<1030>;
template class dmsVarUserDLL<1031>;
