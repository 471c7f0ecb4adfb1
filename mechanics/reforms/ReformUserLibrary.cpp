/*
 * Carries values from model variables through a function of a user library and back into variable
 * sensors. Verify compares the four text parameters with the last accepted ones, finds the library
 * file and binds both lists to objects, then Fixation loads the function and Perform calls it.
 * Both later steps refuse to run unless the last Verify succeeded. For each list the bound
 * variables, their unit factors and the number buffer share one index, so the three must always
 * change together.
 */
#include "mechanics/reforms/ReformUserLibrary.h"

#include <cmath>
#include <filesystem>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "mechanics/sensors/VariableSensors.h"
#include "mechanics/sensors/dmsSensorVarIntegral.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"

namespace {

// A missing parameter, or one that does not resolve to a dmsString, reads as empty text; the
// caller cannot tell the two apart.
std::string StringParam(const dmsPassport* owner, int index)
{
    dmsPassport* p = owner->GetParam(index);
    const auto* s = p ? dynamic_cast<const dmsString*>(p->GetResolvedTarget()) : nullptr;
    return s ? s->Text() : std::string();
}

// Refuses NaN and infinities as well as finite numbers beyond the limits: 1e100 itself passes,
// 1e101 does not.
bool SensibleNumber(double x) { return std::isfinite(x) && x >= -1e100 && x <= 1e100; }

dmsPassport* MakeReform() { return new dmsUpdateSensorsDLLMod(); }

}  // namespace

dmsUpdateSensorsDLLMod::dmsUpdateSensorsDLLMod() : dmsReform(dmsMethod::USER_DLL, 4) {}

dmsUpdateSensorsDLLMod::~dmsUpdateSensorsDLLMod() = default;

// Names are looked up through the reform's owner, so without an owner the first entry already
// fails with (34,11). The old binding is cleared first and a failure stops midway, leaving a
// partial list; Verify has dropped verified_ by then, so Perform does not use it.
bool dmsUpdateSensorsDLLMod::BindInputs(const std::string& text)
{
    inputs_.clear();
    inputFactors_.clear();
    dmsPassport* owner = GetOwner();
    for (const std::string& entry : SplitLibraryList(text)) {
        std::string name;
        Unit unit;
        if (!ParseNameAndUnit(resolvedPath_, entry, name, unit))
            return false;
        dmsPassport* found = owner ? owner->FindChild(name) : nullptr;
        auto* variable = found ? dynamic_cast<dmsBaseVariable*>(found->GetTarget()) : nullptr;
        if (!found) {
            logErrorArg(34, 11, name);
            return false;
        }
        if (!variable) {
            logErrorArg(20, 82, resolvedPath_);
            return false;
        }
        if (!variable->HasDimension(unit)) {
            logErrorArgs2(20, 81, resolvedPath_, FullDottedName(variable));
            return false;
        }
        inputs_.push_back(variable);
        inputFactors_.push_back(unit.factor);
    }
    return true;
}

bool dmsUpdateSensorsDLLMod::BindOutputs(const std::string& text)
{
    outputs_.clear();
    outputFactors_.clear();
    dmsPassport* owner = GetOwner();
    for (const std::string& entry : SplitLibraryList(text)) {
        std::string name;
        Unit unit;
        if (!ParseNameAndUnit(resolvedPath_, entry, name, unit))
            return false;
        dmsPassport* found = owner ? owner->FindChild(name) : nullptr;
        if (!found) {
            logErrorArg(34, 11, name);
            return false;
        }
        dmsSensorVar* variable = VariableSensorOf(found->GetTarget());
        if (!variable) {
            logErrorArg(22, 6, FullName());
            return false;
        }
        // A variable with its own integral as source is still accepted; any other source would
        // compete with the value written here.
        if (variable->Source() && !dynamic_cast<dmsSensorVarIntegral*>(variable->Source())) {
            logErrorArg(22, 14, FullName());
            return false;
        }
        if (!variable->HasDimension(unit)) {
            logErrorArgs2(20, 81, resolvedPath_, FullDottedName(variable));
            return false;
        }
        if (!variable->ReformDriven())
            variable->SetReformDriven(1);
        outputs_.push_back(variable);
        outputFactors_.push_back(unit.factor);
    }
    return true;
}

