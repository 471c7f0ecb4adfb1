// Derivatives of a deeply nested expression, sin(sin(...sin(x))): the first request of an order, which builds
// the derivative trees and evaluates them once, and the nodes those trees then hold (counter "nodes", a shared
// subtree counted once).
#include "model/values/ModelValues.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::unique_ptr<vdTreeExpr> NestedSine(int depth)
{
    std::unique_ptr<vdTreeExpr> tree = vdTreeExpr::Leaf(4, 0);
    for (int k = 0; k < depth; ++k)
        tree = vdTreeExpr::Node(201, std::move(tree));
    return tree;
}

std::size_t Nodes(const vdTreeExpr* tree)
{
    std::size_t count = 0;
    std::vector<const vdTreeExpr*> pending{tree};
    while (!pending.empty()) {
        const vdTreeExpr* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        ++count;
        for (int c = 0; c < node->ChildCount(); ++c)
            pending.push_back(node->Child(c));
    }
    return count;
}

void BM_NestedSineDerivative(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const int order = static_cast<int>(state.range(1));
    std::size_t nodes = 0;
    for (auto _ : state) {
        vdExpression e;
        e.root = NestedSine(depth);
        const double x[5] = {0.5, 0, 0, 0, 0};
        double value = 0;
        benchmark::DoNotOptimize(e.EvaluateStored(e.root.get(), order, 0, 0, 0, x, value));
        benchmark::DoNotOptimize(value);
        nodes = 0;
        if (const vdDerivativeTrees* d = e.derivatives.get()) {
            for (const auto& tree : d->trees)
                nodes += Nodes(tree.get());
            for (const auto& part : d->parts)
                nodes += Nodes(part.get());
            nodes += Nodes(d->source.get());
        }
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_NestedSineDerivative)
    ->Args({100, 1})
    ->Args({100, 2})
    ->Args({100, 3})
    ->Args({400, 1})
    ->Args({400, 2})
    ->Args({400, 3})
    ->Unit(benchmark::kMillisecond);

}  // namespace
