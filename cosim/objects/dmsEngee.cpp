#include "cosim/objects/dmsEngee.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <boost/dll/shared_library.hpp>

#include "base/AppPaths.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "cosim/objects/CosimInterface.h"
#include "mechanics/events/dmsEventProgramm.h"
#include "mechanics/reforms/dmsReformProgramm.h"
#include "mechanics/sensors/UserLibraryLoader.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsPair.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

using namespace std::chrono_literals;
constexpr int kParameterCount = 5;

std::string StringOf(dmsPassport* p)
{
    auto* s = p ? dynamic_cast<dmsString*>(p->GetResolvedTarget()) : nullptr;
    return s ? s->Text() : std::string();
}

bool IsString(dmsPassport* p) { return p && dynamic_cast<dmsString*>(p->GetResolvedTarget()) != nullptr; }

std::vector<dmsPassport*> ListElements(dmsPassport* p)
{
    dmsPassport* target = p ? p->GetTarget() : nullptr;
    auto* list = dynamic_cast<dmsObjList*>(target ? target : p);
    std::vector<dmsPassport*> out;
    const int n = list ? list->ElementCount() : 0;
    for (int i = 1; i <= n; ++i)
        out.push_back(list->TargetElement(i));
    return out;
}

// A unit text with or without its square brackets.
bool ParseUnitText(const std::string& text, Unit& unit)
{
    std::string inner = text;
    const auto first = inner.find_first_not_of(" \t");
    const auto last = inner.find_last_not_of(" \t");
    inner = first == std::string::npos ? std::string() : inner.substr(first, last - first + 1);
    if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']')
        inner = inner.substr(1, inner.size() - 2);
    unit = Unit{};
    const auto b = inner.find_first_not_of(" \t");
    if (b == std::string::npos)
        return true;  // dimensionless
    return parseUnit(unit, inner);
}

bool SameDimension(const Unit& a, const Unit& b) { return a.exponents == b.exponents; }

