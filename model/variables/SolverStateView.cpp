#include "model/variables/SolverStateView.h"

namespace {
const SolverStateView* g_view = nullptr;
}

const SolverStateView* CurrentSolverState() { return g_view; }
void PublishSolverState(const SolverStateView* view) { g_view = view; }
