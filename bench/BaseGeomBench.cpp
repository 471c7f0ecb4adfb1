// BringUpToDate of construction objects in a fixed model: 10,000 objects of level 2 asked once each
// per evaluation, with the level counter unchanged (the cached path: one bit test and one comparison)
// and advanced before every pass (each object recomputes once).
#include "geometry/construction/BaseGeom.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"

namespace {

constexpr int kObjects = 10000;

class CheapGeom : public BaseGeom {
public:
    CheapGeom() : BaseGeom(typecode::BASE_POINT, methodcode::DEFINE, 0) {}
    double value = 0.0;

protected:
    bool Recompute() override
    {
        value += 1.0;
        return true;
    }
};

void BringUpToDatePasses(benchmark::State& state, bool advance)
{
    auto store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    auto* root = new assembly2();
    store->SetRoot(root);
    store->objectList.Append(root);
    std::vector<CheapGeom*> objects;
    for (int i = 0; i < kObjects; ++i) {
        auto* g = new CheapGeom();
        root->AddChild(g, false, false);
        store->objectList.Append(g);
        g->SetUpdateLevel(2);
        objects.push_back(g);
    }
    if (!store->FixModel()) {
        state.SkipWithError("the model could not be fixed");
        return;
    }
    CalcStamps* stamps = CurrentCalcStamps();
    for (auto _ : state) {
        if (advance)
            stamps->MarkLevelChanged(2);
        for (CheapGeom* g : objects)
            benchmark::DoNotOptimize(g->BringUpToDate());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    store->ReleaseModel();
}

void BM_BringUpToDateCached(benchmark::State& state) { BringUpToDatePasses(state, false); }
void BM_BringUpToDateAfterAStep(benchmark::State& state) { BringUpToDatePasses(state, true); }

BENCHMARK(BM_BringUpToDateCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BringUpToDateAfterAStep)->Unit(benchmark::kMicrosecond);

}  // namespace
