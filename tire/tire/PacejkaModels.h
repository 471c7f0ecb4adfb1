// The classic Pacejka tire models PAC1989 and PAC1994 under every template index. The normal load comes from
// the parameter set's load table at the displaced volume plus the vertical damping times the approach speed;
// Fx, Fy and Mz from the property file's formulas in the channels its USE_MODE asks for; the rolling resistance
// moment from ROLLING_RESISTANCE; the PAC94 scaling coefficients scale the peak and stiffness factors of Fx and
// Fy. The index changes nothing inside the model: the contact (one point on a plane road, the equivalent volume
// on any other) is the one the initialiser made.
#pragma once

#include <any>
#include <memory>

#include "tire/tire/PacejkaFormulas.h"
#include "tire/tire/TireForce.h"

namespace Mekvora::Tire {

struct Pacejka89;
struct Pacejka94;

class PacejkaClassic {};

// One evaluation of either format on the calculation data.
class PacejkaEvaluation {
public:
    PacejkaEvaluation(PacejkaClassicCalcData& data, SensorValues* outputs, bool pac94)
        : data_(data), outputs_(outputs), pac94Model_(pac94)
    {
    }
    // Takes the parameter set of the model's format from the data and the channels of its use mode.
    void bind();

    // False without a parameter set of the model's format; true with zero wrenches without contact.
    bool calculate();
    ContactPointInfo contactPoint();

    // What the last evaluation found, for the outputs and for checks.
    double normalForce = 0;        // N
    double rollingResistance = 0;  // N m, about the lateral axis
    double deflection = 0;
    double loadedRadius = 0;
    double camber = 0;
    Pacejka::FormulaInputs inputs;
    Pacejka::UseMode useMode;

private:
    // The contact frame and the displaced volume; false without contact.
    bool UpdateContact(double& volume);

    PacejkaClassicCalcData& data_;
    SensorValues* outputs_;
    const Pacejka89* pac89_ = nullptr;
    const Pacejka94* pac94_ = nullptr;
    bool pac94Model_;
};

template <class Self, bool Is94>
class PacejkaModelBase : public TireModel<Self>, public PacejkaClassic, public DataStorage<PacejkaClassicCalcData> {
public:
    // The construction data must hold a Pacejka record (std::bad_any_cast otherwise); the common part comes
    // from the element.
    PacejkaModelBase(const CalcData& common, const std::any& construction, SensorValues* outputs)
        : evaluation(this->data, outputs, Is94)
    {
        this->data = std::any_cast<const PacejkaClassicCalcData&>(construction);
        static_cast<CalcData&>(this->data) = common;
        evaluation.bind();
    }
    CalcData& Record() { return this->data; }
    bool calculate() { return evaluation.calculate(); }
    void acceptStep(bool) {}
    void setActive(bool) {}
    ContactPointInfo contactPoint() { return evaluation.contactPoint(); }

    PacejkaEvaluation evaluation;
};

template <int Index>
class PAC1989 : public PacejkaModelBase<PAC1989<Index>, false> {
public:
    using PacejkaModelBase<PAC1989<Index>, false>::PacejkaModelBase;
    static std::unique_ptr<TireForce> Create(const CalcData& common, const std::any& construction,
                                             SensorValues& outputs)
    {
        return std::make_unique<PAC1989>(common, construction, &outputs);
    }
};

template <int Index>
class PAC1994 : public PacejkaModelBase<PAC1994<Index>, true> {
public:
    using PacejkaModelBase<PAC1994<Index>, true>::PacejkaModelBase;
    static std::unique_ptr<TireForce> Create(const CalcData& common, const std::any& construction,
                                             SensorValues& outputs)
    {
        return std::make_unique<PAC1994>(common, construction, &outputs);
    }
};

}  // namespace Mekvora::Tire
