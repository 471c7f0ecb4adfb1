#include "geometry/construction/TableCurveData.h"

#include "model/tables/Table.h"

namespace {

long long Key(const FlexNodeRegistry::NodeLevel& p)
{
    return (static_cast<long long>(p.first) << 32) ^ static_cast<unsigned int>(p.second);
}

}  // namespace

PieceLineData PieceLineData::FromTableColumns(const Table& table, std::int32_t argument_column,
                                              std::int32_t value_column)
{
    PieceLineData data;
    data.ys.resize(1);
    const std::int64_t rows = table.RowCount();
    data.x.reserve(static_cast<std::size_t>(rows));
    data.ys[0].reserve(static_cast<std::size_t>(rows));
    for (std::int64_t i = 0; i < rows; ++i) {
        data.x.push_back(table.Value(argument_column, i));
        data.ys[0].push_back(table.Value(value_column, i));
    }
    return data;
}

void FlexNodeRegistry::RegisterLoadFile(const void* load_file, const std::vector<int>& nodes, int level)
{
    std::set<NodeLevel> fresh;
    for (int node : nodes)
        if (node >= 0)
            fresh.insert({node, level});
    std::set<NodeLevel>& entry = files_[load_file];
    entry = std::move(fresh);
    for (const NodeLevel& pair : entry)
        Enter(pair);
}

void FlexNodeRegistry::Register(const void* requester, const NodeLevel& pair)
{
    files_[requester].insert(pair);
    Enter(pair);
}

void FlexNodeRegistry::Enter(const NodeLevel& pair)
{
    ++counts_[Key(pair)];
    if (pair.second >= 0 && pair.second < kLevels)
        for (int k = 0; k <= pair.second; ++k)
            if (levels_[k].insert(pair.first).second)
                order_[k].push_back(pair.first);
}

void FlexNodeRegistry::Clear()
{
    files_.clear();
    counts_.clear();
    for (int k = 0; k < kLevels; ++k) {
        levels_[k].clear();
        order_[k].clear();
    }
}

const std::set<FlexNodeRegistry::NodeLevel>* FlexNodeRegistry::FileSet(const void* load_file) const
{
    const auto it = files_.find(load_file);
    return it == files_.end() ? nullptr : &it->second;
}

int FlexNodeRegistry::UseCount(const NodeLevel& pair) const
{
    const auto it = counts_.find(Key(pair));
    return it == counts_.end() ? 0 : it->second;
}

const std::set<int>& FlexNodeRegistry::LevelNodes(int level) const
{
    static const std::set<int> none;
    return level >= 0 && level < kLevels ? levels_[level] : none;
}

const std::vector<int>& FlexNodeRegistry::LevelOrder(int level) const
{
    static const std::vector<int> none;
    return level >= 0 && level < kLevels ? order_[level] : none;
}
