#include "mechanics/sensors/GeneratedModelHost.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/MessageLog.h"

namespace {

SimInstanceFactory& Factory()
{
    static SimInstanceFactory factory;
    return factory;
}

constexpr const char* kBlanks = " \n\t\r\v\f";

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::string PrintedValue(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

std::unique_ptr<dmsListItem> Item(int kind, const std::string& text, dmsPassport* object = nullptr,
                                  std::shared_ptr<Unit> unit = nullptr, bool flag = true)
{
    std::unique_ptr<dmsListItem> item = CreateListItem(kind);
    item->text = text;
    item->object = object;
    item->unit = std::move(unit);
    item->flag = flag;
    return item;
}

// The reference and unit of one entry: the object the name gives and its unit, which the unit text must
// suit. Null after a failure.
dmsPassport* BindReference(const std::string& name, const std::string& unitText, dmsPassport* owner,
                           std::shared_ptr<Unit>& unit)
{
    dmsPassport* object = FindOrCreateDllVariable(name, owner);
    if (!object)
        return nullptr;
    ObjectRow row;
    DescribeObjectRow(object, row, nullptr);
    if (!CheckUnitText(row.unit.get(), unitText))
        return nullptr;
    unit = row.unit;
    return object;
}

// Where backward reading starts: before a final ';' or ',', at a final ']'; npos for anything else.
std::size_t BackwardStart(const std::string& text)
{
    const char last = text.back();
    if (last == ';' || last == ',')
        return text.size() >= 2 ? text.size() - 2 : std::string::npos;
    if (last == ']')
        return text.size() - 1;
    return std::string::npos;
}

// The state of backward reading of one entry.
struct Backward {
    std::string token;
    std::string unitText;
    bool inUnit = false;
    bool unitDone = false;

    // ']' and '[': false for a failure; true when the character was taken.
    bool Bracket(char c)
    {
        if (c == ']') {
            if (inUnit)
                return false;
            if (unitText.empty())
                inUnit = true;
            else
                unitDone = true;  // a bracket inside the object's name
            token = "]";
            return true;
        }
        if (inUnit) {
            token.insert(token.begin(), '[');
            unitText = token;
            token.clear();
            inUnit = false;
            if (!ParseUnitText(unitText, nullptr))
                return false;
            unitDone = true;
            return true;
        }
        if (!unitDone)
            return false;
        token.insert(token.begin(), '[');
        return true;
    }
    void Clear()
    {
        token.clear();
        unitText.clear();
        unitDone = false;
        inUnit = false;
    }
};

}  // namespace

void SetSimInstanceFactory(SimInstanceFactory factory) { Factory() = std::move(factory); }

SimDllHost::SimDllHost(int methodCode)
{
    if (Factory())
        dll = Factory()(methodCode);
}

SimDllHost::~SimDllHost()
{
    if (!ownsDll)
        (void)dll.release();
}

void SimDllHost::GetParameters(DoubleArray& values) const
{
    if (dll)
        dll->GetParameters(values);
}

void SimDllHost::GetInitialState(DoubleArray& states) const
{
    if (dll)
        dll->GetInitialState(states);
}

bool SimDllHost::Derivatives(double t, const DoubleArray& states, const DoubleArray& in, DoubleArray& derivatives) const
{
    return dll && dll->Derivatives(t, states, in, derivatives);
}

bool SimDllHost::Outputs(double t, const DoubleArray& states, const DoubleArray& in, DoubleArray& out) const
{
    return dll && dll->Outputs(t, states, in, out);
}

void SimDllHost::ParameterIndex(const std::string& name, int& index) const
{
    index = -1;
    if (dll)
        dll->ParameterIndex(name, index);
}

void SimDllHost::SetParameters(const DoubleArray& values) const
{
    if (dll)
        dll->SetParameters(values);
}

std::optional<double> PortUnitFactor(const std::string& text, Unit* unit)
{
    const std::string inner = Trimmed(text);
    if (inner.empty())
        return 1.0;
    if (inner.front() != '[' || inner.back() != ']')
        return std::nullopt;
    const std::string body = Trimmed(inner.substr(1, inner.size() - 2));
    Unit parsed;
    if (!body.empty() && !parseUnit(parsed, body))
        return std::nullopt;
    if (unit)
        *unit = parsed;
    return body.empty() ? 1.0 : parsed.factor;
}

int SimDllParameterColumn(int column)
{
    switch (column) {
    case 0: return dmsListItem::ParameterName;
    case 1: return dmsListItem::Value;
    case 2: return dmsListItem::Variable;
    case 3: return dmsListItem::UnitText;
    default: return dmsListItem::OutputName;
    }
}

int SimDllPortColumn(int column) { return column == 1 ? dmsListItem::UnitText : dmsListItem::OutputName; }

bool SimDllHost::LoadLibrary(const std::string& libraryName, int& code) { return dll && dll->Load(libraryName, code); }

void SimDllHost::LibraryPath(std::string& out) const { out = dll ? dll->libraryPath : std::string(); }

bool SimDllHost::PortsMatchLibrary() const
{
    if (!dll || !dll->IsLoaded())
        return false;
    return static_cast<int>(inputs.size() / 2) == dll->NumInputs() &&
           static_cast<int>(outputs.size() / 2) == dll->NumOutputs() &&
           static_cast<int>(parameters.size() / 3) == dll->NumParameters();
}

bool SimDllHost::ParseInputs(const std::string& text)
{
    inputs.clear();
    if (!text.empty()) {
        const std::size_t start = BackwardStart(text);
        if (start == std::string::npos)
            return false;
        ItemList read;
        Backward b;
        bool ok = true;
        for (std::size_t i = start + 1; ok && i-- > 0;) {
            const char c = text[i];
            // The first character of the text ends the first entry, whatever it is.
            if (i != 0 && (c == ']' || c == '[')) {
                ok = b.Bracket(c);
                continue;
            }
            if (i != 0 && c != ',') {
                b.token.insert(b.token.begin(), c);
                continue;
            }
            if (i == 0)
                b.token.insert(b.token.begin(), c);
            const std::string name = Trimmed(b.token);
            std::shared_ptr<Unit> unit;
            dmsPassport* object = nullptr;
            ok = b.unitDone && !b.unitText.empty() && !name.empty() &&
                 (object = BindReference(name, b.unitText, owner, unit)) != nullptr;
            if (!ok)
                break;
            read.insert(read.begin(), Item(dmsListItem::UnitText, b.unitText, nullptr, unit, false));
            read.insert(read.begin(), Item(dmsListItem::Variable, name, object));
            b.Clear();
        }
        if (!ok)
            return false;
        inputs = std::move(read);
    }
    if (dll && dll->IsLoaded() && static_cast<int>(inputs.size() / 2) != dll->NumInputs()) {
        inputs.clear();
        return false;
    }
    return true;
}

bool SimDllHost::ParseOutputs(const std::string& text, bool unitsFree)
{
    outputs.clear();
    ItemList read;
    std::string token;
    bool unitStarted = false;
    auto endEntry = [&]() {
        std::shared_ptr<Unit> unit;
        if (!unitStarted || !ParseUnitText(token, &unit))
            return false;
        read.push_back(Item(dmsListItem::UnitText, token, nullptr, unit, unitsFree));
        token.clear();
        return true;
    };
    for (std::size_t p = 0; p < text.size(); ++p) {
        const char c = text[p];
        bool ok = true;
        if (c == '[') {
            const std::string name = Trimmed(token);
            ok = IsValidObjectName(name, nullptr);
            if (ok)
                read.push_back(Item(dmsListItem::OutputName, name));
            token = "[";
            unitStarted = true;
        } else if (c == ',' || c == ';') {
            ok = endEntry();
        } else if (p + 1 == text.size()) {
            if (c == ']')
                token += c;
            ok = endEntry();
        } else {
            token += c;
        }
        if (!ok)
            return false;
    }
    outputs = std::move(read);
    if (dll && dll->IsLoaded() && static_cast<int>(outputs.size() / 2) != dll->NumOutputs()) {
        outputs.clear();
        return false;
    }
    return true;
}

bool SimDllHost::ParseParameters(const std::string& text)
{
    DoubleArray values;
    const bool loaded = dll && dll->IsLoaded();
    if (loaded)
        dll->GetParameters(values);
    const int n = loaded ? dll->NumParameters() : 0;
    parameters.clear();
    ItemList read;
    std::vector<std::string> namesRead;
    if (!text.empty()) {
        const std::size_t start = BackwardStart(text);
        if (start == std::string::npos)
            return false;
        Backward b;
        bool equalsSeen = false;
        bool ok = true;
        for (std::size_t i = start + 1; ok && i-- > 0;) {
            const char c = text[i];
            if (i != 0 && (c == ']' || c == '[')) {
                ok = b.Bracket(c);
                continue;
            }
            if (i != 0 && c == '=') {
                const std::string name = Trimmed(b.token);
                std::shared_ptr<Unit> unit;
                dmsPassport* object = nullptr;
                ok = b.unitDone && !b.unitText.empty() && !name.empty() &&
                     (object = BindReference(name, b.unitText, owner, unit)) != nullptr;
                if (!ok)
                    break;
                read.insert(read.begin(), Item(dmsListItem::UnitText, b.unitText, nullptr, unit, false));
                read.insert(read.begin(), Item(dmsListItem::Variable, name, object));
                equalsSeen = true;
                b.token.clear();
                b.unitText.clear();
                b.unitDone = false;
                continue;
            }
            if (i != 0 && c != ',') {
                b.token.insert(b.token.begin(), c);
                continue;
            }
            if (i == 0)
                b.token.insert(b.token.begin(), c);
            if (!equalsSeen) {
                ok = false;
                break;
            }
            // The value the library holds for the parameter of that name, exactly as written.
            std::string valueText;
            if (values.count() > 0) {
                int found = -1;
                for (int k = 0; k < n && found < 0; ++k) {
                    std::string candidate;
                    if (dll->ParameterName(static_cast<unsigned>(k), candidate) && candidate == b.token)
                        found = k;
                }
                if (found < 0 || found >= values.count()) {
                    ok = false;
                    break;
                }
                valueText = PrintedValue(values[found]);
            }
            read.insert(read.begin(), Item(dmsListItem::Value, valueText));
            const std::string name = Trimmed(b.token);
            read.insert(read.begin(), Item(dmsListItem::ParameterName, name));
            namesRead.push_back(name);
            b.Clear();
            equalsSeen = false;
        }
        if (!ok)
            return false;
    }
    const int made = static_cast<int>(read.size() / 4);
    // Without the library the names are checked when it is loaded for a run.
    if (loaded) {
        if (n < made)
            return false;
        if (made != n)
            for (int k = 0; k < n; ++k) {
                std::string libraryName;
                dll->ParameterName(static_cast<unsigned>(k), libraryName);
                if (std::find(namesRead.begin(), namesRead.end(), libraryName) != namesRead.end())
                    continue;
                read.push_back(Item(dmsListItem::ParameterName, libraryName));
                read.push_back(Item(dmsListItem::Value, k < values.count() ? PrintedValue(values[k]) : std::string()));
                read.push_back(Item(dmsListItem::Variable, std::string()));
                read.push_back(Item(dmsListItem::UnitText, "[ ]"));
            }
    }
    parameters = std::move(read);
    return true;
}

bool SimDllHost::FormatInputs(std::string& out) const
{
    if (!PortsMatchLibrary())
        return false;
    for (std::size_t i = 0; i + 1 < inputs.size(); i += 2)
        out += inputs[i]->text + " " + inputs[i + 1]->text + (i + 2 >= inputs.size() ? ";" : ",");
    return true;
}

bool SimDllHost::FormatOutputs(std::string& out) const
{
    if (!PortsMatchLibrary())
        return false;
    for (std::size_t i = 0; i + 1 < outputs.size(); i += 2)
        out += outputs[i]->text + " " + outputs[i + 1]->text + (i + 2 >= outputs.size() ? ";" : ",");
    return true;
}

bool SimDllHost::FormatParameters(std::string& out) const
{
    if (!PortsMatchLibrary())
        return false;
    for (std::size_t i = 0; i + 2 < parameters.size(); i += 3) {
        const dmsListItem& name = *parameters[i];
        const dmsListItem& object = *parameters[i + 1];
        const dmsListItem& unit = *parameters[i + 2];
        if (object.text.empty())
            continue;
        if (unit.text.empty())
            return false;
        out += name.text + "=" + object.text + " " + unit.text + (i + 3 >= parameters.size() ? ";" : ",");
    }
    return true;
}

SimDllHost& SimDllHost::AssignFrom(const SimDllHost& other)
{
    if (dll && other.dll && dll->LoadLike(*other.dll)) {
        accepted = other.accepted;
        name = other.name;
        method = other.method;
        auto copy = [](const ItemList& from, ItemList& to) {
            to.clear();
            for (const auto& item : from) {
                auto made = Item(item->kind, item->text, item->object, item->unit, item->flag);
                made->ShowText(made->text);
                to.push_back(std::move(made));
            }
        };
        copy(other.inputs, inputs);
        copy(other.outputs, outputs);
        copy(other.parameters, parameters);
        discarded = other.discarded;
    }
    stepObject = other.stepObject;
    stepText = other.stepText;
    ordinal = other.ordinal;
    owner = other.owner;
    readOnly = other.readOnly;
    libraryFixed = other.libraryFixed;
    okIcon = other.okIcon;
    cancelIcon = other.cancelIcon;
    libraryIcon = other.libraryIcon;
    outputsInUse = other.outputsInUse;
    return *this;
}

bool SimDllHost::CheckStep(const std::string& text)
{
    if (text == stepText)
        return true;
    dmsPassport* object = FindOrCreateDllVariable(text, owner);
    if (!object)
        return false;
    ObjectRow row;
    DescribeObjectRow(object, row, nullptr);
    if (CheckUnitText(row.unit.get(), "[ s ]")) {
        if (stepObject && stepObject != object)
            discarded.push_back(stepObject);
        stepObject = object;
        return true;
    }
    discarded.push_back(object);
    return false;
}
