// Writers of flexible-body file bytes for the tests: a byte builder in either byte order, and a modal
// neutral file generator that lays out the blocks it is given at the offsets the format fixes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace flexfixture {

class Bytes {
public:
    explicit Bytes(bool bigEndian, bool doubles = true) : big_(bigEndian), doubles_(doubles) {}

    Bytes& Int(std::int32_t x) { return Raw(&x, 4); }
    Bytes& Real(double x)
    {
        if (doubles_)
            return Raw(&x, 8);
        const auto f = static_cast<float>(x);
        return Raw(&f, 4);
    }
    Bytes& Reals(std::initializer_list<double> xs)
    {
        for (double x : xs)
            Real(x);
        return *this;
    }
    Bytes& Zeros(std::size_t n)
    {
        text.append(n, '\0');
        return *this;
    }
    Bytes& PadTo(std::size_t offset)
    {
        if (text.size() < offset)
            text.resize(offset, '\0');
        return *this;
    }
    // One character per word, in the word's last byte.
    Bytes& CharacterWords(const std::string& s, std::size_t capacity)
    {
        for (std::size_t i = 0; i < capacity; ++i) {
            Zeros(3);
            text.push_back(i < s.size() ? s[i] : '\0');
        }
        return *this;
    }

    std::string text;

private:
    Bytes& Raw(const void* p, std::size_t n)
    {
        unsigned char b[8];
        std::memcpy(b, p, n);
        if (big_ == (std::endian::native == std::endian::little))
            std::reverse(b, b + n);
        text.append(reinterpret_cast<const char*>(b), n);
        return *this;
    }
    bool big_;
    bool doubles_;
};

