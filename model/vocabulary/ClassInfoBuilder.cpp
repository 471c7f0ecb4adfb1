/*
 * Fills a dmsClassInfo parameter by parameter: each Add writes at next_ and advances it, so call
 * order decides the positions.
 */
#include "model/vocabulary/ClassInfoBuilder.h"

namespace classinfo {

Builder::Builder(const char* keyword, int32_t type, int32_t method, std::size_t declared)
    : info_(std::make_unique<dmsClassInfo>())
{
    info_->keyword = keyword;
    info_->typeCode = type;
    info_->methodCode = method;
    info_->declaredParamCount = static_cast<uint16_t>(declared);
}

void Builder::Add(const Positional& p)
{
    info_->paramKinds[next_] = p.type;
    if (p.description)
        info_->paramDescriptions[next_] = p.description;
    // With 3 declared parameters, position 1 keeps its type at entry 1 and this kind at entry 4.
    if (p.refersTo)
        info_->paramKinds[next_ + info_->declaredParamCount] = p.refersTo;
    ++next_;
}

void Builder::Add(const Key& k)
{
    info_->paramKeys[next_] = k.key;
    info_->paramDescriptions[next_] = k.description;
    ++next_;
}

std::unique_ptr<dmsClassInfo> Builder::Finish(const char* units, int32_t caption)
{
    info_->paramUnits = units;
    info_->captionId = caption;
    // Leaves info_ null, so no Add may follow.
    return std::move(info_);
}

}  // namespace classinfo
