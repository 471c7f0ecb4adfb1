// The object editor over a generated model of 1,000 bodies, each with a point fixed on it, offscreen: opening
// the desktop on a list of 100 elements (100 parameter cells), and the immediate trial of one changed value
// (a coordinate of a point fixed on a body: the point and its users are brought up to date).
// Goals: 100 ms and 50 ms. Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_desktop_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchModels.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "shell/desktop/Desktop.h"

namespace {

struct GeneratedModel {
    std::unique_ptr<dmsObjectStore> store;
    dmsPassport* list = nullptr;
    dmsPassport* point = nullptr;
};

GeneratedModel& Model()
{
    static GeneratedModel model = [] {
        mekvora::bench::PrepareModelFamilies();
        GeneratedModel m;
        m.store = std::make_unique<dmsObjectStore>();
        m.store->MakeCurrent();
        auto* root = new assembly2();
        m.store->SetRoot(root);
        std::string text;
        for (int i = 0; i < 1000; ++i) {
            const std::string n = std::to_string(i);
            text += "body b" + n + " = body();\npoint p" + n + " = point(" + n + " [m], 0 [m], 0 [m]);\nbody b" + n +
                    " < (p" + n + ");\n";
        }
        text += "list L = list(";
        for (int i = 0; i < 100; ++i)
            text += (i ? ", p" : "p") + std::to_string(i);
        text += ");\n";
        saSFile source(text);
        dmsTF reader;
        reader.ReadModel(source, root);
        m.list = m.store->FindByName("L");
        // The list object holds its elements in a list of type LIST: that is what has the 100 cells.
        if (m.list && m.list->TypeCode() != typecode::LIST)
            for (int i = 0; i < m.list->SlotCount(); ++i)
                if (dmsPassport* inner = m.list->GetParamRaw(i); inner && inner->TypeCode() == typecode::LIST)
                    m.list = inner;
        std::fprintf(stderr, "list: type %d, %d slots\n", m.list ? m.list->TypeCode() : -1,
                     m.list ? m.list->SlotCount() : -1);
        m.point = m.store->FindByName("p500");
        return m;
    }();
    return model;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "mekvora_desktop_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

void CloseDesktop()
{
    if (vddesk::Desktop* d = vddesk::Desktop::Instance()) {
        while (d->Top())
            d->CancelCommand();
        vddesk::Desktop::Close();
    }
    QApplication::processEvents();
}

void BM_OpenDesktopOn100Parameters(benchmark::State& state)
{
    App();
    GeneratedModel& m = Model();
    vddesk::EditInDesktop(m.list);
    vddesk::Desktop* desk = vddesk::Desktop::Instance();
    const bool opened = desk && desk->Top() && desk->Top()->SlotCount() == 100;
    CloseDesktop();
    if (!opened) {
        state.SkipWithError("the desktop did not open on the list of 100");
        return;
    }
    for (auto _ : state) {
        vddesk::EditInDesktop(m.list);
        benchmark::DoNotOptimize(vddesk::Desktop::Instance());
        state.PauseTiming();
        CloseDesktop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDesktopOn100Parameters)->Unit(benchmark::kMillisecond);

void BM_TrialOfAValueIn1000Bodies(benchmark::State& state)
{
    App();
    GeneratedModel& m = Model();
    vddesk::EditInDesktop(m.point);
    vddesk::Desktop* desk = vddesk::Desktop::Instance();
    if (!desk) {
        state.SkipWithError("no desktop");
        return;
    }
    desk->SelectParameter(0);
    int i = 0;
    for (auto _ : state) {
        desk->valueEdit()->setText(QString::fromStdString(std::to_string(500 + (++i % 2)) + " [m]"));
        if (!desk->ApplyParameterText(0))
            state.SkipWithError("the value was refused");
    }
    CloseDesktop();
}
BENCHMARK(BM_TrialOfAValueIn1000Bodies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
