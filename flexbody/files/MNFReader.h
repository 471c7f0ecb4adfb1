// Readers of modal neutral files (big-endian, 4- or 8-byte reals): the blocks a flexible body needs are
// read into the record, the others passed over by their lengths, and a successful read is finished into
// SI units (ModalFinishing.h).
#pragma once

#include <array>
#include <filesystem>
#include <set>

#include "flexbody/files/FEMReader.h"
#include "flexbody/files/ModalFinishing.h"

namespace Mekvora::FlexBody {

// Modal neutral file blocks: ids 0 to 34 (see mnfBlockNames).
inline constexpr int kMnfBlockCount = 35;
inline constexpr std::int64_t kMnfContentSummaryOffset = 2180;
inline constexpr std::int64_t kMnfNodeDataOffset = 2580;

template <int Precision>
class MNFReader final : public IFEMReader, public FEMReader<1, Precision> {
    static_assert(Precision == 0 || Precision == 1);

public:
    explicit MNFReader(std::filesystem::path path);
    bool read(AtomFlexData& record, std::istream& stream) override;

    std::array<std::int32_t, 3> contentWords{};
    UnitFactors unitFactors;
    std::set<std::int32_t> nullShapeNodes;

private:
    using Base = FEMReader<1, Precision>;
    static constexpr std::uint64_t R = Precision == 1 ? 8 : 4;

    bool Fail(std::string reason);
    double Real(std::istream& in);
    bool Fits(std::istream& in, std::uint64_t count, std::uint64_t recordBytes);
    bool RunBlock(AtomFlexData& r, std::istream& in, int id);
    bool ContentCheck(AtomFlexData& r);
    void Skip(AtomFlexData& r, std::istream& in, int id);

    bool ReadVersion(AtomFlexData& r, std::istream& in);
    bool ReadHeader(AtomFlexData& r, std::istream& in);
    bool ReadContentSummary(AtomFlexData& r, std::istream& in);
    bool ReadNodes(AtomFlexData& r, std::istream& in);
    bool ReadBodyProperties(AtomFlexData& r, std::istream& in);
    bool ReadEigenvalues(AtomFlexData& r, std::istream& in);
    bool ReadModes(AtomFlexData& r, std::istream& in);
    bool ReadNodalMasses(AtomFlexData& r, std::istream& in);
    bool ReadNodalInertia(AtomFlexData& r, std::istream& in);
    bool ReadUnits(AtomFlexData& r, std::istream& in);
    bool ReadFaces(AtomFlexData& r, std::istream& in);
    bool ReadInterfaceNodes(AtomFlexData& r, std::istream& in);
    bool ReadModalStress(AtomFlexData& r, std::istream& in);
    bool ReadModalStrain(AtomFlexData& r, std::istream& in);
    bool ReadInvariant2(AtomFlexData& r, std::istream& in);
    bool ReadInvariant3(AtomFlexData& r, std::istream& in);
    bool ReadInvariant4(AtomFlexData& r, std::istream& in);
    bool ReadInvariant5(AtomFlexData& r, std::istream& in);
    bool ReadInvariant7(AtomFlexData& r, std::istream& in);
    bool ReadInvariant8(AtomFlexData& r, std::istream& in);
    bool ReadInvariant9(AtomFlexData& r, std::istream& in);
    bool ReadModeVectors(AtomFlexData& r, std::istream& in, std::vector<Vector3>& list, std::uint64_t blocks);
    bool ReadModeMatrices(AtomFlexData& r, std::istream& in, std::vector<Matrix3>& list, bool pairs);
    bool ReadNodeTable(AtomFlexData& r, std::istream& in, std::int32_t& count, std::vector<std::int32_t>& ids,
                       std::vector<Vector6>& storage);

    std::string reason_;
    bool pastEnd_ = false;  // the block being read needs bytes beyond the end of the file
};

extern template class MNFReader<0>;
extern template class MNFReader<1>;

}  // namespace Mekvora::FlexBody
