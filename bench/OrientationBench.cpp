// Orientation angles: ns per angle value, per first and second time derivative and per gradient row.
// The closed forms alone (z-y-x and x-y-x, every angle index), and the sensors of an orientation
// object between two nodes on turning bodies of a fixed model (value recomputed at every call, both
// derivatives, gradient row, acceleration term), where each call also brings the nodes up to date.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchModels.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/orientation/OrientationAngles.h"
#include "mechanics/orientation/dmsOrientation.h"
#include "model/core/CalcStamps.h"
#include "model/core/dmsObjectStore.h"

namespace {

using Mekvora::Orientation::ElementaryRotation;
using Mekvora::Orientation::RotationSequence;

Matrix3 SomeRotation(double shift)
{
    return ElementaryRotation(2, 0.4 + shift) * ElementaryRotation(1, 0.7) * ElementaryRotation(0, -0.3);
}

template <int J, int K, int L>
void AngleValue(benchmark::State& state)
{
    Matrix3 R = SomeRotation(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(R);
        double v = RotationSequence<J, K, L>::template Angle<0>(R) + RotationSequence<J, K, L>::template Angle<1>(R) +
                   RotationSequence<J, K, L>::template Angle<2>(R);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

template <int J, int K, int L>
void AngleRates(benchmark::State& state)
{
    Matrix3 R = SomeRotation(0);
    Vector3 W{0.1, -0.2, 0.3}, Wdot{0.05, 0, -0.1};
    for (auto _ : state) {
        benchmark::DoNotOptimize(R);
        benchmark::DoNotOptimize(W);
        double d1[3], d2[3];
        RotationSequence<J, K, L>::template Rates<0>(R, W, Wdot, d1[0], &d2[0]);
        RotationSequence<J, K, L>::template Rates<1>(R, W, Wdot, d1[1], &d2[1]);
        RotationSequence<J, K, L>::template Rates<2>(R, W, Wdot, d1[2], &d2[2]);
        benchmark::DoNotOptimize(d1);
        benchmark::DoNotOptimize(d2);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

template <int J, int K, int L>
void AngleRateRows(benchmark::State& state)
{
    Matrix3 R = SomeRotation(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(R);
        Vector3 g0 = RotationSequence<J, K, L>::template RateRow<0>(R);
        Vector3 g1 = RotationSequence<J, K, L>::template RateRow<1>(R);
        Vector3 g2 = RotationSequence<J, K, L>::template RateRow<2>(R);
        benchmark::DoNotOptimize(g0);
        benchmark::DoNotOptimize(g1);
        benchmark::DoNotOptimize(g2);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

BENCHMARK(AngleValue<2, 1, 0>)->Name("Orientation/formula/value/zyx");
BENCHMARK(AngleValue<0, 1, 0>)->Name("Orientation/formula/value/xyx");
BENCHMARK(AngleRates<2, 1, 0>)->Name("Orientation/formula/derivatives/zyx");
BENCHMARK(AngleRates<0, 1, 0>)->Name("Orientation/formula/derivatives/xyx");
BENCHMARK(AngleRateRows<2, 1, 0>)->Name("Orientation/formula/rateRow/zyx");
BENCHMARK(AngleRateRows<0, 1, 0>)->Name("Orientation/formula/rateRow/xyx");

// One sensor operation per call on the middle z-y-x angle of two nodes on turning bodies.
enum class SensorOp { Value, FirstDerivative, SecondDerivative, GradientRow, AccelerationTerm };

void SensorOperation(benchmark::State& state, SensorOp op)
{
    mekvora::bench::PrepareModelFamilies();
    std::unique_ptr<dmsObjectStore> store;
    const std::string text = "body G = body();\nbody A = body();\nbody B = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\npoint P = point(1 [m], 2 [m], 3 [m]);\n"
                             "node N1 = node(O, 0.1 [rad], 0.2 [rad], 0.3 [rad]);\n"
                             "node N2 = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body A < (N1);\nbody B < (N2);\nset ground = G;\n"
                             "sensor_array turn = orientation(N1, N2, axisZ:, axisY:, axisX:);\n";
    try {
        store = mekvora::bench::ReadModelText(text);
    } catch (...) {
        state.SkipWithError("the model was refused");
        return;
    }
    auto* orientation = dynamic_cast<dmsOrientation*>(store->FindByName("turn"));
    auto* a = dynamic_cast<dmsBody*>(store->FindByName("A"));
    auto* b = dynamic_cast<dmsBody*>(store->FindByName("B"));
    if (!orientation || !a || !b || !store->FixModel()) {
        state.SkipWithError("the model could not be fixed");
        return;
    }
    a->Motion().globalFrame.axes = SomeRotation(0.5);
    b->Motion().globalFrame.axes = SomeRotation(-0.2);
    a->Motion().angularVelocity = {0.2, -0.1, 0.4};
    b->Motion().angularVelocity = {-0.3, 0.5, 0.1};
    a->Motion().angularAcceleration = {0.1, 0.3, -0.2};
    b->Motion().angularAcceleration = {0.2, 0, 0.1};
    CalcStamps* stamps = CurrentCalcStamps();
    AngleThreeRotationBase* sensor = orientation->Sensor(1);
    double rows[12];
    for (auto _ : state) {
        // A new position state each call: the nodes follow their bodies again.
        if (stamps)
            stamps->MarkLevelChanged(2);
        double out = 0;
        bool ok = false;
        switch (op) {
        case SensorOp::Value:
            sensor->Compute();
            ok = sensor->Value(out);
            break;
        case SensorOp::FirstDerivative: ok = sensor->FirstDerivative(out); break;
        case SensorOp::SecondDerivative: ok = sensor->SecondDerivative(out); break;
        case SensorOp::GradientRow: ok = sensor->FillJacobian(rows); break;
        case SensorOp::AccelerationTerm: ok = sensor->FillAccelerationTerm(out); break;
        }
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(rows);
    }
    store->ReleaseModel();
}

BENCHMARK_CAPTURE(SensorOperation, value, SensorOp::Value)->Name("Orientation/sensor/value");
BENCHMARK_CAPTURE(SensorOperation, first, SensorOp::FirstDerivative)->Name("Orientation/sensor/firstDerivative");
BENCHMARK_CAPTURE(SensorOperation, second, SensorOp::SecondDerivative)->Name("Orientation/sensor/secondDerivative");
BENCHMARK_CAPTURE(SensorOperation, row, SensorOp::GradientRow)->Name("Orientation/sensor/gradientRow");
BENCHMARK_CAPTURE(SensorOperation, term, SensorOp::AccelerationTerm)->Name("Orientation/sensor/accelerationTerm");

}  // namespace
