/*
 * Samples the acceleration of a node on a body during a run, evaluates the three histories as
 * vibration exposure and serves both through the outputs of a sensor array. Fixation stores the
 * node's place on the body, StartRecording clears the histories, and from then on the first output
 * computed at a new model time adds a sample. Evaluate ends the recording and fills the results
 * that the outputs from index 3 on read. The flags recording_ and evaluated_ decide which outputs
 * have a value, so the outputs are invalidated when these phases change.
 */
#include "analysis/frequency/VibrationExposureSensors.h"

#include <cmath>
#include <memory>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "solver/atoms/Part.h"

namespace {

// This is the row count of ExposureTable and the size of kResultOfOutput; a new output has to be
// added to all three.
constexpr int kManOutputs = 19;
// The smaller sensor shows the first rows of the same table, so the accelerations and their RMS
// values must stay in front.
constexpr int kCarOutputs = 6;
constexpr int kFftPointsPerWave = 8;

const std::vector<OutputDescriptor>& ExposureTable()
{
    // Built once, on first use. The row number is the output index that ComputeOutput receives, so
    // the order is fixed by it and by kResultOfOutput.
    static const std::vector<OutputDescriptor> table = [] {
        const Unit a = UnitFromExponents(0, 1, -2);
        const Unit one;
        return std::vector<OutputDescriptor>{
            {a, 4, "Ax", "Проекция X вектора ускорения центра узла"},
            {a, 4, "Ay", "Проекция Y вектора ускорения центра узла"},
            {a, 4, "Az", "Проекция Z вектора ускорения центра узла"},
            {a, 4, "Ax_rms", "Среднее квадратическое значение (СКЗ) продольных виброускорений"},
            {a, 4, "Ay_rms", "Среднее квадратическое значение (СКЗ) поперечных виброускорений"},
            {a, 4, "Az_rms", "Среднее квадратическое значение (СКЗ) вертикальных виброускорений"},
            {a, 4, "Ux", "Корректированное по частоте СКЗ продольных виброускорений"},
            {a, 4, "Uy", "Корректированное по частоте СКЗ поперечных виброускорений"},
            {a, 4, "Uz", "Корректированное по частоте СКЗ вертикальных виброускорений"},
            {a, 4, "U", "Обобщенный параметр вибрационного воздействия"},
            {one, 4, "rAx_safety", "Относительный уровень безопасности продольных виброускорений"},
            {one, 4, "rAy_safety", "Относительный уровень безопасности поперечных виброускорений"},
            {one, 4, "rAz_safety", "Относительный уровень безопасности вертикальных виброускорений"},
            {one, 4, "rAx_tiredness", "Относительный уровень усталости родольных виброускорений"},
            {one, 4, "rAy_tiredness", "Относительный уровень усталости поперечных виброускорений"},
            {one, 4, "rAz_tiredness", "Относительный уровень усталости вертикальных виброускорений"},
            {one, 4, "rAx_comfort", "Относительный уровень комфорта продольных виброускорений"},
            {one, 4, "rAy_comfort", "Относительный уровень комфорта поперечных виброускорений"},
            {one, 4, "rAz_comfort", "Относительный уровень комфорта вертикальных виброускорений"},
        };
    }();
    return table;
}

std::vector<OutputDescriptor> FirstOutputs(int count)
{
    const auto& all = ExposureTable();
    // The count must not exceed the table's size, as the end iterator is not checked.
    return {all.begin(), all.begin() + count};
}

// Where output k (from 3 on) finds its value among the evaluated results.
constexpr int kResultOfOutput[kManOutputs] = {-1, -1, -1, 4, 5, 6, 0, 1, 2, 3, 10, 11, 12, 7, 8, 9, 13, 14, 15};

}  // namespace

