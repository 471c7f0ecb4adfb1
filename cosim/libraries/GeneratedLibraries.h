// The wrappers of model libraries exported by the two modelling tools: one binds the plain "SML_" entry
// points, the other the four functions of the port-table kind and its ports. Both load a library only
// by the absolute path their caller resolved (never through the system's search, never changing the
// current folder) and report a failed load as a code of the (44, code) messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mechanics/sensors/GeneratedModelHost.h"

namespace boost::dll {
class shared_library;
}

// The codes a failed Load reports besides the entry points' own numbers.
enum SimDllLoadError : int {
    kSimDllInitializeStatus = 15,
    kSimDllInfoStatus = 24,
    kSimDllAlgebraic = 25,
    kSimDllMultiDimensional = 26,
    kSimDllUnknownType = 27,
    kSimDllNoModule = 100,
};

class SimulinkDll : public SimInstanceDLL {
public:
    SimulinkDll();
    ~SimulinkDll() override;

    bool Load(const std::string& libraryName, int& code) override;
    bool IsLoaded() const override;
    void Unload() override;

    // The counts count only when the library reports success and a count that is not negative.
    int NumInputs() const override;
    int NumOutputs() const override;
    int NumStates() const override;
    int NumDiscreteStates() const override;
    int NumParameters() const override;
    double SampleTime(double t) override;
    void ModelName(std::string& name) override;
    bool ParameterName(unsigned index, std::string& name) override;
    void ParameterIndex(const std::string& name, int& index) const override;
    void GetParameters(DoubleArray& parameters) override;
    void SetParameters(const DoubleArray& parameters) override;
    void GetInitialState(DoubleArray& states) override;
    bool Derivatives(double t, const DoubleArray& states, const DoubleArray& inputs, DoubleArray& derivatives) override;
    bool Outputs(double t, const DoubleArray& states, const DoubleArray& inputs, DoubleArray& outputs) override;

    struct EntryPoints;

private:
    int Count(int which) const;
    std::unique_ptr<boost::dll::shared_library> module_;
    std::unique_ptr<EntryPoints> entries_;
};

// One port of a port-table library as the library lays it out (56 bytes).
struct SimInTechPort {
    const char* name;
    void* unused0;
    void* storage;
    std::int32_t type;  // 0 double, 1 byte, 2 32-bit integer, 4 32-bit float
    std::int32_t length;
    std::int32_t extra1;
    std::int32_t extra2;
    std::uint8_t unused1[16];
};
static_assert(sizeof(SimInTechPort) == 56);

class SimInTechDll : public SimInstanceDLL {
public:
    enum PortKind : int { Out = 0, Input = 1, Property = 2, Unknown = -1 };

    SimInTechDll();
    ~SimInTechDll() override;

    bool Load(const std::string& libraryName, int& code) override;
    bool IsLoaded() const override;
    void Unload() override;

    int NumInputs() const override { return IsLoaded() ? inputCount_ : 0; }
    int NumOutputs() const override { return IsLoaded() ? outputCount_ : 0; }
    int NumStates() const override { return IsLoaded() ? continuousStates_ : 0; }
    int NumParameters() const override { return IsLoaded() ? parameterCount_ : 0; }
    void ModelName(std::string& name) override;
    bool ParameterName(unsigned index, std::string& name) override;
    void ParameterIndex(const std::string& name, int& index) const override;
    void GetParameters(DoubleArray& parameters) override;
    void SetParameters(const DoubleArray& parameters) override;
    void GetInitialState(DoubleArray& states) override;
    bool Derivatives(double t, const DoubleArray& states, const DoubleArray& inputs, DoubleArray& derivatives) override;
    bool Outputs(double t, const DoubleArray& states, const DoubleArray& inputs, DoubleArray& outputs) override;

    // The kind of a port name: the text before the first ':' (or all of it).
    static PortKind KindOf(const char* portName);
    // Appends the parameter names of a property port: the part after ':' for one element, that part and
    // the element number in braces for more.
    virtual void CollectParameterNames(const SimInTechPort& port, std::vector<std::string>& names);

    struct EntryPoints;

private:
    void FreeBuffers();
    void AllocateBuffers();
    void WritePorts(PortKind kind, const DoubleArray& values);
    void ReadPorts(PortKind kind, DoubleArray& values);
    void Run(int mode, double t, const DoubleArray& states, const DoubleArray& inputs);

    std::unique_ptr<boost::dll::shared_library> module_;
    std::unique_ptr<EntryPoints> entries_;
    // What the library's information call reports.
    std::int32_t portCount_ = 0, stateLength_ = 0, further_[3] = {0, 0, 0}, workSizes_[3] = {0, 0, 0};
    std::int32_t continuousStates_ = 0, algebraicSize_ = 0;
    SimInTechPort* ports_ = nullptr;
    void* furtherPointers_[4] = {nullptr, nullptr, nullptr, nullptr};
    alignas(8) std::uint8_t context_[200] = {};
    std::int32_t furtherInts_[2] = {0, 0};
    std::uint64_t contextValue_ = 0;
    std::int32_t inputCount_ = 0, outputCount_ = 0, parameterCount_ = 0;
    std::vector<std::string> parameterNames_;
    // Allocated once per load and reused by every evaluation.
    std::vector<std::vector<std::uint64_t>> portStorage_;
    std::vector<void*> portBuffers_;
    std::vector<double> states_, derivatives_, algebraic_;
    std::vector<std::vector<std::uint64_t>> workAreas_;
};

// The wrappers' maker for the two sensor kinds (SetSimInstanceFactory).
void InstallGeneratedLibraryWrappers();
