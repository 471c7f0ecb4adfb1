#include "flexbody/files/MFBWriter.h"

#include <fstream>
#include <random>
#include <system_error>

#include "flexbody/files/BinaryFields.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBReader.h"

namespace Mekvora::FlexBody {

namespace {

using Fields = LittleEndianFields;

template <int Precision>
void Real(std::ostream& out, double x)
{
    Fields::Real(out, x, Precision == 1);
}

template <int Precision>
void Table(std::ostream& out, const Vector6Table& table)
{
    for (std::uint64_t i = 0; i < table.size(); ++i) {
        const Vector6 entry = table[i];
        for (double x : entry.v)
            Real<Precision>(out, x);
    }
}

template <int Precision>
void Vectors(std::ostream& out, const std::vector<Vector3>& list)
{
    for (const Vector3& v : list) {
        Real<Precision>(out, v.x);
        Real<Precision>(out, v.y);
        Real<Precision>(out, v.z);
    }
}

template <int Precision>
void Matrices(std::ostream& out, const std::vector<Matrix3>& list)
{
    for (const Matrix3& a : list)
        for (double x : a.m)
            Real<Precision>(out, x);
}

template <int Precision>
void Reals(std::ostream& out, const std::vector<double>& list)
{
    for (double x : list)
        Real<Precision>(out, x);
}

// The damping of the selected modes, one coefficient and one ratio each, as the file holds them after the modes'
// selection. Lists of another length (kept for every mode of the file, or from before the selection changed) were
// written at their own length, and the blocks after them were read from the wrong place: the file did not read back.
// Lists for every mode of the file give the entries of the selected ones; others are computed again by the model
// from the selected modes' frequencies (a model outside 0 to 2, which has no rule, gets zeros for what it lacks).
ModalDamping SelectedDamping(const AtomFlexData& r)
{
    ModalDamping d = r.damping;
    const std::size_t k = r.selectedModes.size();
    if (d.coefficients.size() == k && d.ratios.size() == k)
        return d;
    const auto mode = [&r](std::int32_t i) {
        return i >= 0 && static_cast<std::size_t>(i) < r.frequencies.size() ? static_cast<std::size_t>(i)
                                                                            : r.frequencies.size();
    };
    const std::size_t m = r.frequencies.size();
    if (d.coefficients.size() == m && d.ratios.size() == m) {
        d.coefficients.clear();
        d.ratios.clear();
        for (const std::int32_t i : r.selectedModes) {
            const std::size_t at = mode(i);
            d.coefficients.push_back(at < m ? r.damping.coefficients[at] : 0.0);
            d.ratios.push_back(at < m ? r.damping.ratios[at] : 0.0);
        }
        return d;
    }
    std::vector<double> frequencies;
    for (const std::int32_t i : r.selectedModes)
        frequencies.push_back(mode(i) < m ? r.frequencies[mode(i)] : 0.0);
    d.Recompute(frequencies);
    d.coefficients.resize(k, 0.0);
    d.ratios.resize(k, 0.0);
    return d;
}

void Ints(std::ostream& out, const std::vector<std::int32_t>& list)
{
    for (std::int32_t x : list)
        Fields::Int(out, x);
}

std::int32_t Count(std::size_t n) { return static_cast<std::int32_t>(n); }

}  // namespace

template <int Precision>
MFBWriter<Precision>::MFBWriter()
{
    handlers_.resize(kMfbBlockCount);
    for (int i = 0; i < kMfbBlockCount; ++i)
        handlers_[static_cast<std::size_t>(i)].id = i;
    auto bind = [this](int id, Handler h) { handlers_[static_cast<std::size_t>(id)].handler = std::move(h); };
    constexpr int P = Precision;

    bind(0, [](AtomFlexData&, std::ostream& out) {
        Fields::Int(out, Precision);
        Fields::Int(out, 13);
    });
    bind(1, [](AtomFlexData& r, std::ostream& out) {
        Fields::Int(out, r.invariantsStored ? 1 : 0);
        Fields::Int(out, r.hasInvariants3And4 ? 1 : 0);
        Fields::Int(out, r.hasInvariants5And8 ? 1 : 0);
        Fields::Int(out, r.hasInvariant9 ? 1 : 0);
        Fields::Int(out, 0);
        for (const std::string& text : r.headerTexts) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            Fields::Int(out, 0);
        }
    });
    bind(2, [](AtomFlexData& r, std::ostream& out) {
        for (int id = 0; id < kMfbBlockCount; ++id) {
            const auto block = r.blocks.find(mfbBlockNames.at(id));
            Fields::Int(out, block != r.blocks.end() && block->second.present ? 1 : 0);
        }
        const auto here = static_cast<std::int64_t>(out.tellp());
        for (std::int64_t i = here; i < kMfbSummaryEnd; ++i)
            out.put(0);
    });
    bind(3, [](AtomFlexData& r, std::ostream& out) {
        const std::size_t n = std::min(r.nodeIds.size(), r.nodeCoordinates.size());
        Fields::Int(out, Count(n));
        for (std::size_t j = 0; j < n; ++j) {
            Fields::Int(out, r.nodeIds[j]);
            Real<P>(out, r.nodeCoordinates[j].x);
            Real<P>(out, r.nodeCoordinates[j].y);
            Real<P>(out, r.nodeCoordinates[j].z);
        }
    });
    bind(5, [](AtomFlexData& r, std::ostream& out) {
        Real<P>(out, r.sourceMass);
        Real<P>(out, r.mass);
        Real<P>(out, r.centerOfMass.x);
        Real<P>(out, r.centerOfMass.y);
        Real<P>(out, r.centerOfMass.z);
        for (double x : {r.inertia.xx, r.inertia.yy, r.inertia.zz, r.inertia.xy, r.inertia.xz, r.inertia.yz})
            Real<P>(out, x);
    });
    bind(6, [](AtomFlexData& r, std::ostream& out) {
        Fields::Int(out, Count(r.frequencies.size()));
        Reals<P>(out, r.frequencies);
        Fields::Int(out, Count(r.selectedModes.size()));
        Ints(out, r.selectedModes);
    });
    bind(7, [](AtomFlexData& r, std::ostream& out) {
        Fields::Int(out, r.modeCount);
        Fields::Int(out, r.nodeCount);
        Table<P>(out, r.modeShapes);
    });
    bind(8, [](AtomFlexData& r, std::ostream& out) {
        Fields::Int(out, Count(r.nodalMasses.size()));
        Reals<P>(out, r.nodalMasses);
    });
    bind(9, [](AtomFlexData& r, std::ostream& out) {
        Fields::Int(out, Count(r.nodalInertiaRadii.size()));
        Reals<P>(out, r.nodalInertiaRadii);
    });
    bind(10, [](AtomFlexData& r, std::ostream& out) {
        Fields::Int(out, Count(r.faceOffsets.size()));
        Fields::Int(out, Count(r.faceNodes.size()));
        Ints(out, r.faceNodes);
        Ints(out, r.faceOffsets);
        Ints(out, r.faceSizes);
    });
    bind(11, [](AtomFlexData& r, std::ostream& out) {
        Fields::Int(out, Count(r.interfaceNodeIndices.size()));
        Ints(out, r.interfaceNodeIndices);
    });
    bind(12, [](AtomFlexData& r, std::ostream& out) {
        const ModalDamping d = SelectedDamping(r);
        Fields::Int(out, d.model);
        Real<P>(out, d.ksiOrAlpha);
        Real<P>(out, d.beta);
        Reals<P>(out, d.coefficients);
        Reals<P>(out, d.ratios);
    });
    bind(13, [](AtomFlexData& r, std::ostream& out) {
        Real<P>(out, r.axesSize);
        Reals<P>(out, r.modeForceScales);
        Reals<P>(out, r.modeMomentScales);
    });
    bind(14, [](AtomFlexData& r, std::ostream& out) {
        Fields::Int(out, r.modeCount);
        Fields::Int(out, Count(r.stressNodeIds.size()));
        Ints(out, r.stressNodeIds);
        Table<P>(out, r.modalStress);
    });
    bind(15, [](AtomFlexData& r, std::ostream& out) {
        for (double x : r.invariant2.m)
            Real<P>(out, x);
    });
    bind(16, [](AtomFlexData& r, std::ostream& out) { Vectors<P>(out, r.invariant3); });
    bind(17, [](AtomFlexData& r, std::ostream& out) { Vectors<P>(out, r.invariant4); });
    bind(18, [](AtomFlexData& r, std::ostream& out) { Vectors<P>(out, r.invariant5); });
    bind(19, [](AtomFlexData& r, std::ostream& out) {
        const SymMatrix3& j = r.invariant7;
        for (double x : {j.xx, j.yy, j.zz, j.xy, j.xz, j.yz})
            Real<P>(out, x);
    });
    bind(20, [](AtomFlexData& r, std::ostream& out) { Matrices<P>(out, r.invariant8); });
    bind(21, [](AtomFlexData& r, std::ostream& out) { Matrices<P>(out, r.invariant9); });
    bind(22, [](AtomFlexData& r, std::ostream& out) {
        Fields::Int(out, r.modeCount);
        Fields::Int(out, Count(r.strainNodeIds.size()));
        Ints(out, r.strainNodeIds);
        Table<P>(out, r.modalStrain);
    });
}