VibrationExposureData VibrationNorms()
{
    VibrationExposureData r;
    // Entry i of each limit and weight array belongs to bandCentres[i]. Index 7, for example, is 4
    // Hz, with a vertical limit of 0.315 and a vertical weight of 1.0.
    r.limitZ = {0.71, 0.63, 0.56, 0.5, 0.45, 0.4,  0.355, 0.315, 0.315, 0.315, 0.315,
                0.4,  0.5,  0.63, 0.8, 1.0,  1.25, 1.6,   2.0,   2.5,   3.15};
    r.limitXY = {0.224, 0.224, 0.224, 0.224, 0.224, 0.28, 0.365, 0.45, 0.56, 0.71, 0.9,
                 1.12,  1.4,   1.8,   2.24,  2.8,   3.55, 4.5,   5.6,  7.1,  9.0};
    r.weightXY = {1.0, 1.0,  1.0,   1.0, 1.0,  0.8,   0.63, 0.5,  0.4,    0.315, 0.25,
                  0.2, 0.16, 0.125, 0.1, 0.08, 0.063, 0.05, 0.04, 0.0315, 0.025};
    r.weightZ = {0.45, 0.5,  0.56, 0.63, 0.71,  0.8,  0.9, 1.0,  1.0,   1.0, 1.0,
                 0.8,  0.63, 0.5,  0.4,  0.315, 0.25, 0.2, 0.16, 0.125, 0.1};
    r.durationFactors = {1.0, 0.75, 0.625, 0.425, 0.25, 0.184, 0.112, 0.068, 0.05};
    // These rounded centres serve as the abscissas of the limit curves; the band edges are
    // computed from bandRatio instead.
    r.bandCentres = {0.8, 1, 1.25, 1.6, 2, 2.5, 3.15, 4, 5, 6.3, 8, 10, 12.5, 16, 20, 25, 31.5, 40, 50, 63, 80};
    return r;
}

dmsVibrationActionSen::dmsVibrationActionSen(int methodCode, int outputCount, double frequencyLimit)
    : dmsSensorArray(methodCode, 2, FirstOutputs(outputCount)), norms_(VibrationNorms()),
      frequencyLimit_(frequencyLimit)
{
}

dmsVibrationActionSen::~dmsVibrationActionSen() = default;

bool dmsVibrationActionSen::TakeParameters(bool report)
{
    dmsPassport* bodySlot = GetParam(0);
    dmsPassport* nodeSlot = GetParam(1);
    // The cast gives null for a target of another type, so a wrong object is treated like a
    // missing one.
    body_ = bodySlot ? dynamic_cast<Part*>(bodySlot->GetResolvedTarget()) : nullptr;
    node_ = nodeSlot ? dynamic_cast<dmsNode*>(nodeSlot->GetResolvedTarget()) : nullptr;
    if (body_ && node_)
        return true;
    if (report)
        logErrorArg(5, 1, FullDottedName(this));
    return false;
}

bool dmsVibrationActionSen::Verify() { return TakeParameters(true); }

bool dmsVibrationActionSen::Update()
{
    const bool ok = dmsSensorArray::Update();
    const auto& sensors = OutputSensors();
    // Samples are taken inside ComputeOutput, so a step at which no output is computed would leave
    // a gap in the histories. Refreshing the three accelerations at each step prevents that.
    for (std::size_t i = 0; i < sensors.size() && i < 3; ++i)
        if (sensors[i])
            sensors[i]->SetRefreshEachStep(true);
    return ok;
}

bool dmsVibrationActionSen::Fixation()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    // Without a current store the ground stays null and is reported below.
    ground_ = store ? dynamic_cast<Part*>(store->modelLists.GetGround()) : nullptr;
    if (!TakeParameters(true))
        return false;
    if (!ground_) {
        logErrorArg(5, 1, FullDottedName(this));
        return false;
    }
    // The node's place on the body, from both frames as they stand now.
    const CoordinateFrame& body = body_->globalFrame();
    const CoordinateFrame& node = node_->m_LSK_in_SKP;
    // The transpose serves as the inverse of the body's rotation. With the body turned 90 degrees
    // about z, a global offset of (0, 1, 0) becomes (1, 0, 0) in body coordinates.
    const Matrix3 bodyT = body.axes.transposed();
    nodeInBody_ = bodyT * (node.origin - body.origin);
    axesInBody_ = bodyT * node.axes;
    // Only the flags are reset here; the histories themselves are deleted by DropRecording.
    recording_ = false;
    evaluated_ = false;
    return true;
}

