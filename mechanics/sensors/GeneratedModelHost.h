// What the generated-model sensors need of a library that a modelling tool exported: a wrapper that
// loads it and evaluates the small dynamic system inside (inputs, continuous states, outputs, tunable
// parameters), and a host that holds the wrapper and the port lists read from the model's description
// texts. The wrappers of the two library kinds belong to co-simulation; until they are installed with
// SetSimInstanceFactory no wrapper exists and no such library can be loaded.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DoubleArray.h"
#include "base/Unit.h"
#include "mechanics/sensors/ListItemServices.h"

class SimInstanceDLL {
public:
    virtual ~SimInstanceDLL() = default;

    // Loads the library and its entry points; on failure code is 100 for a library that cannot be
    // loaded, or the number of the missing entry point or of the feature that is not supported.
    virtual bool Load(const std::string& libraryName, int& code) = 0;
    // The counts of the loaded model; 0 when nothing is loaded.
    virtual int NumInputs() const = 0;
    virtual int NumOutputs() const = 0;
    virtual int NumStates() const = 0;
    virtual void GetInitialState(DoubleArray& states) = 0;
    virtual bool Derivatives(double t, const DoubleArray& states, const DoubleArray& inputs,
                             DoubleArray& derivatives) = 0;
    virtual bool Outputs(double t, const DoubleArray& states, const DoubleArray& inputs, DoubleArray& outputs) = 0;
    virtual void GetParameters(DoubleArray& parameters) = 0;
    // The index of the named parameter, -1 when the model has none of that name.
    virtual void ParameterIndex(const std::string& name, int& index) const = 0;
    virtual void SetParameters(const DoubleArray& parameters) = 0;

    // What the set-up and the edit entry show and compare; a wrapper that cannot tell gives the defaults.
    virtual int NumParameters() const { return 0; }
    virtual int NumDiscreteStates() const { return 0; }
    // The model's own sampling interval at time t; 0 when unloaded or unknown.
    virtual double SampleTime(double /*t*/) { return 0.0; }
    // The name of parameter index; false when the library gives none.
    virtual bool ParameterName(unsigned /*index*/, std::string& /*name*/) { return false; }
    virtual void ModelName(std::string& name) { name.clear(); }
    virtual bool IsLoaded() const { return false; }
    virtual void Unload() {}
    // Loads the library another wrapper loaded last; the error code is dropped.
    virtual bool LoadLike(const SimInstanceDLL& other)
    {
        int code = 0;
        return Load(other.libraryPath, code);
    }

    // The integration step the sensor gives the model.
    double step = 0.0;
    // The library text exactly as the last successful Load was given it.
    std::string libraryPath;
};

// Makes the wrapper of a library kind (the sensors' method codes); null for a kind it does not know.
using SimInstanceFactory = std::function<std::unique_ptr<SimInstanceDLL>(int methodCode)>;
// Installs the wrappers' maker (an empty one removes it).
void SetSimInstanceFactory(SimInstanceFactory factory);

class dmsPassport;

// The host of a generated-model library: the wrapper and the three lists of set-up cells read from the
// model object's texts (inputs: a variable cell then a unit cell per input; outputs: a name cell then a
// unit cell per output; parameters: name, value, variable and unit cells per parameter as read, or
// name, variable and unit as the set-up dialog writes them back), with what the set-up edits around
// them.
class SimDllHost {
public:
    using ItemList = std::vector<std::unique_ptr<dmsListItem>>;

    // The wrapper is made for the method code through the installed maker.
    explicit SimDllHost(int methodCode);
    ~SimDllHost();
    SimDllHost(const SimDllHost&) = delete;
    SimDllHost& operator=(const SimDllHost&) = delete;

    // Copies another host: when this wrapper loads the other's library, the lists (new cells of the same
    // kinds), the name, the method and the discarded objects; in any case the step, the ordinal, the
    // owner, the flags and the pictures.
    SimDllHost& AssignFrom(const SimDllHost& other);
    static void ClearPortList(ItemList& list) { list.clear(); }
    // The wrapper is loaded and the lists' sizes fit its counts (parameters in the three-cell form).
    bool PortsMatchLibrary() const;
    bool LoadLibrary(const std::string& name, int& code);
    void LibraryPath(std::string& out) const;

    // The three texts into the lists; false (the list empty) for a text that does not read, a reference
    // that gives no object or a unit of another dimension. Each entry ends with ',' and the last with ';'
    // (or the text with the last ']' or one ','). Inputs: "variable [unit]"; outputs: "name [unit]";
    // parameters: "parameter=variable [unit]". The counts are checked against the library only while it
    // is loaded (it is loaded for a run); a parameter the loaded library lacks is refused.
    bool ParseInputs(const std::string& text);
    bool ParseOutputs(const std::string& text, bool unitsFree = true);
    bool ParseParameters(const std::string& text);
    // The lists back as texts, appended to out; false unless the ports match the library.
    bool FormatInputs(std::string& out) const;
    bool FormatOutputs(std::string& out) const;
    bool FormatParameters(std::string& out) const;
    // The step field of the set-up: a scalar of time (kept as the step object) or false (the object made
    // for the text goes to the discarded ones).
    bool CheckStep(const std::string& text);

    ItemList& Inputs() { return inputs; }
    ItemList& Outputs() { return outputs; }
    ItemList& Parameters() { return parameters; }

    // The wrapper's counts and evaluations for a run, passed on unchanged; without a wrapper the counts are 0,
    // the vectors stay as they are and the evaluations fail.
    int NumInputs() const { return dll ? dll->NumInputs() : 0; }
    int NumOutputs() const { return dll ? dll->NumOutputs() : 0; }
    int NumStates() const { return dll ? dll->NumStates() : 0; }
    void GetParameters(DoubleArray& values) const;
    void GetInitialState(DoubleArray& states) const;
    bool Derivatives(double t, const DoubleArray& states, const DoubleArray& in, DoubleArray& derivatives) const;
    bool Outputs(double t, const DoubleArray& states, const DoubleArray& in, DoubleArray& out) const;
    void ParameterIndex(const std::string& name, int& index) const;
    void SetParameters(const DoubleArray& values) const;

    // The wrapper, made for the method code through the installed maker (null for a kind it does not know).
    std::unique_ptr<SimInstanceDLL> dll;

    ItemList inputs;
    ItemList outputs;
    ItemList parameters;
    // Whether "euler:" was chosen.
    bool euler = false;

    bool ownsDll = true;
    std::string name;
    dmsPassport* stepObject = nullptr;
    std::string stepText;
    std::vector<dmsPassport*> discarded;
    int method = 0;
    bool readOnly = false;
    // The library may not be changed (its field and its chooser are then off in the set-up).
    bool libraryFixed = false;
    // The pictures of the set-up's confirm, cancel and library buttons (resource names; empty: no picture).
    std::string okIcon;
    std::string cancelIcon;
    std::string libraryIcon;
    bool outputsInUse = false;
    int ordinal = -1;
    dmsPassport* owner = nullptr;
    bool accepted = false;
};

// The column mapping of the set-up tables: the cell kind shown in a column.
int SimDllParameterColumn(int column);
int SimDllPortColumn(int column);

// The SI factor of a unit cell's text ("[mm]" gives 0.001); 1 for an empty text, none when it does not
// parse.
std::optional<double> PortUnitFactor(const std::string& text, Unit* unit = nullptr);
