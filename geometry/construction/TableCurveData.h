// The curve data of table and piece-line functions (abscissae and ordinate series for the interpolation),
// and the node registry of a flexible body's load files: which nodes each load file acts on, how often
// each (node, level) pair is used and which nodes each level needs.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class Table;

struct PieceLineData {
    PieceLineData() = default;
    PieceLineData(const std::vector<double>& x, const std::vector<double>& y) : x(x), ys{y} {}
    // One series: row i gives x[i] from the argument column and ys[0][i] from the value column.
    static PieceLineData FromTableColumns(const Table& table, std::int32_t argument_column, std::int32_t value_column);

    std::vector<double> x;
    std::vector<std::vector<double>> ys;
};

// The registry of the nodes a flexible body's load files and sensors ask for. The body's deformed mesh keeps
// one; a load file registers its nodes each time it is fixed for a calculation. A level is a quantity: 0
// position, 1 velocity, 2 acceleration; a level implies the lower ones.
class FlexNodeRegistry {
public:
    using NodeLevel = std::pair<int, int>;  // node index, level
    static constexpr int kLevels = 3;

    // The file's set becomes its nodes paired with the level (a repeated node once, a negative index none);
    // each pair's use count goes up by one, and level k puts the node into the node sets of levels 0..k
    // (other levels none). Registering a file again replaces its set and counts its nodes again.
    void RegisterLoadFile(const void* load_file, const std::vector<int>& nodes, int level);
    // One pair more in the requester's set (kept when it is there already), counted and entered as above.
    void Register(const void* requester, const NodeLevel& pair);
    // Every set, count and level emptied.
    void Clear();

    const std::set<NodeLevel>* FileSet(const void* load_file) const;
    int UseCount(const NodeLevel& pair) const;
    const std::set<int>& LevelNodes(int level) const;
    // The nodes of a level in the order they entered it.
    const std::vector<int>& LevelOrder(int level) const;
    bool Empty() const { return files_.empty() && counts_.empty(); }

private:
    void Enter(const NodeLevel& pair);
    std::unordered_map<const void*, std::set<NodeLevel>> files_;
    std::unordered_map<long long, int> counts_;
    std::set<int> levels_[kLevels];
    std::vector<int> order_[kLevels];
};