void dmsVibrationActionSen::ReleaseFixation() { DropRecording(); }

void dmsVibrationActionSen::StartRecording()
{
    DropRecording();
    recording_ = true;
    // A negative time differs from any real start, so a run that begins at time 0 still gets its
    // first sample.
    lastSampleTime_ = -1.0;
}

void dmsVibrationActionSen::DropRecording()
{
    // recording_ is left as it is; if it is still set, RecordSample creates new tables at the next
    // sample.
    for (auto& h : histories_)
        h.reset();
    evaluated_ = false;
    InvalidateOutputs();
}

void dmsVibrationActionSen::InvalidateOutputs()
{
    // Which outputs have a value changes here, not with the model's state: the next read computes.
    for (dmsArrayOutputSensor* sensor : OutputSensors())
        if (sensor)
            sensor->Invalidate();
}

void dmsVibrationActionSen::RecordSample()
{
    if (!body_ || !ground_)
        return;
    // The three tables are created and deleted together, so testing the first is enough.
    if (!histories_[0])
        for (auto& h : histories_)
            h = std::make_unique<SpectrumTable>(2);
    const CoordinateFrame& b = body_->globalFrame();
    const Vector3 arm = b.axes * nodeInBody_;
    const Vector3 r = b.origin + arm;
    const Vector3& w = body_->angularVelocity();
    const Vector3 v = body_->velocity() + cross(w, arm);
    // Rigid-body acceleration of the point: the body's own, the tangential and the centripetal
    // part. At 2 rad/s about z with an arm of 0.5 along x, the last term is -2 along x.
    const Vector3 a = body_->acceleration() + cross(body_->angularAcceleration(), arm) + cross(w, cross(w, arm));
    // Relative to the ground's frame, in global axes.
    const Vector3& wg = ground_->angularVelocity();
    const Vector3 d = r - ground_->globalFrame().origin;
    // The centripetal term of the ground has a plus sign because v - ground velocity still
    // contains wg x d. Taking that out of the Coriolis term adds the term twice, and subtracting
    // it once leaves one. With a ground at rest, rel is simply a.
    const Vector3 rel = a - ground_->acceleration() - cross(ground_->angularAcceleration(), d) +
                        cross(wg, cross(wg, d)) - 2.0 * cross(wg, v - ground_->velocity());
    // The node's present axes in global coordinates; multiplying by the transpose gives the
    // components along them.
    const Matrix3 q = b.axes * axesInBody_;
    current_ = q.transposed() * rel;
    const double t = currentModelTime;
    histories_[0]->AddRow({t, current_.x});
    histories_[1]->AddRow({t, current_.y});
    histories_[2]->AddRow({t, current_.z});
    // A new sample makes an earlier evaluation out of date.
    evaluated_ = false;
}

