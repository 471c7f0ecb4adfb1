// Variables computed by a function of a library the model author writes ("sensorDLL", "scalarDLL"). The
// model names the library file, the exported function, the input variables and the outputs with their
// units; the object makes one output variable per output as its child, named by the list, so that the
// model refers to an output as <object>.<output>.
//
// The library is outside code: it is loaded only for a calculation, at the first fixation, from the path
// resolved against the project folder (never through the system's search path), and the log names the
// absolute path that was loaded. Checking the model only looks at the file and the two lists. The
// function is called as (input count, input values, output count, output values) and returns 0 on
// success; inputs are passed in the units of the input list and outputs are read in those of the output
// list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "mechanics/sensors/UserLibraryLoader.h"
#include "model/variables/dmsSensor.h"

// What the library objects and the generated-library arrays share: inputs, outputs and their values.
class dmsProgrammDLL : public dmsPassport {
public:
    using dmsPassport::dmsPassport;

    // One call with the current input values, writing every output; false when it could not be made.
    virtual bool Exchange() = 0;

    const std::vector<dmsBaseVariable*>& Inputs() const { return inputs_; }
    const std::vector<dmsBaseVariable*>& Outputs() const { return outputs_; }

protected:
    std::vector<dmsBaseVariable*> inputs_;
    // The factor of the unit each input is passed in: a value in SI is divided by it.
    std::vector<double> inputFactors_;
    std::vector<dmsBaseVariable*> outputs_;
    std::vector<double> inputValues_;
    std::vector<double> outputValues_;
};

template <int Type>
class dmsVarDLL;

// An output of a sensor array: computed, when read in a new state, by one call of the library.
template <>
class dmsVarDLL<1015> : public dmsSensor {
public:
    dmsVarDLL(dmsProgrammDLL* owner, const std::string& name, const Unit& unit);
    void Compute() override;
    void SetLibraryValue(double value, bool valid) { SetComputed(value, valid); }
};

// An output of a scalar array: its value is set by the calls the array makes.
template <>
class dmsVarDLL<1021> : public dmsStoredVariable {
public:
    dmsVarDLL(dmsProgrammDLL* owner, const std::string& name, const Unit& unit);
    bool Value(double& out) override
    {
        out = value_;
        return valid_;
    }
    void SetLibraryValue(double value, bool valid)
    {
        value_ = value;
        valid_ = valid;
    }

private:
    bool valid_ = false;
};

template <int Type>
class dmsVarUserDLL : public dmsProgrammDLL {
public:
    static constexpr int kMethodCode = 3838;
    static constexpr bool kSensors = Type == 1030;
    dmsVarUserDLL();
    ~dmsVarUserDLL() override;

    bool Update() override { return Verify(); }
    // Checks that the library names a regular file and (re)makes the inputs and outputs when a text
    // changed; nothing is loaded.
    bool Verify() override;
    // Loads the library when it is not loaded yet (a scalar array then calls it once).
    bool Fixation() override;
    int GetTargetType() const override { return kSensors ? 1015 : 1021; }
    void GetFileNames(std::vector<std::string>& names) const override { names.assign(1, libraryName_); }
    bool Exchange() override;

    bool Loaded() const;
    const std::string& ResolvedPath() const { return resolvedPath_; }

    // The list readers of Verify.
    bool BindInputs(const std::string& path, const std::string& text);
    bool CreateOutputs(const std::string& text);
    bool AddOutput(const std::string& entry);

private:
    UserLibraryLoader loader_;
    std::string functionName_;
    std::string inputsText_;
    std::string outputsText_;
    std::string resolvedPath_;
    std::string libraryName_;
    bool verified_ = false;
};

// One entry of an input or output list: the name and the unit in square brackets; false after (26,63)
// for a unit that does not parse or (5,57) for an entry without a name.
bool ParseNameAndUnit(const std::string& path, const std::string& entry, std::string& name, Unit& unit);
// The entries of a list: separated by ",", up to the end or the first empty entry.
std::vector<std::string> SplitLibraryList(const std::string& text);
// A name an output may have: a Latin or Cyrillic letter, "$" or "_", then also digits.
bool IsLibraryIdentifier(const std::string& name);
