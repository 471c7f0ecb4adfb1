#include "cosim/objects/dmsFlowVision.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "cosim/objects/CosimInterface.h"
#include "mechanics/conditions/ReformConditions.h"
#include "mechanics/events/dmsEventProgramm.h"
#include "mechanics/forces/OuterRigidForces.h"
#include "mechanics/reforms/dmsReformProgramm.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

using namespace Mekvora::Cosim::FlowVision;
using namespace std::chrono_literals;

constexpr int kParameterCount = 5;
constexpr int kOneBody = 1727;   // forceOutRigid
constexpr int kBodyList = 1728;  // forcesOutRigid

// The text with "{}" replaced by the inserted text, logged through the UTF-8 entry.
// Whole seconds without a fraction, others as the shortest text.
std::string FormatSeconds(double seconds)
{
    if (seconds == std::floor(seconds) && seconds < 1e15)
        return std::to_string(static_cast<long long>(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

void LogWith(const char* utf8, const std::string& inserted)
{
    std::string text = utf8;
    const std::size_t at = text.find("{}");
    if (at != std::string::npos)
        text.replace(at, 2, inserted);
    logUtf8Message(text);
}

std::string StringOf(dmsPassport* p)
{
    auto* s = p ? dynamic_cast<dmsString*>(p->GetResolvedTarget()) : nullptr;
    return s ? s->Text() : std::string();
}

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

Unit Seconds()
{
    Unit unit;
    unit.exponents[kTime] = 1;
    return unit;
}

int BodiesOf(const dmsForceElement* element)
{
    if (element->MethodCode() == kOneBody)
        return 1;
    if (element->MethodCode() == kBodyList)
        return element->BodyCount();
    return -1;
}

}  // namespace

dmsFlowVision::dmsFlowVision() : dmsCosimulation(dmsMethod::FLOW_VISION, kParameterCount) {}

// The driver goes before the region records' owner is gone: it closes its connection, then its worker.
dmsFlowVision::~dmsFlowVision() { regions.clear(); }

bool dmsFlowVision::Verify()
{
    const std::string self = FullDottedName(this);
    solverCommand = StringOf(SlotCount() > 0 ? GetParam(0) : nullptr);
    if (solverCommand.empty()) {
        logErrorArg(48, 3, self);
        addMessageArg("FlowVision");
    }
    const std::vector<dmsPassport*> elements = ListElements(SlotCount() > 2 ? GetParam(2) : nullptr);
    if (elements.empty()) {
        logErrorArg(48, 1, self);
        return false;
    }
    std::vector<dmsForceElement*> chosen;
    for (dmsPassport* e : elements) {
        auto* element = dynamic_cast<dmsForceElement*>(e);
        if (!element || (element->MethodCode() != kOneBody && element->MethodCode() != kBodyList)) {
            logErrorArgs2(48, 2, self, FullDottedName(e));
            return false;
        }
        chosen.push_back(element);
    }
    forceElements = chosen;
    dmsPassport* node = SlotCount() > 1 ? GetParam(1) : nullptr;
    CoordinateFrame frame;
    if (!node || !Nodes().GlobalFrame || !Nodes().GlobalFrame(node->GetTarget(), frame)) {
        // A check without its exchange frame cannot go on.
        logErrorArg(48, 19, self);
        return false;
    }
    exchangeFrame = frame;
    dmsPassport* scalar = SlotCount() > 3 ? GetParam(3) : nullptr;
    auto* step = scalar ? dynamic_cast<dmsBaseVariable*>(scalar->GetTarget()) : nullptr;
    double value = 0.0;
    if (!step || !step->CurrentValue(value)) {
        logErrorArg(48, 19, self);
        return false;
    }
    if (!step->MatchUnit(Seconds())) {
        std::string unitText;
        formatUnit(Seconds(), unitText);
        logErrorArgs2(26, 132, FullDottedName(scalar), self);
        addMessageArg(unitText);
        return false;
    }
    if (!(value - 1e-8 > 0)) {
        logErrorArgs2(26, 133, FullDottedName(scalar), self);
        return false;
    }
    stepLength = value;

    if (!waitReform) {
        waitReform = new dmsReformProgramm(this);
        waitReform->SetAction([this] { return WaitForConnection(); });
    }
    if (!beforeCondition) {
        beforeCondition = new dmsConditionBeforeProgramm(this);
        beforeCondition->SetReform(waitReform);
    }
    if (!exchangeReform) {
        exchangeReform = new dmsReformProgramm(this);
        exchangeReform->SetAction([this] { return ExchangeStep(); });
    }
    if (!exchangeEvent) {
        exchangeEvent = new dmsEventProgramm(this);
        exchangeEvent->Reforms().push_back(exchangeReform);
        dmsPassport* root = dmsObjectStore::Current() ? dmsObjectStore::Current()->Root() : nullptr;
        dmsPassport* time = root ? root->FindChild("time") : nullptr;
        exchangeEvent->SetSensor(time ? dynamic_cast<dmsBaseVariable*>(time->GetTarget()) : nullptr);
    }
    ApplyWorkFlag();
    return true;
}

bool dmsFlowVision::Fixation()
{
    if (exchangeEvent) {
        exchangeEvent->SetStartThreshold(0.0);
        exchangeEvent->SetStep(stepLength);
    }
    return true;
}

void dmsFlowVision::ReleaseFixation()
{
    regions.clear();
    driver.Terminate();
}

bool dmsFlowVision::SetActive(bool active)
{
    isActive = active;
    if (exchangeEvent)
        exchangeEvent->SetActive(active);
    return true;
}

std::size_t dmsFlowVision::RegionCount() const
{
    std::size_t n = 0;
    for (const dmsForceElement* e : forceElements)
        n += static_cast<std::size_t>(std::max(BodiesOf(e), 0));
    return n;
}

std::vector<std::string> dmsFlowVision::RegionNames() const
{
    std::vector<std::string> names;
    for (const dmsForceElement* e : forceElements)
        for (int k = 0; k < BodiesOf(e); ++k)
            names.push_back(AttachedBodyNameOf(*e, k));
    return names;
}

bool dmsFlowVision::WaitForConnection()
{
    try {
        Driver::StartSettings settings;
        // The command is a text of the model (8-bit); the system takes its program name and argument in UTF-8.
        settings.command = toUtf8(solverCommand);
        settings.port = static_cast<std::uint16_t>(calcSettings().FlowVisionCosim_port & 0xFFFF);
        if (!listenAddress.empty())
            settings.address = listenAddress;
        // A limit of 0 or less is none.
        const auto limit = [](double seconds) { return seconds > 0 ? std::optional<double>(seconds) : std::nullopt; };
        settings.answerLimit = limit(calcSettings().FlowVisionCosim_answerLimit).value_or(1e300);
        for (const dmsForceElement* e : forceElements)
            if (BodiesOf(e) < 0)
                return false;
        settings.regionNames = RegionNames();
        const std::string text = solverCommand.empty()
                                     ? "Ожидание соединения от FlowVision.\nТак как не указана команда запуска,\n"
                                       "запускать FlowVision необходимо вручную."
                                     : "Ожидание соединения от FlowVision.";
        std::unique_ptr<CosimWaitBox> box = MakeCosimWaitBox("Ожидание соединения от FlowVision", text);
        // Without a box nobody can cancel: the wait is bounded instead.
        if (!box)
            settings.acceptLimit = limit(calcSettings().FlowVisionCosim_acceptLimit);
        auto started = driver.Start(settings);
        // What the run waits for, and where, is said as soon as the listener is open.
        bool said = false;
        for (;;) {
            if (!said && (driver.ListeningPort() != 0 || started.wait_for(0ms) == std::future_status::ready)) {
                said = true;
                if (const std::uint16_t port = driver.ListeningPort()) {
                    std::string text = "I: Ожидание подключения решателя FlowVision к " +
                                       settings.address.value_or("127.0.0.1") + ":" + std::to_string(port);
                    text += solverCommand.empty() ? "; решатель запускается вручную"
                                                  : "; решатель запущен командой \"" + toUtf8(solverCommand) + "\"";
                    text += settings.acceptLimit ? "; не дольше " + FormatSeconds(*settings.acceptLimit) + " с"
                                                 : "; без ограничения времени";
                    logUtf8Message(text);
                    // Without a box the log is all there is to read while the run waits.
                    if (!box)
                        flushMessages();
                }
            }
            if (box) {
                box->ProcessEvents();
                if (box->Cancelled()) {
                    driver.Terminate();
                    throw std::runtime_error("Пользователь отменил ожидание соединения.");
                }
            }
            if (started.wait_for(1ms) == std::future_status::ready)
                break;
        }
        const Driver::StartOutcome outcome = started.get();
        if (outcome) {
            LogWith("E: Ошибка обмена при инициализации косимуляции с FlowVision: {}", *outcome);
            driver.SendError();
            return false;
        }
        regions.assign(settings.regionNames.size(), Driver::Loads{});
        return true;
    } catch (const std::exception& e) {
        LogWith("E: Ошибка инициализации косимуляции с FlowVision: {}", e.what());
        return false;
    }
}

bool dmsFlowVision::ExchangeStep()
{
    try {
        const Matrix3& R = exchangeFrame.axes;
        regions.resize(RegionCount());
        std::size_t r = 0;
        for (const dmsForceElement* e : forceElements) {
            const int n = BodiesOf(e);
            if (n < 0) {
                driver.SendError();
                return false;
            }
            for (int k = 0; k < n; ++k, ++r) {
                Driver::Kinematics k0;
                k0.position = AttachedBodyPointOf(*e, k, exchangeFrame);
                // A·Rᵀ with A the body's axes at the element.
                k0.orientation = AttachedBodyOrientationOf(*e, k, R);
                regions[r] = k0;
            }
        }
        auto future = driver.Exchange(regions, stepLength, currentModelTime);
        RunServices& services = CurrentRunServices();
        while (future.wait_for(1ms) != std::future_status::ready) {
            services.PumpMessages();
            if (services.SeriesStopRequested(true)) {
                driver.Terminate();
                // The task ends at once on the cut connection; the records are not touched after it.
                future.wait();
                return false;
            }
        }
        const Driver::ExchangeOutcome outcome = future.get();
        if (const auto* text = std::get_if<std::string>(&outcome)) {
            LogWith("E: Ошибка обмена при косимуляции с FlowVision: {}", *text);
            driver.SendError();
            return false;
        }
        switch (std::get<Driver::ExchangeResult>(outcome)) {
        case Driver::ExchangeResult::Terminate:
            driver.Terminate();
            logUtf8Message("Косимуляция завершена на стороне FlowVision!");
            return false;
        case Driver::ExchangeResult::Continue: return true;
        case Driver::ExchangeResult::Values: break;
        }
        r = 0;
        for (dmsForceElement* e : forceElements) {
            auto wrenchOf = [&](std::size_t i) {
                const auto& loads = std::get<Driver::Loads>(regions[i]);
                Wrench w;
                w.force = loads.force;
                w.moment = loads.moment;
                return w;
            };
            if (auto* one = dynamic_cast<dmsForceOutRigid*>(e)) {
                one->SetWrench(wrenchOf(r++), R);
            } else if (auto* many = dynamic_cast<dmsForcesOutRigid*>(e)) {
                std::vector<Wrench> wrenches;
                for (int k = 0; k < many->BodyCount(); ++k)
                    wrenches.push_back(wrenchOf(r++));
                many->SetWrenches(wrenches, R);
            } else {
                driver.SendError();
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        LogWith("E: Ошибка косимуляции с FlowVision: {}", e.what());
        return false;
    }
}

bool dmsFlowVision::Edit()
{
    OpenCosimDialog(*this);
    return true;
}