bool dmsUpdateSensorsDLLMod::Verify()
{
    const std::string library = StringParam(this, 0);
    const std::string function = StringParam(this, 1);
    const std::string inputs = StringParam(this, 2);
    const std::string outputs = StringParam(this, 3);
    // Compares texts only: when all four match the last success, the file check, the name lookup
    // and the buffer sizing are all skipped.
    if (verified_ && library == libraryName_ && function == functionName_ && inputs == inputsText_ &&
        outputs == outputsText_)
        return true;

    const std::string resolved = UserLibraryLoader::ResolveLibraryPath(*this, library);
    std::error_code ec;
    // Dropped before the first check that can fail, so that any early return below blocks Fixation
    // and Perform, and the next Verify runs in full even with the same texts.
    verified_ = false;
    // The error_code overload makes a file system error count as "no file" instead of throwing.
    if (resolved.empty() || !std::filesystem::is_regular_file(pathFromText(resolved), ec)) {
        logErrorArg(5, 51, library);
        return false;
    }
    // Another library or function: loaded afresh at the next fixation.
    if (resolved != loader_.LoadedPath() || function != functionName_)
        loader_.Unload();
    // Set before binding, because the entry parser and the messages of both lists use this path.
    resolvedPath_ = resolved;
    if (!BindInputs(inputs) || !BindOutputs(outputs))
        return false;
    // The texts are remembered only once both lists are bound; the shortcut above relies on that.
    libraryName_ = library;
    functionName_ = function;
    inputsText_ = inputs;
    outputsText_ = outputs;
    inputValues_.assign(inputs_.size(), 0.0);
    outputValues_.assign(outputs_.size(), 0.0);
    verified_ = true;
    return true;
}

bool dmsUpdateSensorsDLLMod::Load() { return loader_.Load(resolvedPath_, functionName_, FullDottedName(this)); }

bool dmsUpdateSensorsDLLMod::Fixation() { return verified_ && Load(); }

bool dmsUpdateSensorsDLLMod::Perform()
{
    if (!verified_ || !Load())
        return false;
    // All inputs are read before the call, so one without a current value ends the reform with no
    // output touched. Dividing by the factor turns the model's value into the unit of the list:
    // with a factor of 0.001, a model value of 0.25 is passed as 250.
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        double value = 0.0;
        if (!inputs_[i]->CurrentValue(value))
            return false;
        inputValues_[i] = value / inputFactors_[i];
    }
    // The function gets each count with its buffer; for an empty list the count is 0 and the
    // pointer may be null. The output buffer is not cleared between calls, so an output the
    // function leaves alone keeps its previous number.
    const std::int32_t status = loader_.Entry()(static_cast<std::int64_t>(inputValues_.size()), inputValues_.data(),
                                                static_cast<std::int64_t>(outputValues_.size()), outputValues_.data());
    if (status != 0) {
        logError(5, 54);
        addMessageArg(FullName());
        addMessageArg(functionName_);
        addMessageIntArg(status);
        return false;
    }
    // What was computed from the outputs' old values is out of date from here on.
    ValuesChanged();
    bool valid = true;
    // Once false, valid stays false: if the second of three outputs is NaN, the first is written
    // valid, the second and third invalid, and one message is logged. The limit applies to the
    // library's number, before the unit factor.
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const double x = outputValues_[i];
        if (valid && !SensibleNumber(x)) {
            logErrorArg(20, 98, FullDottedName(outputs_[i]));
            valid = false;
        }
        outputs_[i]->SetValue(x * outputFactors_[i], valid);
    }
    // The outputs jump, and with them what the run integrates from them (see "updateSensor").
    if (!outputs_.empty())
        RequestRebuild();
    // An output out of range still counts as performed; only its invalid mark tells the readers.
    return true;
}

void InstallUserLibraryReform() { SetReformConstructor(dmsMethod::USER_DLL, &MakeReform); }