bool dmsVibrationActionSen::Evaluate()
{
    // Recording ends even if the evaluation fails below, and outputs 0 to 2 lose their value with
    // it, hence the invalidation before any return.
    recording_ = false;
    InvalidateOutputs();
    if (evaluated_)
        return true;
    if (!histories_[0])
        return false;
    // With a limit of 20 and a span of 10 s, 8 points per wave need 1600 samples, so n is 2048.
    const int n = ChooseFftLength(kFftPointsPerWave, frequencyLimit_, histories_[0].get(), histories_[1].get(),
                                  histories_[2].get());
    // ChooseFftLength has already logged the reason. evaluated_ stays false, so old numbers in
    // results_ are not shown.
    if (n == 0)
        return false;
    WholeBodyVibrationResult r;
    EvaluateWholeBodyVibration(norms_, n, histories_[0].get(), histories_[1].get(), histories_[2].get(), r);
    // kResultOfOutput indexes this order, so the two must change together.
    results_ = {r.weightedX,      r.weightedY,     r.weightedZ,     r.total,         r.rmsX,           r.rmsY,
                r.rmsZ,           r.fatigueRatioX, r.fatigueRatioY, r.fatigueRatioZ, r.exposureRatioX, r.exposureRatioY,
                r.exposureRatioZ, r.comfortRatioX, r.comfortRatioY, r.comfortRatioZ};
    evaluated_ = true;
    // The outputs from 3 on have only now gained a value, so what was read since the first
    // invalidation must be computed again.
    InvalidateOutputs();
    return true;
}

bool dmsVibrationActionSen::ComputeOutput(int index)
{
    const double t = currentModelTime;
    // Outputs read at the same model time share one sample: the first read records it and the
    // others take current_. Without the time check each read would add a row with the same time.
    if (recording_ && std::fabs(t - lastSampleTime_) > zeroTolerance()) {
        RecordSample();
        lastSampleTime_ = t;
    }
    const bool valid = index < 3 ? recording_ : evaluated_;
    double value = 0;
    if (valid) {
        if (index < 3)
            value = index == 0 ? current_.x : index == 1 ? current_.y : current_.z;
        else if (index < kManOutputs)
            value = results_[static_cast<std::size_t>(kResultOfOutput[index])];
    }
    SetOutput(index, valid ? value : 0.0);
    return valid;
}

dmsVibrationActionMan::dmsVibrationActionMan() : dmsVibrationActionSen(kMethodCode, kManOutputs, 90.0) {}

// The lower limit only shortens the transform; the band evaluation still covers all 21 bands.
dmsVibrationActionCar::dmsVibrationActionCar() : dmsVibrationActionSen(kMethodCode, kCarOutputs, 20.0) {}

// ---- descriptors and maker ----

namespace {

std::unique_ptr<dmsClassInfo> ExposureClass(const char* keyword, int method, const char* bodyText)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = dmsType::SENSOR_ARRAY;
    c->methodCode = method;
    c->declaredParamCount = 2;
    // The parameter order is the one TakeParameters reads: the body in slot 0, the node in slot 1.
    c->paramKinds[0] = dmsType::BODY;
    c->paramDescriptions[0] = bodyText;
    c->paramKinds[1] = dmsType::BASE_NODE;
    c->paramDescriptions[1] = "Узел, который является базой для определения характеристик вибронагруженности";
    c->inClassMenu = true;
    return c;
}

void AddExposureClasses(dmsClassInfoList& list)
{
    list.push_back(ExposureClass("vibration", dmsVibrationActionMan::kMethodCode, "Звено-человек"));
    list.push_back(ExposureClass("vibration2", dmsVibrationActionCar::kMethodCode, "Звено- автомобиль"));
}

dmsPassport* MakeExposureSensor(int /*type*/, int method)
{
    // The caller receives a newly allocated sensor, or null for a method code that is neither of
    // the two.
    if (method == dmsVibrationActionMan::kMethodCode)
        return new dmsVibrationActionMan();
    if (method == dmsVibrationActionCar::kMethodCode)
        return new dmsVibrationActionCar();
    return nullptr;
}

}  // namespace

void InstallVibrationExposureSensors()
{
    // The class list describes the sensors and the creator builds them; both go by method code, so
    // a new sensor needs an entry in each.
    RegisterClassFamily(dmsClassFamily::OutputSensor, &AddExposureClasses);
    RegisterObjectCreator(dmsType::SENSOR_ARRAY, &MakeExposureSensor);
}
