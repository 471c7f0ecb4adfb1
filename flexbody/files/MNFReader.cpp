#include "flexbody/files/MNFReader.h"

#include <unordered_map>

#include "flexbody/files/BinaryFields.h"
#include "flexbody/files/FlexBlockNames.h"

namespace Mekvora::FlexBody {

namespace {

using Fields = BigEndianFields;

// The text fields of the header: offset and capacity in character words.
struct TextField {
    std::int64_t offset;
    int capacity;
};
constexpr TextField kHeaderTexts[7] = {{4, 128}, {516, 32}, {644, 128}, {1156, 16}, {1220, 80}, {1540, 80}, {1860, 80}};

// Content bits: word 0 holds ids 3 to 16, word 1 ids 18 to 25, word 2 ids 26 to 34.
constexpr std::int32_t kAllBlocks = 0x24FD;
constexpr std::int32_t kWithoutNodalBlocks = 0x249D;
constexpr std::int32_t kInvariantSelections[4] = {0xFE, 0x7E, 0x6E, 0x2E};

void SkipBytes(std::istream& in, std::uint64_t n)
{
    const std::uint64_t left = BytesLeft(in);
    in.seekg(static_cast<std::streamoff>(std::min(n, left)), std::ios::cur);
}

// One character word: the character is its last byte.
int CharacterWord(std::istream& in)
{
    in.seekg(3, std::ios::cur);
    const int c = in.get();
    return c == std::char_traits<char>::eof() ? 0 : c;
}

}  // namespace

template <int Precision>
MNFReader<Precision>::MNFReader(std::filesystem::path path)
    : Base(std::move(path), kMnfBlockCount), unitFactors(MakeUnitFactors())
{
    this->Bind(0, this, &MNFReader::ReadVersion);
    this->Bind(1, this, &MNFReader::ReadHeader);
    this->Bind(2, this, &MNFReader::ReadContentSummary);
    this->Bind(3, this, &MNFReader::ReadNodes);
    this->Bind(5, this, &MNFReader::ReadBodyProperties);
    this->Bind(6, this, &MNFReader::ReadEigenvalues);
    this->Bind(7, this, &MNFReader::ReadModes);
    this->Bind(8, this, &MNFReader::ReadNodalMasses);
    this->Bind(9, this, &MNFReader::ReadNodalInertia);
    this->Bind(10, this, &MNFReader::ReadUnits);
    this->Bind(13, this, &MNFReader::ReadFaces);
    this->Bind(16, this, &MNFReader::ReadInterfaceNodes);
    this->Bind(17, this, &MNFReader::ReadModalStress);
    this->Bind(19, this, &MNFReader::ReadInvariant2);
    this->Bind(20, this, &MNFReader::ReadInvariant3);
    this->Bind(21, this, &MNFReader::ReadInvariant4);
    this->Bind(22, this, &MNFReader::ReadInvariant5);
    this->Bind(23, this, &MNFReader::ReadInvariant7);
    this->Bind(24, this, &MNFReader::ReadInvariant8);
    this->Bind(25, this, &MNFReader::ReadInvariant9);
    this->Bind(28, this, &MNFReader::ReadModalStrain);
}

template <int Precision>
bool MNFReader<Precision>::Fail(std::string reason)
{
    reason_ = std::move(reason);
    return false;
}

template <int Precision>
double MNFReader<Precision>::Real(std::istream& in)
{
    return Fields::Real(in, Precision == 1);
}

template <int Precision>
bool MNFReader<Precision>::Fits(std::istream& in, std::uint64_t count, std::uint64_t recordBytes)
{
    const bool fits = CountFits(in, count, recordBytes, reason_);
    pastEnd_ = pastEnd_ || !fits;
    return fits;
}

template <int Precision>
bool MNFReader<Precision>::RunBlock(AtomFlexData& r, std::istream& in, int id)
{
    FEMBlockEntry& state = this->states_[static_cast<std::size_t>(id)];
    const std::string& keyword = mnfBlockNames.at(id);
    const auto block = r.blocks.find(keyword);
    if (block == r.blocks.end())
        return false;
    block->second.present = true;
    in.clear();
    const std::istream::pos_type start = in.tellg();
    reason_.clear();
    const FEMReadHandler& handler = this->handlers_[static_cast<std::size_t>(id)].handler;
    const bool ok = handler ? handler(r, in) : Fail("у блока нет обработчика");
    block->second.read = ok;
    state.read = ok;
    if (!ok && failure_.empty())
        failure_ = "блок " + keyword + " (байт " + std::to_string(static_cast<long long>(start)) +
                   "): " + (reason_.empty() ? std::string("повреждён") : reason_);
    return ok;
}

template <int Precision>
bool MNFReader<Precision>::read(AtomFlexData& r, std::istream& in)
{
    failure_.clear();
    for (FEMBlockEntry& s : this->states_)
        s.present = s.listed = s.read = false;
    nullShapeNodes.clear();

    for (int id = 0; id <= 2; ++id) {
        FEMBlockEntry& s = this->states_[static_cast<std::size_t>(id)];
        s.present = s.listed = true;
        if (!RunBlock(r, in, id))
            return false;
    }
    if (!ContentCheck(r)) {
        failure_ = "в оглавлении файла нет блоков, необходимых упругому телу";
        return false;
    }
    // A file that ends before the blocks its content summary lists is cut short: what would be read past
    // its end is missing, not zero, so such a file is refused. Blocks passed over are not used: a file
    // whose tail of such blocks is short gives all its data whole.
    std::string cutShort;
    for (int id = 3; id < kMnfBlockCount; ++id) {
        const FEMBlockEntry& s = this->states_[static_cast<std::size_t>(id)];
        if (!s.present)
            continue;
        in.clear();
        const std::istream::pos_type start = in.tellg();
        pastEnd_ = false;
        if (!s.listed) {
            Skip(r, in, id);
            continue;
        }
        RunBlock(r, in, id);
        if ((pastEnd_ || in.fail()) && cutShort.empty())
            cutShort = "файл обрывается: блок " + mnfBlockNames.at(id) + " (байт " +
                       std::to_string(static_cast<long long>(start)) + ") выходит за конец файла";
    }
    if (!cutShort.empty()) {
        failure_ = cutShort;
        return false;
    }
    const auto readOk = [this](int id) { return this->states_[static_cast<std::size_t>(id)].read; };
    if (r.invariantsStored ? !readOk(23) : !(readOk(8) && readOk(9))) {
        if (failure_.empty())
            failure_ = r.invariantsStored ? "блок INVARIANT_7 не прочитан"
                                          : "блоки узловых масс и узловой инерции прочитаны не оба";
        return false;
    }
    try {
        FinishModalData(unitFactors, r, nullShapeNodes);
    } catch (const UnknownUnit& e) {
        failure_ = "блок SYSTEM_OF_UNITS: " + std::string(e.what());
        return false;
    }
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ContentCheck(AtomFlexData& r)
{
    std::int32_t a = contentWords[0];
    std::int32_t b = contentWords[1];
    if ((a & kAllBlocks) == kAllBlocks)
        a = kAllBlocks;
    else if ((a & kWithoutNodalBlocks) == kWithoutNodalBlocks)
        a = kWithoutNodalBlocks;
    else
        return false;

    std::int32_t selection = 0;
    for (std::int32_t candidate : kInvariantSelections)
        if ((b & candidate) == candidate) {
            selection = candidate;
            break;
        }
    switch (selection) {
    case 0xFE: r.invariantsStored = r.hasInvariants3And4 = r.hasInvariants5And8 = r.hasInvariant9 = true; break;
    case 0x7E:
    case 0x6E: r.invariantsStored = r.hasInvariants3And4 = r.hasInvariants5And8 = true; break;
    case 0x2E: r.invariantsStored = r.hasInvariants3And4 = true; break;
    default:
        r.invariantsStored = false;
        if (a != kAllBlocks)
            return false;
    }
    b = selection;
    contentWords = {a, b, 4};

    for (int id = 3; id <= 16; ++id)
        this->states_[static_cast<std::size_t>(id)].listed = ((a >> (id - 3)) & 1) != 0;
    for (int id = 18; id <= 25; ++id)
        this->states_[static_cast<std::size_t>(id)].listed = ((b >> (id - 18)) & 1) != 0;
    for (int id = 26; id <= 34; ++id)
        this->states_[static_cast<std::size_t>(id)].listed = ((4 >> (id - 26)) & 1) != 0;
    return true;
}

template <int Precision>
void MNFReader<Precision>::Skip(AtomFlexData& r, std::istream& in, int id)
{
    const auto n = static_cast<std::uint64_t>(std::max(r.nodeCount, 0));
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    switch (id) {
    case 8: SkipBytes(in, 8 + n * (4 + R)); break;
    case 9: SkipBytes(in, 4 + n * (12 + R)); break;
    case 11:
    case 12:
    case 14: SkipBytes(in, 8 + n * (12 + R)); break;
    case 15: SkipBytes(in, 4 + m * (4 + m * R)); break;
    case 18: SkipBytes(in, R); break;
    case 19: SkipBytes(in, 3 * R); break;
    case 20:
    case 21: SkipBytes(in, 4 + 3 * R * m); break;
    case 22: SkipBytes(in, 4 + 3 * R * m * m); break;
    case 23: SkipBytes(in, 9 * R); break;
    case 24: SkipBytes(in, 4 + 9 * R * m); break;
    case 25: SkipBytes(in, 4 + 9 * R * m * m); break;
    case 26: SkipBytes(in, 8 + R * m); break;
    case 27: {
        SkipBytes(in, 4);
        const auto c = static_cast<std::uint64_t>(std::max(Fields::Int(in), 0));
        SkipBytes(in, c * (6 * R * m + 260));
        break;
    }
    default: break;
    }
}

template <int Precision>
bool MNFReader<Precision>::ReadVersion(AtomFlexData&, std::istream& in)
{
    in.seekg(4);
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadHeader(AtomFlexData& r, std::istream& in)
{
    for (std::size_t k = 0; k < 7; ++k) {
        in.clear();
        in.seekg(kHeaderTexts[k].offset);
        for (int i = 0; i < kHeaderTexts[k].capacity; ++i) {
            const int c = CharacterWord(in);
            if (c == 0)
                break;
            r.headerTexts[k].push_back(static_cast<char>(c));
        }
    }
    in.clear();
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadContentSummary(AtomFlexData&, std::istream& in)
{
    in.seekg(kMnfContentSummaryOffset);
    auto set = [this](int id, bool on) {
        FEMBlockEntry& s = this->states_[static_cast<std::size_t>(id)];
        s.present = s.listed = on;
    };
    contentWords = {0, 0, 0};
    for (int id = 3, bit = 0; id <= 16; ++id, ++bit) {
        if (id == 10 || id == 11)
            Fields::Int(in);
        const bool on = Fields::Int(in) != 0;
        if (on)
            contentWords[0] |= 1 << bit;
        set(id, on);
    }
    set(17, Fields::Int(in) != 0);
    for (int id = 18, bit = 0; id <= 25; ++id, ++bit) {
        const bool on = Fields::Int(in) != 0;
        if (on)
            contentWords[1] |= 1 << bit;
        set(id, on);
    }
    for (int id = 26; id <= 34; ++id)
        set(id, Fields::Int(in) != 0);
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadNodes(AtomFlexData& r, std::istream& in)
{
    in.seekg(kMnfNodeDataOffset);
    const std::int32_t n = Fields::Int(in);
    Fields::Int(in);
    if (n < 0)
        return Fail("число узлов отрицательно");
    if (!Fits(in, static_cast<std::uint64_t>(n), 4 + 3 * R))
        return false;
    r.nodeCount = n;
    r.nodeIds.resize(static_cast<std::size_t>(n));
    r.nodeCoordinates.resize(static_cast<std::size_t>(n));
    for (std::size_t j = 0; j < r.nodeIds.size(); ++j) {
        r.nodeIds[j] = Fields::Int(in);
        r.nodeCoordinates[j].x = Real(in);
        r.nodeCoordinates[j].y = Real(in);
        r.nodeCoordinates[j].z = Real(in);
    }
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadBodyProperties(AtomFlexData& r, std::istream& in)
{
    r.sourceMass = r.mass = Real(in);
    r.centerOfMass.x = Real(in);
    r.centerOfMass.y = Real(in);
    r.centerOfMass.z = Real(in);
    double a[9];
    for (double& x : a)
        x = Real(in);
    r.inertia.xx = a[0], r.inertia.yy = a[4], r.inertia.zz = a[8];
    r.inertia.xy = a[1], r.inertia.xz = a[2], r.inertia.yz = a[5];
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadEigenvalues(AtomFlexData& r, std::istream& in)
{
    const std::int32_t m = Fields::Int(in);
    if (m < 0)
        return Fail("число мод отрицательно");
    if (!Fits(in, static_cast<std::uint64_t>(m), 4 + 5 * R))
        return false;
    r.modeCount = m;
    r.frequencies.resize(static_cast<std::size_t>(m));
    for (double& f : r.frequencies) {
        Fields::Int(in);
        Real(in);
        f = Real(in);
        Real(in), Real(in), Real(in);
    }
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadModes(AtomFlexData& r, std::istream& in)
{
    const auto n = static_cast<std::uint64_t>(std::max(r.nodeCount, 0));
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    SkipBytes(in, 8 + 4 * n);
    if (!Fits(in, m * n, 6 * R))
        return false;
    r.modeShapeStorage.resize(m * n);
    for (std::uint64_t i = 0; i < m; ++i) {
        Fields::Int(in);
        for (std::uint64_t j = 0; j < n; ++j) {
            Vector6& e = r.modeShapeStorage[i * n + j];
            for (double& x : e.v)
                x = Real(in);
            const auto tiny = [](double x) { return x >= -1e-8 && x <= 1e-8; };
            if (e[0] == 0.0 && e[3] == 0.0 && tiny(e[1]) && tiny(e[2]) && tiny(e[4]) && tiny(e[5]))
                nullShapeNodes.insert(static_cast<std::int32_t>(j));
        }
    }
    r.UseOwnedModeShapes();
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadNodalMasses(AtomFlexData& r, std::istream& in)
{
    const auto n = static_cast<std::uint64_t>(std::max(r.nodeCount, 0));
    SkipBytes(in, 8);
    if (!Fits(in, n, 4 + R))
        return false;
    r.nodalMasses.resize(n);
    bool ok = true;
    for (std::uint64_t j = 0; j < n; ++j) {
        Fields::Int(in);
        r.nodalMasses[j] = Real(in);
        if (r.nodalMasses[j] <= 0 && !nullShapeNodes.contains(static_cast<std::int32_t>(j)) && ok)
            ok = Fail("у узла " + std::to_string(r.nodeIds[j]) + " нет положительной массы");
    }
    return ok;
}

template <int Precision>
bool MNFReader<Precision>::ReadNodalInertia(AtomFlexData& r, std::istream& in)
{
    const std::int32_t c = Fields::Int(in);
    if (c < 0)
        return Fail("число записей отрицательно");
    if (!Fits(in, static_cast<std::uint64_t>(c), 12 + R))
        return false;
    r.nodalInertiaRadii.assign(static_cast<std::size_t>(std::max(r.nodeCount, 0)), 0.0);
    std::unordered_map<std::int32_t, std::size_t> position;
    position.reserve(r.nodeIds.size());
    for (std::size_t j = r.nodeIds.size(); j-- > 0;)
        position[r.nodeIds[j]] = j;  // the first match wins
    for (std::int32_t k = 0; k < c; ++k) {
        const std::int32_t id = Fields::Int(in);
        SkipBytes(in, 8);
        const double value = Real(in);
        const auto found = position.find(id);
        if (found == position.end() || found->second >= r.nodalInertiaRadii.size())
            return Fail("узел " + std::to_string(id) + " блока инерции не является узлом файла");
        double& stored = r.nodalInertiaRadii[found->second];
        if (value > stored)
            stored = value;
    }
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadUnits(AtomFlexData& r, std::istream& in)
{
    for (std::string* name : {&r.massUnit, &r.lengthUnit, &r.timeUnit, &r.forceUnit}) {
        std::string text;
        bool ended = false;
        for (int i = 0; i < 16; ++i) {
            const int c = CharacterWord(in);
            if (c == 0)
                ended = true;
            if (!ended)
                text.push_back(static_cast<char>(c));
        }
        *name = text;
    }
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadFaces(AtomFlexData& r, std::istream& in)
{
    SkipBytes(in, 8);
    const std::int32_t f = Fields::Int(in);
    const std::int32_t l = Fields::Int(in);
    if (f < 0 || l < f)
        return Fail("числа граней не согласованы");
    if (!Fits(in, static_cast<std::uint64_t>(l), 4))
        return false;
    r.faceCount = f;
    r.faceNodeListLength = l - f;
    r.faceSizes.resize(static_cast<std::size_t>(f));
    r.faceOffsets.resize(static_cast<std::size_t>(f));
    r.faceNodes.clear();
    r.faceNodes.reserve(static_cast<std::size_t>(l - f));
    std::int64_t total = 0;
    for (std::size_t i = 0; i < r.faceSizes.size(); ++i) {
        const std::int32_t size = Fields::Int(in);
        if (size < 0 || total + size > l - f)
            return Fail("грань выходит за пределы списка узлов граней");
        r.faceSizes[i] = size;
        r.faceOffsets[i] = static_cast<std::int32_t>(total);
        total += size;
        for (std::int32_t k = 0; k < size; ++k) {
            const std::int32_t node = Fields::Int(in);
            if (node < 0 || node >= r.nodeCount)
                return Fail("грань ссылается на узел за пределами списка узлов");
            r.faceNodes.push_back(node);
        }
    }
    if (total != l - f)
        return Fail("грани не заполняют список узлов граней");
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadInterfaceNodes(AtomFlexData& r, std::istream& in)
{
    const std::int32_t c = Fields::Int(in);
    if (c < 0)
        return Fail("число узлов интерфейса отрицательно");
    if (!Fits(in, static_cast<std::uint64_t>(c), 4))
        return false;
    r.interfaceNodeCount = c;
    r.interfaceNodeIndices.resize(static_cast<std::size_t>(c));
    for (std::int32_t& at : r.interfaceNodeIndices) {
        at = Fields::Int(in);
        if (at < 0 || at >= r.nodeCount)
            return Fail("узел интерфейса за пределами списка узлов");
    }
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadNodeTable(AtomFlexData& r, std::istream& in, std::int32_t& count,
                                         std::vector<std::int32_t>& ids, std::vector<Vector6>& storage)
{
    SkipBytes(in, 4);
    const std::int32_t s = Fields::Int(in);
    if (s < 0)
        return Fail("число узлов таблицы отрицательно");
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    if (!Fits(in, static_cast<std::uint64_t>(s), 4) || !Fits(in, m * static_cast<std::uint64_t>(s), 6 * R))
        return false;
    count = s;
    ids.resize(static_cast<std::size_t>(s));
    for (std::int32_t& id : ids)
        id = Fields::Int(in);
    storage.resize(m * static_cast<std::uint64_t>(s));
    for (std::uint64_t i = 0; i < m; ++i) {
        Fields::Int(in);
        for (std::uint64_t j = 0; j < static_cast<std::uint64_t>(s); ++j)
            for (double& x : storage[i * static_cast<std::uint64_t>(s) + j].v)
                x = Real(in);
    }
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadModalStress(AtomFlexData& r, std::istream& in)
{
    if (!ReadNodeTable(r, in, r.stressNodeCount, r.stressNodeIds, r.modalStressStorage))
        return false;
    r.hasModalStress = true;
    r.UseOwnedModalStress();
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadModalStrain(AtomFlexData& r, std::istream& in)
{
    if (!ReadNodeTable(r, in, r.strainNodeCount, r.strainNodeIds, r.modalStrainStorage))
        return false;
    r.hasModalStrain = true;
    r.UseOwnedModalStrain();
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadInvariant2(AtomFlexData& r, std::istream& in)
{
    const double x = Real(in), y = Real(in), z = Real(in);
    r.invariant2 = Matrix3{{0, -z, y, z, 0, -x, -y, x, 0}};
    return true;
}

namespace {

// M x values, M y values, M z values.
template <typename ReadReal>
void ComponentRows(Vector3* out, std::uint64_t m, ReadReal real)
{
    for (std::uint64_t i = 0; i < m; ++i)
        out[i].x = real();
    for (std::uint64_t i = 0; i < m; ++i)
        out[i].y = real();
    for (std::uint64_t i = 0; i < m; ++i)
        out[i].z = real();
}

}  // namespace

template <int Precision>
bool MNFReader<Precision>::ReadModeVectors(AtomFlexData& r, std::istream& in, std::vector<Vector3>& list,
                                           std::uint64_t blocks)
{
    // After an unused word: per block, M x values, M y values and M z values (blocks of 1 or M).
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    SkipBytes(in, 4);
    if (!Fits(in, m * std::max<std::uint64_t>(blocks, 1), 3 * R))
        return false;
    list.resize(m * std::max<std::uint64_t>(blocks, 1));
    for (std::uint64_t b = 0; b < std::max<std::uint64_t>(blocks, 1); ++b)
        ComponentRows(list.data() + b * m, m, [&] { return Real(in); });
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadModeMatrices(AtomFlexData& r, std::istream& in, std::vector<Matrix3>& list, bool pairs)
{
    // After an unused word: M (or M·M) matrices of 9 reals, row-major.
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    const std::uint64_t count = pairs ? m * m : m;
    SkipBytes(in, 4);
    if (!Fits(in, count, 9 * R))
        return false;
    list.resize(count);
    for (Matrix3& a : list)
        for (double& x : a.m)
            x = Real(in);
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadInvariant3(AtomFlexData& r, std::istream& in)
{
    return ReadModeVectors(r, in, r.invariant3, 1);
}

template <int Precision>
bool MNFReader<Precision>::ReadInvariant4(AtomFlexData& r, std::istream& in)
{
    return ReadModeVectors(r, in, r.invariant4, 1);
}

template <int Precision>
bool MNFReader<Precision>::ReadInvariant5(AtomFlexData& r, std::istream& in)
{
    return ReadModeVectors(r, in, r.invariant5, static_cast<std::uint64_t>(std::max(r.modeCount, 0)));
}

template <int Precision>
bool MNFReader<Precision>::ReadInvariant7(AtomFlexData& r, std::istream& in)
{
    double a[9];
    for (double& x : a)
        x = Real(in);
    const double d = std::max({a[0], a[4], a[8]});
    if (d == 0.0)
        return Fail("диагональ тензора инерции нулевая");
    for (int k : {0, 4, 8})
        if (a[k] == 0.0)
            a[k] = d;
    r.invariant7.xx = a[0], r.invariant7.yy = a[4], r.invariant7.zz = a[8];
    r.invariant7.xy = a[1], r.invariant7.xz = a[2], r.invariant7.yz = a[5];
    return true;
}

template <int Precision>
bool MNFReader<Precision>::ReadInvariant8(AtomFlexData& r, std::istream& in)
{
    return ReadModeMatrices(r, in, r.invariant8, false);
}

template <int Precision>
bool MNFReader<Precision>::ReadInvariant9(AtomFlexData& r, std::istream& in)
{
    return ReadModeMatrices(r, in, r.invariant9, true);
}

template class MNFReader<0>;
template class MNFReader<1>;

}  // namespace Mekvora::FlexBody