// A modal neutral file: the blocks that are set are listed in the content summary and written.
struct MnfFile {
    struct Node {
        std::int32_t id;
        double x, y, z;
    };
    bool doubles = true;
    std::string title = "test body";
    std::vector<Node> nodes;
    bool topology = false;  // ELEMENT_TOPOLOGY listed (no bytes)
    double mass = 0;
    double com[3] = {0, 0, 0};
    double inertia[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<double> frequencies;
    std::vector<std::vector<double>> shapes;  // per mode: 6 per node
    bool nodalMasses = true;
    std::vector<double> masses;
    bool nodalInertia = true;
    std::vector<std::pair<std::int32_t, double>> inertiaRecords;  // node id, value
    std::string units[4] = {"KILOGRAM", "METER", "SECOND", "NEWTON"};
    std::vector<std::vector<std::int32_t>> faces;
    std::vector<std::int32_t> interfaceNodes;
    bool stress = false;
    std::vector<std::int32_t> stressNodes;
    std::vector<std::vector<double>> stressValues;  // per mode: 6 per stress node
    std::map<int, std::vector<double>> invariants;  // by block id 18..25: raw reals after the 4 unused bytes
    bool preload = false;
    // Blocks a body does not use, written at the lengths the format gives them, with non-zero bytes so that
    // a reader that steps over them by a wrong length reads garbage: GENERALIZED_STIFFNESS,
    // GENERALIZED_MASS and GENERALIZED_DAMPING (a per-node table), MODE_SHAPE_TRANSFORMATION (mode by
    // mode) and MODAL_LOADS with this many load cases.
    bool generalized = false;
    int modalLoadCases = -1;  // MODAL_LOADS not listed when negative

    std::string Write() const
    {
        Bytes b(true, doubles);
        b.Zeros(2);
        b.text.push_back(doubles ? 0 : 3);
        b.text.push_back('<');
        const std::pair<std::size_t, std::size_t> fields[7] = {{4, 128},   {516, 32},  {644, 128}, {1156, 16},
                                                               {1220, 80}, {1540, 80}, {1860, 80}};
        for (int k = 0; k < 7; ++k) {
            b.PadTo(fields[k].first);
            b.CharacterWords(k == 0 ? title : std::string(), fields[k].second);
        }
        b.PadTo(2180);
        const int m = static_cast<int>(frequencies.size());
        auto listed = [&](int id) {
            switch (id) {
            case 3: return !nodes.empty();
            case 4: return topology;
            case 5:
            case 6:
            case 7:
            case 10:
            case 13:
            case 16: return true;
            case 8: return nodalMasses;
            case 9: return nodalInertia;
            case 17: return stress;
            case 26: return preload;
            case 11:
            case 12:
            case 14:
            case 15: return generalized;
            case 27: return modalLoadCases >= 0;
            default: return id >= 18 && id <= 25 && invariants.count(id) > 0;
            }
        };
        for (int id = 3; id <= 16; ++id) {
            if (id == 10 || id == 11)
                b.Int(0);
            b.Int(listed(id) ? 1 : 0);
        }
        for (int id = 17; id <= 34; ++id)
            b.Int(listed(id) ? 1 : 0);
        b.PadTo(2580);
        b.Int(static_cast<std::int32_t>(nodes.size())).Int(0);
        for (const Node& n : nodes)
            b.Int(n.id).Reals({n.x, n.y, n.z});
        b.Real(mass).Reals({com[0], com[1], com[2]});
        for (double x : inertia)
            b.Real(x);
        b.Int(m);
        for (int i = 0; i < m; ++i)
            b.Int(i + 1).Real(0).Real(frequencies[static_cast<std::size_t>(i)]).Reals({0, 0, 0});
        b.Int(m).Int(static_cast<std::int32_t>(nodes.size()));
        for (const Node& n : nodes)
            b.Int(n.id);
        for (int i = 0; i < m; ++i) {
            b.Int(i + 1);
            for (double x : shapes[static_cast<std::size_t>(i)])
                b.Real(x);
        }
        if (nodalMasses) {
            b.Int(0).Int(0);
            for (std::size_t j = 0; j < masses.size(); ++j)
                b.Int(nodes[j].id).Real(masses[j]);
        }
        if (nodalInertia) {
            b.Int(static_cast<std::int32_t>(inertiaRecords.size()));
            for (const auto& [id, value] : inertiaRecords)
                b.Int(id).Int(0).Int(0).Real(value);
        }
        for (const std::string& unit : units)
            b.CharacterWords(unit, 16);
        const std::size_t realBytes = doubles ? 8 : 4;
        auto nodeTable = [&] {
            b.Int(0x01020304).Int(0x05060708);
            for (const Node& n : nodes)
                b.Int(n.id).Int(0x11111111).Int(0x22222222).Real(1.5e6);
        };
        if (generalized) {
            nodeTable();
            nodeTable();
        }
        std::int32_t total = 0;
        for (const auto& f : faces)
            total += 1 + static_cast<std::int32_t>(f.size());
        b.Int(0).Int(0).Int(static_cast<std::int32_t>(faces.size())).Int(total);
        for (const auto& f : faces) {
            b.Int(static_cast<std::int32_t>(f.size()));
            for (std::int32_t node : f)
                b.Int(node);
        }
        if (generalized) {
            nodeTable();
            b.Int(m);
            for (int i = 0; i < m; ++i) {
                b.Int(i + 1);
                for (int j = 0; j < m; ++j)
                    b.Real(i == j ? 1.0 : 0.25);
            }
        }
        b.Int(static_cast<std::int32_t>(interfaceNodes.size()));
        for (std::int32_t at : interfaceNodes)
            b.Int(at);
        if (stress) {
            b.Int(0).Int(static_cast<std::int32_t>(stressNodes.size()));
            for (std::int32_t id : stressNodes)
                b.Int(id);
            for (int i = 0; i < m; ++i) {
                b.Int(i + 1);
                for (double x : stressValues[static_cast<std::size_t>(i)])
                    b.Real(x);
            }
        }
        for (const auto& [id, reals] : invariants) {
            if (id != 18 && id != 19 && id != 23)
                b.Int(0);
            for (double x : reals)
                b.Real(x);
        }
        if (preload) {
            b.Int(0).Int(0);
            for (int i = 0; i < m; ++i)
                b.Real(0);
        }
        if (modalLoadCases >= 0) {
            b.Int(0x7f7f7f7f).Int(modalLoadCases);
            for (int c = 0; c < modalLoadCases; ++c)
                b.text.append(6 * realBytes * static_cast<std::size_t>(m) + 260, '\x5a');
        }
        return b.text;
    }
};

// A small body: 3 nodes on the x axis, 2 modes, unit masses, every block a body needs.
inline MnfFile SmallBody(bool doubles = true)
{
    MnfFile f;
    f.doubles = doubles;
    f.nodes = {{10, 0, 0, 0}, {20, 1, 0, 0}, {30, 2, 0.5, -1}};
    f.mass = 3;
    f.com[0] = 1;
    f.inertia[0] = 1, f.inertia[4] = 2, f.inertia[8] = 3;
    f.inertia[1] = 0.1, f.inertia[2] = 0.2, f.inertia[5] = 0.3;
    f.frequencies = {10, 250};
    f.shapes = {{0.1, 0.2, 0.3, 0.01, 0.02, 0.03, 1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6},
                {0.5, 0, 0, 0, 0, 0.5, 0.25, 0, 0, 0, 0, 0.25, 0.125, 0, 0, 0, 0, 0.125}};
    f.masses = {1, 1, 1};
    f.inertiaRecords = {{10, 4}, {20, 9}, {30, 16}};
    f.faces = {{0, 1, 2}};
    f.interfaceNodes = {0, 2};
    return f;
}

}  // namespace flexfixture
