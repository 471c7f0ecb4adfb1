#include "cosim/libraries/GeneratedLibraries.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>

#include <boost/dll/shared_library.hpp>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "model/core/TypeCodes.h"

namespace {

// A library is taken only by an absolute path naming an existing regular file; anything else is the
// missing-file message with the text as given.
bool ExistingAbsoluteFile(const std::string& name)
{
    const std::filesystem::path path = pathFromText(name);
    std::error_code ec;
    if (name.empty() || !path.is_absolute() || !std::filesystem::is_regular_file(path, ec)) {
        logErrorArg(3, 2, name);
        return false;
    }
    return true;
}

// Loads by the absolute path; null when the system loader refuses it.
std::unique_ptr<boost::dll::shared_library> LoadModule(const std::string& name)
{
    auto module = std::make_unique<boost::dll::shared_library>();
    try {
        module->load(boost::dll::fs::path(pathFromText(name).string()), boost::dll::load_mode::default_mode);
    } catch (const std::exception&) {
        return nullptr;
    }
    return module;
}

template <class F>
F* Bind(boost::dll::shared_library& module, const char* name)
{
    try {
        return module.has(name) ? &module.get<F>(name) : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

// ---- libraries with the "SML_" entry points ----

struct SimulinkDll::EntryPoints {
    using Status = void(int*);
    using Count = void(int*, int*);
    using Name = void(char*, int*);
    using ParameterName = void(int, char*, int*);
    using Values = void(double*, int*);
    using SetValues = void(int, const double*, int*);
    using DeltaT = void(double, double*, int*);
    using Evaluate = void(double, const double*, const double*, double*, int*);

    Status* initialize = nullptr;
    Count* numU = nullptr;
    Count* numX = nullptr;
    Count* numY = nullptr;
    Count* numParameters = nullptr;
    Count* numDiscX = nullptr;
    Name* modelName = nullptr;
    ParameterName* parameterName = nullptr;
    Values* getParameters = nullptr;
    SetValues* setParameters = nullptr;
    DeltaT* deltaT = nullptr;
    Values* getX = nullptr;
    Evaluate* getDX = nullptr;
    Evaluate* getY = nullptr;
    // Scratch of the evaluations, sized once per load.
    std::vector<double> u, x, out;
};

SimulinkDll::SimulinkDll() : entries_(std::make_unique<EntryPoints>()) {}

SimulinkDll::~SimulinkDll() { Unload(); }

bool SimulinkDll::IsLoaded() const { return module_ != nullptr; }

void SimulinkDll::Unload()
{
    *entries_ = EntryPoints{};
    if (module_)
        module_->unload();
    module_.reset();
}

bool SimulinkDll::Load(const std::string& libraryName, int& code)
{
    if (!ExistingAbsoluteFile(libraryName))
        return false;
    Unload();
    module_ = LoadModule(libraryName);
    code = 0;
    if (!module_) {
        code = kSimDllNoModule;
        return false;
    }
    using E = EntryPoints;
    E& e = *entries_;
    struct Step {
        int code;
        bool ok;
    };
    // In binding order; the first missing name gives its code.
    const Step steps[] = {
        {1, (e.initialize = Bind<E::Status>(*module_, "SML_Initialize")) != nullptr},
        {2, (e.numU = Bind<E::Count>(*module_, "SML_GetNumU")) != nullptr},
        {3, (e.numX = Bind<E::Count>(*module_, "SML_GetNumX")) != nullptr},
        {4, (e.numY = Bind<E::Count>(*module_, "SML_GetNumY")) != nullptr},
        {5, (e.numParameters = Bind<E::Count>(*module_, "SML_GetNumParameters")) != nullptr},
        {6, (e.numDiscX = Bind<E::Count>(*module_, "SML_GetNumDiscX")) != nullptr},
        {7, (e.modelName = Bind<E::Name>(*module_, "SML_GetModelName")) != nullptr},
        {8, (e.parameterName = Bind<E::ParameterName>(*module_, "SML_GetParameterName")) != nullptr},
        {9, (e.getParameters = Bind<E::Values>(*module_, "SML_GetParameters")) != nullptr},
        {10, (e.setParameters = Bind<E::SetValues>(*module_, "SML_SetParameters")) != nullptr},
        {11, (e.deltaT = Bind<E::DeltaT>(*module_, "SML_DeltaT")) != nullptr},
        {12, (e.getX = Bind<E::Values>(*module_, "SML_GetX")) != nullptr},
        {13, (e.getDX = Bind<E::Evaluate>(*module_, "SML_GetDX")) != nullptr},
        {14, (e.getY = Bind<E::Evaluate>(*module_, "SML_GetY")) != nullptr},
    };
    for (const Step& s : steps)
        if (!s.ok) {
            Unload();
            code = s.code;
            return false;
        }
    int status = 0;
    e.initialize(&status);
    if (status != 0) {
        // The module stays loaded: the caller may still show what it is.
        code = kSimDllInitializeStatus;
        return false;
    }
    libraryPath = libraryName;
    e.u.assign(static_cast<std::size_t>(NumInputs()), 0.0);
    e.x.assign(static_cast<std::size_t>(NumStates()), 0.0);
    e.out.assign(static_cast<std::size_t>(std::max(NumStates(), NumOutputs())), 0.0);
    return true;
}

int SimulinkDll::Count(int which) const
{
    if (!module_)
        return 0;
    const EntryPoints& e = *entries_;
    EntryPoints::Count* const functions[] = {e.numU, e.numY, e.numX, e.numDiscX, e.numParameters};
    int count = 0;
    int status = 0;
    functions[which](&count, &status);
    // A failed call or a negative count would size the vectors from garbage.
    return status == 0 && count > 0 ? count : 0;
}

int SimulinkDll::NumInputs() const { return Count(0); }
int SimulinkDll::NumOutputs() const { return Count(1); }
int SimulinkDll::NumStates() const { return Count(2); }
int SimulinkDll::NumDiscreteStates() const { return Count(3); }
int SimulinkDll::NumParameters() const { return Count(4); }

double SimulinkDll::SampleTime(double t)
{
    if (!module_)
        return 0.0;
    double interval = 0.0;
    int status = 0;
    entries_->deltaT(t, &interval, &status);
    return interval;
}

void SimulinkDll::ModelName(std::string& name)
{
    name.clear();
    if (!module_)
        return;
    char buffer[1024] = {};
    int status = 0;
    entries_->modelName(buffer, &status);
    buffer[1023] = 0;
    name = buffer;
}

bool SimulinkDll::ParameterName(unsigned index, std::string& name)
{
    if (!module_ || index >= static_cast<unsigned>(NumParameters()))
        return false;
    char buffer[1024] = {};
    int status = 0;
    entries_->parameterName(static_cast<int>(index), buffer, &status);
    buffer[1023] = 0;
    if (status != 0)
        return false;
    name = buffer;
    return true;
}

void SimulinkDll::ParameterIndex(const std::string& name, int& index) const
{
    index = -1;
    auto* self = const_cast<SimulinkDll*>(this);
    const int n = NumParameters();
    for (int i = 0; i < n; ++i) {
        std::string candidate;
        if (self->ParameterName(static_cast<unsigned>(i), candidate) && candidate == name) {
            index = i;
            return;
        }
    }
}

void SimulinkDll::GetParameters(DoubleArray& parameters)
{
    parameters.assign(0, 0.0);
    const int n = NumParameters();
    if (n <= 0)
        return;
    DoubleArray values(n);
    int status = 0;
    entries_->getParameters(values.data(), &status);
    if (status == 0)
        parameters = values;
}

void SimulinkDll::SetParameters(const DoubleArray& parameters)
{
    const int n = NumParameters();
    if (n <= 0 || parameters.count() < n)
        return;
    int status = 0;
    entries_->setParameters(n, parameters.data(), &status);
}

void SimulinkDll::GetInitialState(DoubleArray& states)
{
    states.assign(0, 0.0);
    const int n = NumStates();
    if (n <= 0)
        return;
    DoubleArray values(n);
    int status = 0;
    entries_->getX(values.data(), &status);
    if (status == 0)
        states = values;
}

namespace {

// Copies a vector into scratch of the library's length, zero past the end of the vector.
void CopyInto(std::vector<double>& scratch, const DoubleArray& from)
{
    for (std::size_t i = 0; i < scratch.size(); ++i)
        scratch[i] = static_cast<std::int64_t>(i) < from.count() ? from[static_cast<std::int64_t>(i)] : 0.0;
}

}  // namespace

bool SimulinkDll::Derivatives(double t, const DoubleArray& states, const DoubleArray& inputs, DoubleArray& derivatives)
{
    if (!module_)
        return false;
    EntryPoints& e = *entries_;
    CopyInto(e.u, inputs);
    CopyInto(e.x, states);
    int status = 0;
    e.getDX(t, e.u.data(), e.x.data(), e.out.data(), &status);
    const std::int64_t n = std::min<std::int64_t>(derivatives.count(), static_cast<std::int64_t>(e.x.size()));
    for (std::int64_t i = 0; i < n; ++i)
        derivatives[i] = e.out[static_cast<std::size_t>(i)];
    return true;
}

bool SimulinkDll::Outputs(double t, const DoubleArray& states, const DoubleArray& inputs, DoubleArray& outputs)
{
    if (!module_)
        return false;
    EntryPoints& e = *entries_;
    CopyInto(e.u, inputs);
    CopyInto(e.x, states);
    int status = 0;
    e.getY(t, e.u.data(), e.x.data(), e.out.data(), &status);
    const std::int64_t n = std::min<std::int64_t>(
        outputs.count(), static_cast<std::int64_t>(std::min<std::size_t>(e.out.size(), NumOutputs())));
    for (std::int64_t i = 0; i < n; ++i)
        outputs[i] = e.out[static_cast<std::size_t>(i)];
    return true;
}

// ---- libraries with the port table ----

struct SimInTechDll::EntryPoints {
    using Info = int(std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                     std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, SimInTechPort**, void**, void**,
                     void**, void**, void*, std::int32_t*, std::int32_t*, std::uint64_t*);
    using Init = int(double, double, void**, double*, double*, double*, void*, void*, void*, void*, void*,
                     std::uint64_t);
    using Run = int(std::int32_t, double, double, void**, double*, double*, double*, std::int32_t, void*, void*, void*,
                    void*, std::uint64_t);
    using State = int();
    Info* info = nullptr;
    Init* init = nullptr;
    Run* run = nullptr;
    State* state = nullptr;
};

SimInTechDll::SimInTechDll() : entries_(std::make_unique<EntryPoints>()) {}

SimInTechDll::~SimInTechDll()
{
    parameterNames_.clear();
    FreeBuffers();
    Unload();
}

bool SimInTechDll::IsLoaded() const { return module_ != nullptr; }

void SimInTechDll::Unload()
{
    *entries_ = EntryPoints{};
    if (module_)
        module_->unload();
    module_.reset();
}

SimInTechDll::PortKind SimInTechDll::KindOf(const char* portName)
{
    const std::string name = portName ? portName : "";
    const std::string kind = name.substr(0, name.find(':'));
    if (kind == "out")
        return Out;
    if (kind == "input")
        return Input;
    if (kind == "property")
        return Property;
    return Unknown;
}

void SimInTechDll::CollectParameterNames(const SimInTechPort& port, std::vector<std::string>& names)
{
    const std::string name = port.name ? port.name : "";
    const std::size_t colon = name.find(':');
    const std::string base = colon == std::string::npos ? std::string() : name.substr(colon + 1);
    if (port.length == 1) {
        names.push_back(base);
        return;
    }
    for (std::int32_t i = 0; i < port.length; ++i)
        names.push_back(base + "{" + std::to_string(i + 1) + "}");
}

void SimInTechDll::FreeBuffers()
{
    portStorage_.clear();
    portBuffers_.clear();
    states_.clear();
    derivatives_.clear();
    algebraic_.clear();
    workAreas_.clear();
}

void SimInTechDll::AllocateBuffers()
{
    FreeBuffers();
    for (int w = 0; w < 3; ++w)
        workAreas_.emplace_back(workSizes_[w] > 0 ? (static_cast<std::size_t>(workSizes_[w]) + 7) / 8 : 0);
    for (std::int32_t p = 0; p < portCount_; ++p) {
        const SimInTechPort& port = ports_[p];
        // 8 bytes per element for doubles and bytes, 4 for the others; rounded up to whole words.
        const std::size_t width = port.type == 0 || port.type == 1 ? 8 : 4;
        portStorage_.emplace_back((static_cast<std::size_t>(std::max(port.length, 0)) * width + 7) / 8 + 1, 0);
        portBuffers_.push_back(portStorage_.back().data());
    }
    states_.assign(static_cast<std::size_t>(std::max(stateLength_, 0)), 0.0);
    derivatives_.assign(states_.size(), 0.0);
}

bool SimInTechDll::Load(const std::string& libraryName, int& code)
{
    FreeBuffers();
    code = 0;
    inputCount_ = outputCount_ = parameterCount_ = 0;
    parameterNames_.clear();
    if (!ExistingAbsoluteFile(libraryName))
        return false;
    Unload();
    module_ = LoadModule(libraryName);
    if (!module_) {
        code = kSimDllNoModule;
        return false;
    }
    using E = EntryPoints;
    E& e = *entries_;
    const std::pair<int, bool> steps[] = {
        {20, (e.info = Bind<E::Info>(*module_, "INFO_FUNC")) != nullptr},
        {21, (e.init = Bind<E::Init>(*module_, "INIT_FUNC")) != nullptr},
        {22, (e.run = Bind<E::Run>(*module_, "RUN_FUNC")) != nullptr},
        {23, (e.state = Bind<E::State>(*module_, "STATE_FUNC")) != nullptr},
    };
    for (const auto& [missing, ok] : steps)
        if (!ok) {
            Unload();
            code = missing;
            return false;
        }
    ports_ = nullptr;
    const int info = e.info(&portCount_, &stateLength_, &further_[0], &further_[1], &further_[2], &workSizes_[0],
                            &workSizes_[1], &workSizes_[2], &continuousStates_, &algebraicSize_, &ports_,
                            &furtherPointers_[0], &furtherPointers_[1], &furtherPointers_[2], &furtherPointers_[3],
                            context_, &furtherInts_[0], &furtherInts_[1], &contextValue_);
    auto refuse = [&](int reason) {
        inputCount_ = outputCount_ = parameterCount_ = 0;
        parameterNames_.clear();
        Unload();
        code = reason;
        return false;
    };
    if (info != 0)
        return refuse(kSimDllInfoStatus);
    if (algebraicSize_ > 0)
        return refuse(kSimDllAlgebraic);
    // Counts that no library can mean, or a table missing, are refused like an unknown type.
    if (portCount_ < 0 || stateLength_ < 0 || continuousStates_ < 0 || continuousStates_ > stateLength_ ||
        (portCount_ > 0 && !ports_))
        return refuse(kSimDllUnknownType);
    for (std::int32_t p = 0; p < portCount_; ++p) {
        const SimInTechPort& port = ports_[p];
        const PortKind kind = KindOf(port.name);
        if (kind == Unknown)
            return refuse(kSimDllUnknownType);
        if (port.extra1 != 0 || port.extra2 != 0)
            return refuse(kSimDllMultiDimensional);
        // An element type the conversions do not know would be read and written at the wrong width.
        if (port.type != 0 && port.type != 1 && port.type != 2 && port.type != 4)
            return refuse(kSimDllUnknownType);
        if (port.length < 0)
            return refuse(kSimDllUnknownType);
        if (kind == Out)
            outputCount_ += port.length;
        else if (kind == Input)
            inputCount_ += port.length;
        else {
            parameterCount_ += port.length;
            CollectParameterNames(port, parameterNames_);
        }
    }
    libraryPath = libraryName;
    AllocateBuffers();
    return true;
}

void SimInTechDll::ModelName(std::string& name) { name = IsLoaded() ? libraryPath : std::string(); }

bool SimInTechDll::ParameterName(unsigned index, std::string& name)
{
    if (index >= parameterNames_.size())
        return false;
    name = parameterNames_[index];
    return true;
}

void SimInTechDll::ParameterIndex(const std::string& name, int& index) const
{
    index = -1;
    for (std::size_t i = 0; i < parameterNames_.size(); ++i)
        if (parameterNames_[i] == name) {
            index = static_cast<int>(i);
            return;
        }
}

void SimInTechDll::WritePorts(PortKind kind, const DoubleArray& values)
{
    std::int64_t k = 0;
    for (std::int32_t p = 0; p < portCount_; ++p) {
        const SimInTechPort& port = ports_[p];
        if (KindOf(port.name) != kind)
            continue;
        auto* buffer = static_cast<std::uint8_t*>(portBuffers_[static_cast<std::size_t>(p)]);
        for (std::int32_t i = 0; i < port.length; ++i, ++k) {
            const double v = k < values.count() ? values[k] : 0.0;
            switch (port.type) {
            case 0: std::memcpy(buffer + 8 * i, &v, 8); break;
            case 4: {
                const float f = static_cast<float>(v);
                std::memcpy(buffer + 4 * i, &f, 4);
                break;
            }
            case 2: {
                // Truncated toward zero; values beyond the integer's range (and NaN) are held at its ends.
                const double clamped = std::isnan(v) ? 0.0 : std::clamp(std::trunc(v), -2147483648.0, 2147483647.0);
                const std::int32_t n = static_cast<std::int32_t>(clamped);
                std::memcpy(buffer + 4 * i, &n, 4);
                break;
            }
            case 1: buffer[i] = v != 0.0 ? 1 : 0; break;  // NaN is not 0
            }
        }
    }
}

void SimInTechDll::ReadPorts(PortKind kind, DoubleArray& values)
{
    std::int64_t k = 0;
    for (std::int32_t p = 0; p < portCount_; ++p) {
        const SimInTechPort& port = ports_[p];
        if (KindOf(port.name) != kind)
            continue;
        const auto* buffer = static_cast<const std::uint8_t*>(portBuffers_[static_cast<std::size_t>(p)]);
        for (std::int32_t i = 0; i < port.length && k < values.count(); ++i, ++k) {
            switch (port.type) {
            case 0: std::memcpy(&values[k], buffer + 8 * i, 8); break;
            case 4: {
                float f;
                std::memcpy(&f, buffer + 4 * i, 4);
                values[k] = f;
                break;
            }
            case 2: {
                std::int32_t n;
                std::memcpy(&n, buffer + 4 * i, 4);
                values[k] = n;
                break;
            }
            case 1: values[k] = static_cast<std::int8_t>(buffer[i]); break;
            }
        }
    }
}

void SimInTechDll::GetParameters(DoubleArray& parameters)
{
    if (!IsLoaded())
        return;
    parameters.assign(parameterCount_, 0.0);
    std::int64_t k = 0;
    for (std::int32_t p = 0; p < portCount_; ++p) {
        const SimInTechPort& port = ports_[p];
        if (KindOf(port.name) != Property || !port.storage)
            continue;
        const auto* storage = static_cast<const std::uint8_t*>(port.storage);
        for (std::int32_t i = 0; i < port.length; ++i, ++k) {
            switch (port.type) {
            case 0: std::memcpy(&parameters[k], storage + 8 * i, 8); break;
            case 4: {
                float f;
                std::memcpy(&f, storage + 4 * i, 4);
                parameters[k] = f;
                break;
            }
            case 2: {
                std::int32_t n;
                std::memcpy(&n, storage + 4 * i, 4);
                parameters[k] = n;
                break;
            }
            case 1: parameters[k] = storage[i]; break;
            }
        }
    }
}

void SimInTechDll::SetParameters(const DoubleArray& parameters)
{
    if (!IsLoaded())
        return;
    WritePorts(Property, parameters);
    std::fill(states_.begin(), states_.end(), 0.0);
    std::fill(derivatives_.begin(), derivatives_.end(), 0.0);
    algebraic_.assign(static_cast<std::size_t>(std::max(algebraicSize_, 0)), 0.0);
    entries_->init(step, 0.0, portBuffers_.data(), states_.data(), derivatives_.data(), algebraic_.data(), nullptr,
                   workAreas_[0].data(), workAreas_[1].data(), workAreas_[2].data(), context_, contextValue_);
}

void SimInTechDll::GetInitialState(DoubleArray& states)
{
    states.assign(0, 0.0);
    if (!states_.empty()) {
        states.assign(static_cast<std::int64_t>(states_.size()), 0.0);
        std::copy(states_.begin(), states_.end(), states.data());
    }
}

void SimInTechDll::Run(int mode, double t, const DoubleArray& states, const DoubleArray& inputs)
{
    for (std::int32_t i = 0; i < continuousStates_ && i < states.count(); ++i)
        states_[static_cast<std::size_t>(i)] = states[i];
    WritePorts(Input, inputs);
    entries_->run(mode, step, t, portBuffers_.data(), states_.data(), derivatives_.data(),
                  mode == 3 ? algebraic_.data() : nullptr, 0, workAreas_[0].data(), workAreas_[1].data(),
                  workAreas_[2].data(), context_, contextValue_);
}

bool SimInTechDll::Derivatives(double t, const DoubleArray& states, const DoubleArray& inputs, DoubleArray& derivatives)
{
    if (!IsLoaded())
        return false;
    Run(4, t, states, inputs);
    for (std::int32_t i = 0; i < continuousStates_ && i < derivatives.count(); ++i)
        derivatives[i] = derivatives_[static_cast<std::size_t>(i)];
    return true;
}

bool SimInTechDll::Outputs(double t, const DoubleArray& states, const DoubleArray& inputs, DoubleArray& outputs)
{
    if (!IsLoaded())
        return false;
    Run(3, t, states, inputs);
    ReadPorts(Out, outputs);
    return true;
}

void InstallGeneratedLibraryWrappers()
{
    SetSimInstanceFactory([](int method) -> std::unique_ptr<SimInstanceDLL> {
        if (method == methodcode::SIMULINK_DLL)
            return std::make_unique<SimulinkDll>();
        if (method == methodcode::SIMINTECH_DLL)
            return std::make_unique<SimInTechDll>();
        return nullptr;
    });
}
