#include "model/vocabulary/dmsTypeVisibility.h"

#include "model/vocabulary/dmsDictionary.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

constexpr int32_t kFirstUserType = dmsType::dmsObjUserUsual_beg1;
constexpr int32_t kLastUserType = dmsType::dmsObjUserUsual_end - 1;
constexpr int32_t kPrivateType = 25;
constexpr int32_t kPublicType = 26;
constexpr int kUnknownTypeError = 12;

bool IsAll(const std::string& value)
{
    if (value.size() != 3)
        return false;
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(value[0]) == 'A' && upper(value[1]) == 'L' && upper(value[2]) == 'L';
}

}  // namespace

int ApplyTypeVisibility(int32_t operatorCode, const std::string& value, dmsPublicTypes& publicTypes)
{
    if (operatorCode != kPrivateType && operatorCode != kPublicType)
        return 0;
    const bool makePublic = operatorCode == kPublicType;
    if (IsAll(value)) {
        if (makePublic)
            publicTypes.set();
        else
            publicTypes.reset();
        return 0;
    }
    const dmsDictionary* d = dmsDictionary::Instance();
    const int32_t code = d->FindTypeCode(value);
    if (code < kFirstUserType || code > kLastUserType)
        return kUnknownTypeError;
    publicTypes.set(static_cast<size_t>(code - kFirstUserType), makePublic);
    if (!makePublic) {
        for (int32_t t = kFirstUserType; t <= kLastUserType; ++t)
            if (d->IsCompanionType(code, t))
                publicTypes.reset(static_cast<size_t>(t - kFirstUserType));
    }
    return 0;
}
