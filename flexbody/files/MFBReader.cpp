#include "flexbody/files/MFBReader.h"

#include <cstring>

#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include "flexbody/files/BinaryFields.h"
#include "flexbody/files/FlexBlockNames.h"

namespace Mekvora::FlexBody {

namespace {

using Fields = LittleEndianFields;
namespace bip = boost::interprocess;

}  // namespace

template <int Version, int Precision>
MFBReader<Version, Precision>::MFBReader(std::filesystem::path path) : Base(std::move(path), kMfbBlockCount)
{
    this->Bind(0, this, &MFBReader::ReadVersion);
    this->Bind(1, this, &MFBReader::ReadHeader);
    this->Bind(2, this, &MFBReader::ReadContentSummary);
    this->Bind(3, this, &MFBReader::ReadNodes);
    this->Bind(5, this, &MFBReader::ReadBodyProperties);
    this->Bind(6, this, &MFBReader::ReadEigenvalues);
    this->Bind(7, this, &MFBReader::ReadModes);
    this->Bind(8, this, &MFBReader::ReadNodalMasses);
    this->Bind(9, this, &MFBReader::ReadNodalInertia);
    this->Bind(10, this, &MFBReader::ReadFaces);
    this->Bind(11, this, &MFBReader::ReadInterfaceNodes);
    this->Bind(12, this, &MFBReader::ReadDamping);
    this->Bind(13, this, &MFBReader::ReadVisualization);
    this->Bind(14, this, &MFBReader::ReadModalStress);
    this->Bind(15, this, &MFBReader::ReadInvariant2);
    this->Bind(16, this, &MFBReader::ReadInvariant3);
    this->Bind(17, this, &MFBReader::ReadInvariant4);
    this->Bind(18, this, &MFBReader::ReadInvariant5);
    this->Bind(19, this, &MFBReader::ReadInvariant7);
    this->Bind(20, this, &MFBReader::ReadInvariant8);
    this->Bind(21, this, &MFBReader::ReadInvariant9);
    this->Bind(22, this, &MFBReader::ReadModalStrain);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::read(AtomFlexData& record, std::istream& in)
{
    failure_.clear();
    for (FEMBlockEntry& s : this->states_)
        s.present = s.listed = s.read = false;

    auto run = [&](int id) {
        FEMBlockEntry& state = this->states_[static_cast<std::size_t>(id)];
        const std::string& keyword = mfbBlockNames.at(id);
        const auto block = record.blocks.find(keyword);
        if (block == record.blocks.end()) {
            state.read = false;
            return false;
        }
        block->second.present = true;
        in.clear();
        const std::istream::pos_type start = in.tellg();
        reason_.clear();
        const FEMReadHandler& handler = this->handlers_[static_cast<std::size_t>(id)].handler;
        // A listed block without a reader fails like a damaged one: its data cannot be passed over.
        const bool ok = handler ? handler(record, in) : (reason_ = "у блока нет обработчика", false);
        block->second.read = ok;
        state.read = ok;
        if (!ok && failure_.empty())
            failure_ = "блок " + keyword + " (байт " + std::to_string(static_cast<long long>(start)) +
                       "): " + (reason_.empty() ? std::string("повреждён или обрезан") : reason_);
        return ok;
    };

    for (int id = 0; id <= 2; ++id)
        if (!run(id))
            return false;
    for (int id = 3; id < kMfbBlockCount; ++id)
        if (this->states_[static_cast<std::size_t>(id)].present)
            run(id);
    for (const FEMBlockEntry& s : this->states_)
        if (s.present && !s.read)
            return false;
    return true;
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::Fail(const char* reason)
{
    reason_ = reason;
    return false;
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::Terminated(std::istream& in)
{
    if (Fields::Int(in) == -1)
        return true;
    reason_ = "блок не заканчивается признаком конца";
    return false;
}

template <int Version, int Precision>
double MFBReader<Version, Precision>::Real(std::istream& in)
{
    return Fields::Real(in, Precision == 1);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::Fits(std::istream& in, std::uint64_t count, std::uint64_t recordBytes)
{
    return CountFits(in, count, recordBytes, reason_);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadTable(std::istream& in, std::uint64_t count, std::vector<Vector6>& storage,
                                              Vector6Table& view, std::uint64_t& viewCount,
                                              std::shared_ptr<const void>& mapping)
{
    constexpr std::uint64_t realBytes = Precision == 1 ? 8 : 4;
    if (!Fits(in, count, 6 * realBytes))
        return false;
    if constexpr (Precision == 1) {
        storage.clear();
        if (count == 0) {
            mapping.reset();
            view = Vector6Table();
            viewCount = 0;
            return true;
        }
        const auto offset = static_cast<bip::offset_t>(in.tellg());
        const std::uint64_t size = count * 48;
        try {
            const bip::file_mapping file(this->path_.c_str(), bip::read_only);
            auto region =
                std::make_shared<bip::mapped_region>(file, bip::read_only, offset, static_cast<std::size_t>(size));
            view = Vector6Table(region->get_address(), count);
            viewCount = count;
            mapping = std::move(region);
        } catch (const bip::interprocess_exception& e) {
            reason_ = std::string("таблицу не удаётся отобразить в память: ") + e.what();
            return false;
        }
        in.seekg(static_cast<std::streamoff>(size), std::ios::cur);
    } else {
        storage.resize(count);
        for (Vector6& entry : storage)
            for (double& x : entry.v)
                x = Real(in);
        mapping.reset();
        view = Vector6Table(storage.data(), count);
        viewCount = count;
    }
    return true;
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadVersion(AtomFlexData&, std::istream& in)
{
    in.seekg(8);
    if constexpr (Version == 12)
        return true;
    else
        return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadHeader(AtomFlexData& r, std::istream& in)
{
    if constexpr (Version == 12) {
        r.hasModalStress = Fields::Int(in) != 0;
        r.hasModalStrain = Fields::Int(in) != 0;
    }
    r.invariantsStored = Fields::Int(in) != 0;
    r.hasInvariants3And4 = Fields::Int(in) != 0;
    r.hasInvariants5And8 = Fields::Int(in) != 0;
    r.hasInvariant9 = Fields::Int(in) != 0;
    if constexpr (Version == 13) {
        in.seekg(4, std::ios::cur);
        for (std::string& text : r.headerTexts) {
            text.clear();
            for (;;) {
                const int c = in.get();
                if (c == std::char_traits<char>::eof() || in.tellg() > kMfbSummaryEnd)
                    return Fail("текст заголовка не заканчивается в пределах заголовка");
                if (c == 0)
                    break;
                text.push_back(static_cast<char>(c));
            }
            in.seekg(3, std::ios::cur);
        }
    }
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadContentSummary(AtomFlexData&, std::istream& in)
{
    auto list = [this](int id, bool on) {
        FEMBlockEntry& s = this->states_[static_cast<std::size_t>(id)];
        s.present = s.listed = on;
    };
    if constexpr (Version == 13) {
        for (int id = 0; id < kMfbBlockCount; ++id)
            list(id, Fields::Int(in) != 0);
        in.seekg(kMfbSummaryEnd);
    } else {
        for (int id = 1; id <= 22; ++id)
            if (id != 4)
                list(id, Fields::Int(in) != 0);
    }
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadNodes(AtomFlexData& r, std::istream& in)
{
    in.seekg(kMfbNodeDataOffset);
    const std::int32_t n = Fields::Int(in);
    if (n < 0)
        return Fail("число узлов отрицательно");
    if (!Fits(in, static_cast<std::uint64_t>(n), 4 + 3 * (Precision == 1 ? 8 : 4)))
        return false;
    const auto count = static_cast<std::size_t>(n);
    r.nodeCount = n;
    r.nodeIds.resize(count);
    r.nodeCoordinates.resize(count);
    r.nodeIndices.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        r.nodeIds[j] = Fields::Int(in);
        r.nodeCoordinates[j].x = Real(in);
        r.nodeCoordinates[j].y = Real(in);
        r.nodeCoordinates[j].z = Real(in);
        r.nodeIndices[j] = static_cast<std::uint32_t>(j);
    }
    return Terminated(in);
}

template <int Version, int Precision>
void MFBReader<Version, Precision>::ReadTensor(std::istream& in, SymMatrix3& j)
{
    // Version 13 stores xx, yy, zz, xy, xz, yz; version 12 the rows of the upper triangle.
    if constexpr (Version == 13) {
        j.xx = Real(in), j.yy = Real(in), j.zz = Real(in);
        j.xy = Real(in), j.xz = Real(in), j.yz = Real(in);
    } else {
        j.xx = Real(in), j.xy = Real(in), j.xz = Real(in);
        j.yy = Real(in), j.yz = Real(in), j.zz = Real(in);
    }
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadBodyProperties(AtomFlexData& r, std::istream& in)
{
    if constexpr (Version == 13) {
        r.sourceMass = Real(in);
        r.mass = Real(in);
    } else {
        r.sourceMass = r.mass = Real(in);
    }
    r.centerOfMass.x = Real(in);
    r.centerOfMass.y = Real(in);
    r.centerOfMass.z = Real(in);
    ReadTensor(in, r.inertia);
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadEigenvalues(AtomFlexData& r, std::istream& in)
{
    const std::int32_t m = Fields::Int(in);
    if (m < 0)
        return Fail("число мод отрицательно");
    if (!Fits(in, static_cast<std::uint64_t>(m), Precision == 1 ? 8 : 4))
        return false;
    r.modeCount = m;
    r.frequencies.resize(static_cast<std::size_t>(m));
    for (double& f : r.frequencies)
        f = Real(in);
    const std::int32_t k = Fields::Int(in);
    if (k < 0)
        return Fail("число выбранных мод отрицательно");
    if (!Fits(in, static_cast<std::uint64_t>(k), 4))
        return false;
    r.selectedModeCount = k;
    r.selectedModes.resize(static_cast<std::size_t>(k));
    // A mode selected twice gives the body two equal modal coordinates: its mass matrix is singular.
    std::vector<bool> selected(static_cast<std::size_t>(m), false);
    for (std::int32_t& i : r.selectedModes) {
        i = Fields::Int(in);
        if (i < 0 || i >= m)
            return Fail("выбранная мода не является модой файла");
        if (selected[static_cast<std::size_t>(i)])
            return Fail("мода выбрана дважды");
        selected[static_cast<std::size_t>(i)] = true;
    }
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadModes(AtomFlexData& r, std::istream& in)
{
    Fields::Int(in);
    Fields::Int(in);
    const std::uint64_t count =
        static_cast<std::uint64_t>(std::max(r.modeCount, 0)) * static_cast<std::uint64_t>(std::max(r.nodeCount, 0));
    return ReadTable(in, count, r.modeShapeStorage, r.modeShapes, r.modeShapeCount, r.modeShapeMapping) &&
           Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadNodalMasses(AtomFlexData& r, std::istream& in)
{
    Fields::Int(in);
    const auto n = static_cast<std::uint64_t>(std::max(r.nodeCount, 0));
    if (!Fits(in, n, Precision == 1 ? 8 : 4))
        return false;
    r.nodalMasses.resize(n);
    for (double& m : r.nodalMasses)
        m = Real(in);
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadNodalInertia(AtomFlexData& r, std::istream& in)
{
    Fields::Int(in);
    const auto n = static_cast<std::uint64_t>(std::max(r.nodeCount, 0));
    if (!Fits(in, n, Precision == 1 ? 8 : 4))
        return false;
    r.nodalInertiaRadii.resize(n);
    for (double& x : r.nodalInertiaRadii)
        x = Real(in);
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadFaces(AtomFlexData& r, std::istream& in)
{
    const std::int32_t f = Fields::Int(in);
    const std::int32_t l = Fields::Int(in);
    if (f < 0 || l < 0)
        return Fail("число граней отрицательно");
    if (!Fits(in, static_cast<std::uint64_t>(l) + 2 * static_cast<std::uint64_t>(f), 4))
        return false;
    r.faceCount = f;
    r.faceNodeListLength = l;
    r.faceNodes.resize(static_cast<std::size_t>(l));
    r.faceOffsets.resize(static_cast<std::size_t>(f));
    r.faceSizes.resize(static_cast<std::size_t>(f));
    for (std::int32_t& node : r.faceNodes)
        node = Fields::Int(in);
    for (std::int32_t& offset : r.faceOffsets)
        offset = Fields::Int(in);
    for (std::int32_t& size : r.faceSizes)
        size = Fields::Int(in);
    for (std::int32_t node : r.faceNodes)
        if (node < 0 || node >= r.nodeCount)
            return Fail("грань ссылается на узел за пределами списка узлов");
    for (std::size_t i = 0; i < r.faceOffsets.size(); ++i)
        if (r.faceOffsets[i] < 0 || r.faceSizes[i] < 0 ||
            static_cast<std::int64_t>(r.faceOffsets[i]) + r.faceSizes[i] > l)
            return Fail("грань выходит за пределы списка узлов граней");
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadInterfaceNodes(AtomFlexData& r, std::istream& in)
{
    const std::int32_t count = Fields::Int(in);
    if (count < 0)
        return Fail("число узлов интерфейса отрицательно");
    if (!Fits(in, static_cast<std::uint64_t>(count), 4))
        return false;
    r.interfaceNodeCount = count;
    r.interfaceNodeIndices.resize(static_cast<std::size_t>(count));
    r.interfaceNodeIds.resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < r.interfaceNodeIndices.size(); ++k) {
        const std::int32_t at = Fields::Int(in);
        if (at < 0 || static_cast<std::size_t>(at) >= r.nodeIds.size())
            return Fail("узел интерфейса за пределами списка узлов");
        r.interfaceNodeIndices[k] = at;
        r.interfaceNodeIds[k] = r.nodeIds[static_cast<std::size_t>(at)];
    }
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadDamping(AtomFlexData& r, std::istream& in)
{
    ModalDamping& d = r.damping;
    d.model = Fields::Int(in);
    d.ksiOrAlpha = Real(in);
    d.beta = Real(in);
    const auto k = static_cast<std::uint64_t>(std::max(r.selectedModeCount, 0));
    if (!Fits(in, (Version == 13 ? 2 : 1) * k, Precision == 1 ? 8 : 4))
        return false;
    d.coefficients.resize(k);
    for (double& c : d.coefficients)
        c = Real(in);
    if constexpr (Version == 13) {
        d.ratios.resize(k);
        for (double& z : d.ratios)
            z = Real(in);
    } else {
        // Version 12 stores no ratios: both lists follow from the model and the selected frequencies.
        std::vector<double> selected;
        selected.reserve(r.selectedModes.size());
        for (std::int32_t i : r.selectedModes)
            if (i >= 0 && static_cast<std::size_t>(i) < r.frequencies.size())
                selected.push_back(r.frequencies[static_cast<std::size_t>(i)]);
        r.selectedFrequencies = selected;
        d.Recompute(selected);
    }
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadVisualization(AtomFlexData& r, std::istream& in)
{
    r.axesSize = Real(in);
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    if (!Fits(in, 2 * m, Precision == 1 ? 8 : 4))
        return false;
    r.modeForceScales.resize(m);
    r.modeMomentScales.resize(m);
    for (double& x : r.modeForceScales)
        x = Real(in);
    for (double& x : r.modeMomentScales)
        x = Real(in);
    return Terminated(in);
}

namespace {

// Node identifiers of a stress or strain table: a count and as many identifiers.
bool ReadTableNodes(std::istream& in, std::int32_t& count, std::vector<std::int32_t>& ids, std::string& reason)
{
    Fields::Int(in);  // the mode count: the EIGENVALUES block's is used
    count = Fields::Int(in);
    if (count < 0) {
        reason = "число узлов таблицы отрицательно";
        return false;
    }
    if (!CountFits(in, static_cast<std::uint64_t>(count), 4, reason))
        return false;
    ids.resize(static_cast<std::size_t>(count));
    for (std::int32_t& id : ids)
        id = Fields::Int(in);
    return true;
}

}  // namespace

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadModalStress(AtomFlexData& r, std::istream& in)
{
    if (!ReadTableNodes(in, r.stressNodeCount, r.stressNodeIds, reason_))
        return false;
    r.hasModalStress = true;
    const std::uint64_t count =
        static_cast<std::uint64_t>(std::max(r.modeCount, 0)) * static_cast<std::uint64_t>(r.stressNodeCount);
    return ReadTable(in, count, r.modalStressStorage, r.modalStress, r.modalStressCount, r.modalStressMapping) &&
           Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadModalStrain(AtomFlexData& r, std::istream& in)
{
    if (!ReadTableNodes(in, r.strainNodeCount, r.strainNodeIds, reason_))
        return false;
    r.hasModalStrain = true;
    const std::uint64_t count =
        static_cast<std::uint64_t>(std::max(r.modeCount, 0)) * static_cast<std::uint64_t>(r.strainNodeCount);
    return ReadTable(in, count, r.modalStrainStorage, r.modalStrain, r.modalStrainCount, r.modalStrainMapping) &&
           Terminated(in);
}

template <int Version, int Precision>
template <typename Record>
bool MFBReader<Version, Precision>::ReadRecords(std::istream& in, std::vector<Record>& list, std::uint64_t count)
{
    constexpr std::uint64_t reals = sizeof(Record) / sizeof(double);
    if (!Fits(in, count, reals * (Precision == 1 ? 8 : 4)))
        return false;
    list.resize(count);
    for (Record& record : list) {
        double values[reals];
        for (double& x : values)
            x = Real(in);
        std::memcpy(&record, values, sizeof values);
    }
    return true;
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadInvariant2(AtomFlexData& r, std::istream& in)
{
    for (double& x : r.invariant2.m)
        x = Real(in);
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadInvariant3(AtomFlexData& r, std::istream& in)
{
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    return ReadRecords(in, r.invariant3, m) && Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadInvariant4(AtomFlexData& r, std::istream& in)
{
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    return ReadRecords(in, r.invariant4, m) && Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadInvariant5(AtomFlexData& r, std::istream& in)
{
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    return ReadRecords(in, r.invariant5, m * m) && Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadInvariant7(AtomFlexData& r, std::istream& in)
{
    ReadTensor(in, r.invariant7);
    return Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadInvariant8(AtomFlexData& r, std::istream& in)
{
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    return ReadRecords(in, r.invariant8, m) && Terminated(in);
}

template <int Version, int Precision>
bool MFBReader<Version, Precision>::ReadInvariant9(AtomFlexData& r, std::istream& in)
{
    const auto m = static_cast<std::uint64_t>(std::max(r.modeCount, 0));
    return ReadRecords(in, r.invariant9, m * m) && Terminated(in);
}

template class MFBReader<12, 0>;
template class MFBReader<12, 1>;
template class MFBReader<13, 0>;
template class MFBReader<13, 1>;

}  // namespace Mekvora::FlexBody
