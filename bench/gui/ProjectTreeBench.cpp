// The project tree of the filter and mass-inertia dialogs over 100,000 objects, offscreen: building the item
// tree with its model and proxy (goal 1 s), changing the type filter of the expanded tree (goal 200 ms; the
// proxy does no sorting), one screenful of the expanded tree scrolled (goal 16 ms), and the mass-inertia of
// 10,000 listed bodies recomputed when one leaves the list (goal 50 ms).
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_project_tree_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTreeView>

#include <memory>

#include "PrePostUI/dlgs/project/MassInertiaDialogs.h"
#include "PrePostUI/dlgs/project/ObjectTreeModel.h"

namespace {

using namespace vd::window;

constexpr int kGroups = 1000;
constexpr int kPerGroup = 99;  // with the groups: 100,000 items

void buildTree(objectItem* root, int groups, int perGroup)
{
    auto project = std::make_unique<objectItem>();
    project->name = QStringLiteral("<новый>");
    project->parent = root;
    project->types = {1005, 1009, 1012, 1025, 1039, 1042};
    objectItem& p = *project;
    root->children.push_back(std::move(project));
    for (int g = 0; g < groups; ++g) {
        auto group = std::make_unique<objectItemMIP>();
        group->name = group->fullName = QStringLiteral("g%1").arg(g);
        group->typeCode = group->targetTypeCode = 1002;
        group->parent = &p;
        for (int i = 0; i < perGroup; ++i) {
            auto body = std::make_unique<objectItemMIP>();
            body->name = QStringLiteral("b%1").arg(i);
            body->fullName = group->fullName + QLatin1Char('.') + body->name;
            const int type = i % 3 == 0 ? 1005 : 1012;
            body->typeCode = body->targetTypeCode = type;
            body->types = {type};
            auto mic = std::make_unique<MassInertia>();
            mic->mass = 1 + i;
            mic->cx = g;
            mic->cy = i;
            body->data = std::move(mic);
            body->parent = group.get();
            group->types.insert(type);
            group->children.push_back(std::move(body));
        }
        p.children.push_back(std::move(group));
    }
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void BM_BuildTreeModelAndProxy(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        ObjectTreeModel model;
        buildTree(model.rootItem, kGroups, kPerGroup);
        ObjectFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setTypeFilter(typeSet({1012, 1039}));
        benchmark::DoNotOptimize(proxy.rowCount(proxy.index(0, 0)));
    }
}
BENCHMARK(BM_BuildTreeModelAndProxy)->Unit(benchmark::kMillisecond);

struct ExpandedTree {
    ObjectTreeModel model;
    ObjectFilterProxyModel proxy;
    QTreeView view;
    ExpandedTree()
    {
        buildTree(model.rootItem, kGroups, kPerGroup);
        proxy.setSourceModel(&model);
        view.setModel(&proxy);
        view.setUniformRowHeights(true);
        view.resize(400, 600);
        view.show();
        view.expandAll();
        QApplication::processEvents();
    }
};

void BM_TypeFilterChangeOfTheExpandedTree(benchmark::State& state)
{
    App();
    ExpandedTree tree;
    bool solids = false;
    for (auto _ : state) {
        solids = !solids;
        tree.proxy.setTypeFilter(solids ? typeSet({1005, 1025, 1042}) : typeSet({1012, 1039}));
        // The view lays the rows out again on its next event round.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TypeFilterChangeOfTheExpandedTree)->Unit(benchmark::kMillisecond);

// As a dialog opens: only the project row expanded.
void BM_TypeFilterChangeAsOpened(benchmark::State& state)
{
    App();
    ObjectTreeModel model;
    buildTree(model.rootItem, kGroups, kPerGroup);
    ObjectFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QTreeView view;
    view.setModel(&proxy);
    view.resize(400, 600);
    view.show();
    view.expand(proxy.index(0, 0));
    QApplication::processEvents();
    bool solids = false;
    for (auto _ : state) {
        solids = !solids;
        proxy.setTypeFilter(solids ? typeSet({1005, 1025, 1042}) : typeSet({1012, 1039}));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TypeFilterChangeAsOpened)->Unit(benchmark::kMillisecond);

void BM_ScrollAScreenfulOfTheExpandedTree(benchmark::State& state)
{
    App();
    ExpandedTree tree;
    tree.proxy.setTypeFilter(typeSet({-1}));
    tree.view.expandAll();
    QApplication::processEvents();
    QScrollBar* bar = tree.view.verticalScrollBar();
    const int page = bar->pageStep();
    int at = 0;
    for (auto _ : state) {
        at = at + page > bar->maximum() ? 0 : at + page;
        bar->setValue(at);
        tree.view.viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollAScreenfulOfTheExpandedTree)->Unit(benchmark::kMillisecond);

void BM_MassInertiaOfTenThousandListedBodies(benchmark::State& state)
{
    App();
    auto* dialog = new MIC_objectDialog;
    dialog->setTreeBuilder([](objectItem* root) { buildTree(root, 100, 150); });
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listWidget_out"));
    // The project row holds every body of the branch: 100 groups of 100 bodies.
    QMetaObject::invokeMethod(
        dialog, "onTreeViewDoubleClicked",
        Q_ARG(QModelIndex, dialog->proxyModel()->mapFromSource(dialog->treeModel()->index(0, 0))));
    state.counters["listed"] = list->count();
    for (auto _ : state) {
        // One body leaves the list and comes back: each change sums the whole list again.
        state.PauseTiming();
        QListWidgetItem* last = list->takeItem(list->count() - 1);
        state.ResumeTiming();
        list->addItem(last);
    }
    delete dialog;
}
BENCHMARK(BM_MassInertiaOfTenThousandListedBodies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