template <int Precision>
bool MFBWriter<Precision>::write(AtomFlexData& record, std::ostream& out)
{
    failure_.clear();
    std::size_t textBytes = 0;
    for (const std::string& text : record.headerTexts) {
        if (text.find('\0') != std::string::npos) {
            failure_ = "a header text holds a zero byte";
            return false;
        }
        textBytes += text.size();
    }
    if (textBytes > kMfbHeaderTextBytes) {
        failure_ = "the header texts take " + std::to_string(textBytes) + " bytes, more than the " +
                   std::to_string(kMfbHeaderTextBytes) + " the header holds";
        return false;
    }
    for (int id = 0; id <= 2; ++id) {
        handlers_[static_cast<std::size_t>(id)].handler(record, out);
        Fields::Int(out, -1);
    }
    for (int id = 3; id < kMfbBlockCount; ++id) {
        const Handler& handler = handlers_[static_cast<std::size_t>(id)].handler;
        if (!handler)
            continue;
        const auto block = record.blocks.find(mfbBlockNames.at(id));
        if (block == record.blocks.end() || !block->second.present)
            continue;
        handler(record, out);
        Fields::Int(out, -1);
    }
    return true;
}

template class MFBWriter<0>;
template class MFBWriter<1>;

bool WriteMFBFile(AtomFlexData& record, const std::filesystem::path& path, int precision, std::string* failure)
{
    auto fail = [&](std::string why) {
        if (failure)
            *failure = std::move(why);
        return false;
    };
    if (precision != 0 && precision != 1)
        return fail("the precision must be 0 (single) or 1 (double)");
    // The file keeps interface nodes by their positions among the nodes; a node dropped from the record
    // (a modal neutral file's node whose shapes were null) has none, and the file would not read back.
    const auto interfaceBlock = record.blocks.find(mfbBlockNames.at(11));
    if (interfaceBlock != record.blocks.end() && interfaceBlock->second.present)
        for (std::size_t k = 0; k < record.interfaceNodeIndices.size(); ++k) {
            const std::int32_t at = record.interfaceNodeIndices[k];
            if (at < 0 || static_cast<std::size_t>(at) >= record.nodeIds.size())
                return fail("INTERFACE_NODES: interface node " +
                            (k < record.interfaceNodeIds.size() ? std::to_string(record.interfaceNodeIds[k])
                                                                : "#" + std::to_string(k)) +
                            " is not among the nodes of the body");
        }

    std::random_device random;
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(random() % 1000000);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail("the file " + temporary.string() + " cannot be created");
        std::unique_ptr<IFEMWriter> writer;
        if (precision == 0)
            writer = std::make_unique<MFBWriter<0>>();
        else
            writer = std::make_unique<MFBWriter<1>>();
        const bool written = writer->write(record, out);
        out.close();
        if (!written || !out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return fail(written ? "the file " + path.string() + " could not be written in full" : writer->failure());
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail("the file " + path.string() + " cannot be replaced: " + error.message());
    }
    return true;
}

}  // namespace Mekvora::FlexBody
