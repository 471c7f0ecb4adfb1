#include "geometry/mass/InertiaTensor.h"
#include "geometry/mass/TensorReference.h"

#include <cmath>
#include <memory>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// kg m²: mass exponent 1, length exponent 2.
bool HasInertiaDimension(dmsBaseVariable& variable)
{
    const ParsedUnit parsed = parseUnitExpression("kg m2");
    return parsed.ok && variable.MatchUnit(parsed.unit);
}

constexpr const char* kAxialX = "Осевой момент инерции относительно оси Х";
constexpr const char* kMainY = "Основной момент инерции относительно оси Y";
constexpr const char* kMainZ = "Основной момент инерции относительно оси Z";

void AddTensorClass(dmsClassInfoList& list, const char* keyword, int method, std::initializer_list<const char*> texts,
                    int caption)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = dmsType::TENSOR;
    c->methodCode = method;
    c->declaredParamCount = static_cast<uint16_t>(texts.size());
    int i = 0;
    for (const char* text : texts) {
        c->paramKinds[i] = dmsType::SCALAR;
        c->paramDescriptions[i] = text;
        c->paramUnits += "[kg m2];";
        ++i;
    }
    c->captionId = caption;
    c->inClassMenu = true;
    c->isTextDefined = true;
    list.push_back(std::move(c));
}

void RegisterTensorClasses(dmsClassInfoList& list)
{
    AddTensorClass(list, "tensor", dmsMethod::DEFINE,
                   {kAxialX, "Центробежный момент инерции Ixy", "Центробежный момент инерции Ixz", kMainY,
                    "Центробежный момент инерции Iyz", kMainZ},
                   11022);
    AddTensorClass(list, "mainTensor", dmsMethod::TENSOR_MAIN, {kAxialX, kMainY, kMainZ}, 11029);
}

dmsPassport* MakeTensor(int /*typeCode*/, int methodCode)
{
    switch (methodCode) {
    case dmsMethod::DEFINE: return new dmsTensorDef();
    case dmsMethod::TENSOR_MAIN: return new dmsTensorMain();
    case dmsMethod::REFERENCE: return new dmsTensorRef();
    default: return nullptr;
    }
}

}  // namespace

bool dmsTensor::Verify()
{
    for (int i = 0; i < GetParamCount(); ++i) {
        dmsPassport* p = GetParam(i);
        if (!p)
            continue;
        dmsBaseVariable* variable = AsVariable(p);
        if (!variable || !HasInertiaDimension(*variable)) {
            logErrorArg(29, 0, FullDottedName(this));
            return false;
        }
        double value = 0;
        if (!variable->CurrentValue(value) || std::isnan(value))
            return false;
    }
    return true;
}

bool dmsTensor::ParameterValue(int i, double& out) const
{
    out = 0;
    dmsPassport* p = GetParam(i);
    if (!p)
        return true;
    dmsBaseVariable* variable = AsVariable(p);
    return variable && variable->CurrentValue(out) && !std::isnan(out);
}

dmsTensorDef::dmsTensorDef() : dmsTensor(dmsType::TENSOR, dmsMethod::DEFINE, 6, std::nullopt, nullptr) {}

bool dmsTensorDef::InertiaTensor(SymMatrix3& out)
{
    double p[6];
    for (int i = 0; i < 6; ++i)
        if (!ParameterValue(i, p[i]))
            return false;
    out = SymMatrix3{p[0], p[3], p[5], -p[1], -p[2], -p[4]};
    return true;
}

dmsTensorMain::dmsTensorMain() : dmsTensor(dmsType::TENSOR, dmsMethod::TENSOR_MAIN, 3, std::nullopt, nullptr) {}

bool dmsTensorMain::InertiaTensor(SymMatrix3& out)
{
    double p[3];
    for (int i = 0; i < 3; ++i)
        if (!ParameterValue(i, p[i]))
            return false;
    out = SymMatrix3{p[0], p[1], p[2], 0, 0, 0};
    return true;
}

dmsTensor* AsTensor(dmsPassport* object)
{
    if (!object)
        return nullptr;
    if (auto* t = dynamic_cast<dmsTensor*>(object))
        return t;
    return dynamic_cast<dmsTensor*>(object->GetResolvedTarget());
}

void RegisterTensorFamily()
{
    RegisterClassFamily(dmsClassFamily::Tensor, &RegisterTensorClasses);
    RegisterObjectCreator(dmsType::TENSOR, &MakeTensor);
}