// Whole seconds without a fraction, others as the shortest text.
std::string SecondsText(double seconds)
{
    if (seconds == std::floor(seconds) && seconds < 1e15)
        return std::to_string(static_cast<long long>(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// A file named by a text: as given when that is an existing absolute path, else resolved against the
// model's folder; empty when neither exists.
std::string ExistingPath(const dmsPassport& object, const std::string& text)
{
    std::error_code ec;
    const std::filesystem::path given = pathFromText(text);
    if (given.is_absolute() && std::filesystem::exists(given, ec))
        return text;
    const std::string resolved = object.ResolvePath(text);
    const std::filesystem::path path = pathFromText(resolved);
    return !resolved.empty() && path.is_absolute() && std::filesystem::exists(path, ec) ? resolved : std::string();
}

// An output of the model as a sensor of the object.
class EngeeOutputSensor : public dmsSensor {
public:
    EngeeOutputSensor(dmsEngee* owner, int index, const Unit& unit)
        : dmsSensor(dmsMethod::PROGRAMM), engeeObject(owner), outputIndex(index)
    {
        SetVariableUnit(unit);
    }
    void Compute() override
    {
        const bool valid =
            engeeObject->outputsValid && static_cast<std::size_t>(outputIndex) < engeeObject->outputValues.size();
        SetComputed(valid ? engeeObject->outputValues[static_cast<std::size_t>(outputIndex)] : 0.0, valid);
    }
    void Set(double value)
    {
        SetComputed(value, true);
        MarkCurrent();
    }
    Unit VariableUnit() const override { return unit_; }
    void SetVariableUnit(const Unit& unit) override { unit_ = unit; }

    dmsEngee* engeeObject;
    int outputIndex;

private:
    Unit unit_;
};

}  // namespace

struct dmsEngee::EntryPoints {
    void (*initialize)(int*) = nullptr;
    void (*getModelName)(char*, int*) = nullptr;
    void (*getNumU)(int*, int*) = nullptr;
    void (*getNumY)(int*, int*) = nullptr;
    void (*deltaT)(double, double*, int*) = nullptr;
    void (*getY)(double, const double*, const double*, double*, int*) = nullptr;
    void (*connect)(int*) = nullptr;
    void (*disconnect)(int, int*) = nullptr;
};

dmsEngee::dmsEngee()
    : dmsCosimulation(dmsMethod::ENGEE_COSIMULATION, kParameterCount), entries_(std::make_unique<EntryPoints>())
{
}

dmsEngee::~dmsEngee()
{
    // The library goes last, after any task that may still call it.
    FinishTask();
    FreeLibrary();
}

void dmsEngee::FinishTask()
{
    if (task_.valid())
        task_.wait();
    task_ = {};
}

void dmsEngee::FreeLibrary()
{
    FinishTask();
    *entries_ = EntryPoints{};
    if (library_)
        library_->unload();
    library_.reset();
}

bool dmsEngee::Verify()
{
    const std::string self = FullDottedName(this);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        for (dmsPassport* o : store->objectList.ToVector()) {
            auto* other = dynamic_cast<dmsEngee*>(o);
            if (other && other != this && other->verified_) {
                logError(48, 22);
                return false;
            }
        }
    const std::string libraryText = StringOf(SlotCount() > 0 ? GetParam(0) : nullptr);
    if (libraryText.empty()) {
        logErrorArg(48, 0, self);
        return false;
    }
    // Only the model's and the program's folders may hold the library.
    const std::string library = UserLibraryLoader::ResolveLibraryPath(*this, libraryText);
    std::error_code ec;
    if (library.empty() || !std::filesystem::is_regular_file(pathFromText(library), ec)) {
        logErrorArg(3, 2, libraryText);
        return false;
    }
    const std::string configText = StringOf(SlotCount() > 1 ? GetParam(1) : nullptr);
    if (configText.empty()) {
        logErrorArg(48, 14, self);
        return false;
    }
    const std::string config = ExistingPath(*this, configText);
    if (config.empty()) {
        logErrorArg(3, 2, configText);
        return false;
    }
    if (library != dllPath || config != configPath) {
        // Another library: the next fixation loads it.
        FreeLibrary();
        dllPath = library;
        configPath = config;
    }

    std::vector<std::pair<dmsSensor*, std::string>> inputs;
    std::vector<Unit> inputUnits;
    for (dmsPassport* e : ListElements(SlotCount() > 2 ? GetParam(2) : nullptr)) {
        auto* pair = dynamic_cast<dmsPair*>(e ? e->GetTarget() : nullptr);
        dmsPassport* first = pair ? pair->First() : nullptr;
        auto* sensor = first ? dynamic_cast<dmsSensor*>(first->GetTarget()) : nullptr;
        if (!sensor || !IsString(pair->Second())) {
            logErrorArg(48, 9, self);
            return false;
        }
        const std::string text = StringOf(pair->Second());
        Unit unit;
        if (!ParseUnitText(text, unit)) {
            logErrorArg(48, 12, self);
            return false;
        }
        if (!SameDimension(unit, sensor->VariableUnit())) {
            logErrorArg(48, 11, self);
            return false;
        }
        inputs.emplace_back(sensor, text);
        inputUnits.push_back(unit);
    }
    std::vector<std::pair<std::string, std::string>> outputs;
    std::vector<Unit> outputUnits;
    for (dmsPassport* e : ListElements(SlotCount() > 3 ? GetParam(3) : nullptr)) {
        auto* pair = dynamic_cast<dmsPair*>(e ? e->GetTarget() : nullptr);
        if (!pair || !IsString(pair->First()) || !IsString(pair->Second())) {
            logErrorArg(48, 10, self);
            return false;
        }
        const std::string name = StringOf(pair->First());
        for (const auto& seen : outputs)
            if (seen.first == name) {
                logErrorArg(48, 13, self);
                return false;
            }
        const std::string text = StringOf(pair->Second());
        Unit unit;
        if (!ParseUnitText(text, unit)) {
            logErrorArg(48, 12, self);
            return false;
        }
        outputs.emplace_back(name, text);
        outputUnits.push_back(unit);
    }

    dmsObjectStore* store = dmsObjectStore::Current();
    if (outputs != outputPairs || outputSensors.size() != outputs.size()) {
        if (store)
            for (dmsSensor* sensor : outputSensors)
                for (dmsPassport* user : store->dependencyGraph.DependentsOf(sensor))
                    if (user != this && user != sensor) {
                        logErrorArg(5, 58, self);
                        return false;
                    }
        for (dmsSensor* sensor : outputSensors)
            if (!(store ? store->DeleteObject(sensor) : (delete sensor, true))) {
                logErrorArg(5, 58, self);
                return false;
            }
        outputSensors.clear();
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            auto* sensor = new EngeeOutputSensor(this, static_cast<int>(i), outputUnits[i]);
            sensor->SetChannel(1);
            sensor->MarkInternal();
            AddChild(sensor, false, false);
            dmsNameTable::Register(EnsureNameTable(), outputs[i].first, sensor, false);
            if (store) {
                store->objectList.Append(sensor);
                store->dependencyGraph.SetDependencies(sensor, {this});
            }
            outputSensors.push_back(sensor);
        }
        outputPairs = outputs;
    }
    outputUnits_ = outputUnits;
    inputPairs = inputs;
    inputUnits_ = inputUnits;

    if (!exchangeReform) {
        exchangeReform = new dmsReformProgramm(this);
        exchangeReform->SetAction([this] { return exchange_call_function(); });
    }
    if (!exchangeEvent) {
        exchangeEvent = new dmsEventProgramm(this);
        exchangeEvent->Reforms().push_back(exchangeReform);
        dmsPassport* root = store ? store->Root() : nullptr;
        dmsPassport* time = root ? root->FindChild("time") : nullptr;
        exchangeEvent->SetSensor(time ? dynamic_cast<dmsBaseVariable*>(time->GetTarget()) : nullptr);
    }
    ApplyWorkFlag();
    verified_ = true;
    return true;
}

bool dmsEngee::LoadModelLibrary()
{
    FreeLibrary();
    const std::string self = FullDottedName(this);
    std::error_code ec;
    if (dllPath.empty() || !std::filesystem::is_regular_file(pathFromText(dllPath), ec)) {
        logErrorArg(3, 2, dllPath);
        return false;
    }
    // By its absolute path: the current folder stays as it is and nothing is searched for.
    auto module = std::make_unique<boost::dll::shared_library>();
    try {
        module->load(boost::dll::fs::path(pathFromText(dllPath).string()), boost::dll::load_mode::default_mode);
    } catch (const std::exception&) {
        logErrorArgs2(48, 6, dllPath, self);
        return false;
    }
    library_ = std::move(module);
    EntryPoints& e = *entries_;
    auto bind = [&](auto& slot, const char* name) {
        using F = std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>;
        try {
            slot = library_->has(name) ? &library_->get<F>(name) : nullptr;
        } catch (const std::exception&) {
            slot = nullptr;
        }
        if (!slot)
            logErrorArgs3Text(48, 4, dllPath, self, name);
        return slot != nullptr;
    };
    return bind(e.initialize, "SML_Initialize") && bind(e.getModelName, "SML_GetModelName") &&
           bind(e.getNumU, "SML_GetNumU") && bind(e.getNumY, "SML_GetNumY") && bind(e.deltaT, "SML_DeltaT") &&
           bind(e.connect, "SML_Connect") && bind(e.disconnect, "SML_Disconnect") && bind(e.getY, "SML_GetY");
}

bool dmsEngee::QueryModel()
{
    const EntryPoints& e = *entries_;
    int status = 0;
    int inputs = -1, outputs = -1;
    double interval = -1.0;
    bool ok = library_ && e.initialize && e.getNumU && e.getNumY && e.deltaT;
    if (ok) {
        e.initialize(&status);
        ok = status == 0;
    }
    if (ok) {
        e.getNumU(&inputs, &status);
        ok = status == 0;
    }
    if (ok) {
        e.getNumY(&outputs, &status);
        ok = status == 0;
    }
    if (ok) {
        e.deltaT(0.0, &interval, &status);
        ok = status == 0;
    }
    // A negative count or an interval that does not advance cannot drive the exchange.
    if (!ok || inputs < 0 || outputs < 0 || !(interval > 0.0)) {
        logErrorArgs2(48, 5, dllPath, FullDottedName(this));
        return false;
    }
    inputCount = inputs;
    outputCount = outputs;
    exchangeInterval = interval;
    return true;
}

bool dmsEngee::Fixation()
{
    const std::string self = FullDottedName(this);
    if (!library_ && !LoadModelLibrary())
        return false;
    if (!QueryModel())
        return false;
    if (static_cast<std::int64_t>(inputPairs.size()) != inputCount) {
        logErrorArg(48, 7, self);
        return false;
    }
    if (static_cast<std::int64_t>(outputPairs.size()) != outputCount) {
        logErrorArg(48, 8, self);
        return false;
    }
    inputValues.assign(static_cast<std::size_t>(inputCount), 0.0);
    outputValues.assign(static_cast<std::size_t>(outputCount), 0.0);
    outputsValid = false;
    if (exchangeEvent) {
        exchangeEvent->SetStartThreshold(0.0);
        exchangeEvent->SetStep(exchangeInterval);
        exchangeEvent->SetActive(false);
    }
    return Connect();
}

bool dmsEngee::Connect()
{
    try {
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        std::unique_ptr<CosimWaitBox> box = MakeCosimWaitBox(
            "Ожидание соединения от Engee", "Ожидание соединения от Engee. Необходимо запустить расчет в Engee.");
        const auto connect = entries_->connect;
        if (!connect)
            return false;
        // Without a box nobody can cancel: the tries are bounded instead (a limit of 0 or less is none).
        const double setLimit = calcSettings().EngeeCosim_connectLimit;
        const bool bounded = !box && setLimit > 0;
        const double waitSeconds = bounded ? setLimit : 1e9;  // 1e9: without a bound
        std::string said = "I: Ожидание подключения модели Engee через библиотеку \"" + toUtf8(dllPath) + "\"";
        said += box       ? "; до отмены ожидания"
                : bounded ? "; не дольше " + SecondsText(waitSeconds) + " с"
                          : "; без ограничения времени";
        logUtf8Message(said);
        // Without a box the log is all there is to read while the run waits.
        if (!box)
            flushMessages();
        const auto deadline =
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(waitSeconds));
        auto result = std::async(std::launch::async, [cancel, connect, deadline]() {
            while (!cancel->load()) {
                const auto began = std::chrono::steady_clock::now();
                int status = 1;
                connect(&status);
                if (status == 0)
                    return 0;
                if (std::chrono::steady_clock::now() > deadline)
                    return -1;
                std::this_thread::sleep_until(began + 100ms);
            }
            return -1;
        });
        for (;;) {
            if (box) {
                box->ProcessEvents();
                if (box->Cancelled()) {
                    cancel->store(true);
                    result.wait();
                    logError(48, 20);
                    return false;
                }
            }
            if (result.wait_for(1ms) == std::future_status::ready)
                break;
        }
        if (result.get() != 0) {
            logError(48, 15);
            return false;
        }
        logError(48, 18);
        if (exchangeEvent)
            exchangeEvent->SetActive(true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void dmsEngee::Disconnect(int mode)
{
    if (exchangeEvent)
        exchangeEvent->SetActive(false);
    FinishTask();
    if (!library_ || !entries_->disconnect)
        return;
    int status = 0;
    entries_->disconnect(mode, &status);
    if (status != 0)
        logError(48, 21);
    else
        logError(48, 20);
}

bool dmsEngee::exchange_call_function()
{
    const std::size_t n = std::min(inputPairs.size(), inputValues.size());
    for (std::size_t i = 0; i < n; ++i) {
        double value = 0.0;
        if (!inputPairs[i].first->CurrentValue(value))
            return false;
        inputValues[i] = value / inputUnits_[i].factor;
    }
    const auto getY = entries_->getY;
    if (!library_ || !getY)
        return false;
    // The task works on its own copy of the inputs and its own outputs.
    task_ = std::async(std::launch::async,
                       [getY, inputs = inputValues, count = outputValues.size(),
                        t = currentModelTime]() -> std::variant<std::vector<double>, int> {
                           try {
                               std::vector<double> y(count, 0.0);
                               int status = 0;
                               getY(t, inputs.data(), nullptr, y.data(), &status);
                               if (status != 0)
                                   return status == 2 ? 16 : 17;
                               // An output that is not finite (NaN or infinite) would reach every user of its
                               // sensor and the run would go on with nothing but NaN: the exchange failed.
                               for (const double v : y)
                                   if (!std::isfinite(v))
                                       return 17;
                               return y;
                           } catch (...) {
                               return 17;
                           }
                       });
    RunServices& services = CurrentRunServices();
    while (task_.wait_for(1ms) != std::future_status::ready) {
        services.PumpMessages();
        if (services.SeriesStopRequested(true)) {
            outputsValid = false;
            // The task finishes with the library still loaded; its result is dropped.
            FinishTask();
            return false;
        }
    }
    auto result = task_.get();
    task_ = {};
    if (const int* code = std::get_if<int>(&result)) {
        outputsValid = false;
        // The coupled model cannot go on: the whole calculation ends, not only this step.
        services.RequestStopAll();
        logError(48, *code);
        return false;
    }
    outputValues = std::get<std::vector<double>>(result);
    outputsValid = true;
    const std::size_t m = std::min({outputPairs.size(), outputValues.size(), outputSensors.size()});
    for (std::size_t i = 0; i < m; ++i) {
        outputValues[i] *= outputUnits_[i].factor;
        static_cast<EngeeOutputSensor*>(outputSensors[i])->Set(outputValues[i]);
    }
    return true;
}

bool dmsEngee::Edit()
{
    OpenCosimDialog(*this);
    return true;
}
