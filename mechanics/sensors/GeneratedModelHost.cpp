#include "mechanics/sensors/GeneratedModelHost.h"

#include <utility>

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

// The entries of a description: separated by ";"; blank entries are skipped.
std::vector<std::string> Entries(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto semicolon = text.find(';', start);
        const std::string entry =
            Trimmed(text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
        if (!entry.empty())
            out.push_back(entry);
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    return out;
}

// A name without blanks or brackets.
bool IsPortName(const std::string& name) { return !name.empty() && name.find_first_of(" \t[]=;") == std::string::npos; }

// "name [unit]" or "name": the name and the unit text with its brackets (empty without one).
bool SplitNameAndUnit(const std::string& entry, std::string& name, std::string& unit)
{
    const auto open = entry.find('[');
    unit.clear();
    if (open != std::string::npos) {
        const auto close = entry.find(']', open);
        if (close == std::string::npos || !Trimmed(entry.substr(close + 1)).empty())
            return false;
        unit = entry.substr(open, close - open + 1);
        if (!PortUnitFactor(unit))
            return false;
    }
    name = Trimmed(entry.substr(0, open));
    return IsPortName(name);
}

}  // namespace

void SetSimInstanceFactory(SimInstanceFactory factory) { Factory() = std::move(factory); }

SimDllHost::SimDllHost(int methodCode)
{
    if (Factory())
        wrapper_ = Factory()(methodCode);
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

bool SimDllHost::ParseInputs(const std::string& text)
{
    inputs.clear();
    for (const std::string& entry : Entries(text)) {
        std::string name, unit;
        if (!SplitNameAndUnit(entry, name, unit))
            return false;
        inputs.push_back({SimDllPort::VariableName, name});
        inputs.push_back({SimDllPort::UnitText, unit});
    }
    return true;
}

bool SimDllHost::ParseOutputs(const std::string& text)
{
    outputs.clear();
    for (const std::string& entry : Entries(text)) {
        std::string name, unit;
        if (!SplitNameAndUnit(entry, name, unit))
            return false;
        outputs.push_back({SimDllPort::OutputName, name});
        outputs.push_back({SimDllPort::UnitText, unit});
    }
    return true;
}

bool SimDllHost::ParseParameters(const std::string& text)
{
    parameters.clear();
    for (const std::string& entry : Entries(text)) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string parameter = Trimmed(entry.substr(0, equals));
        std::string variable, unit;
        if (!IsPortName(parameter) || !SplitNameAndUnit(Trimmed(entry.substr(equals + 1)), variable, unit))
            return false;
        parameters.push_back({SimDllPort::ParameterName, parameter});
        parameters.push_back({SimDllPort::DefaultValue, std::string()});
        parameters.push_back({SimDllPort::VariableName, variable});
        parameters.push_back({SimDllPort::UnitText, unit});
    }
    return true;
}
