// Diagram figures, offscreen: a full repaint of 1e6 rows x 3 curves into a 1920x1080 image, and appending
// points one at a time (the cost per point must not grow with the table).
//   QT_QPA_PLATFORM=offscreen build/bin/mekvora_diagram_bench
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <memory>

#include "shell/monitors/TableDiagram.h"

using namespace monitors;

namespace {

QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "mekvora_diagram_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    return *application;
}

std::unique_ptr<TableDiagram> ThreeCurves()
{
    std::vector<EaselPen> pens;
    for (int c = 0; c < 4; ++c)
        pens.push_back({static_cast<std::int32_t>(CurveColours().colours[c == 0 ? 0 : c - 1]), kPenSolid, 0});
    auto d = std::make_unique<TableDiagram>(nullptr, 4, pens, std::vector<std::string>{"t", "a", "b", "c"},
                                            std::vector<Unit>{}, false, nullptr, false);
    d->SetBackgroundColor(0xffffff);
    return d;
}

void FullRepaint(benchmark::State& state)
{
    app();
    auto d = ThreeCurves();
    const int rows = static_cast<int>(state.range(0));
    for (int i = 0; i < rows; ++i) {
        const double t = i * 1e-4;
        const double row[4] = {t, std::sin(t), std::cos(3 * t), 0.01 * t};
        d->AddRow(row);
    }
    QImage image(1920, 1080, QImage::Format_RGB32);
    d->rescalePending = true;
    d->Paint(&image);  // ranges and labels once
    for (auto _ : state) {
        d->rescalePending = false;
        d->Paint(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(FullRepaint)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Appends `n` points one at a time into a 1920x1080 image; reports the time per point.
void AppendOneAtATime(benchmark::State& state)
{
    app();
    const int n = static_cast<int>(state.range(0));
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        auto d = ThreeCurves();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            const double t = i * 1e-3;
            const double row[4] = {t, std::sin(t), std::cos(3 * t), 0.01 * t};
            d->AppendPoint(row, &image);
        }
        state.counters["full paints"] = d->FullPaints();
    }
    state.counters["per point"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(AppendOneAtATime)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
