#include "analysis/commands/FrequencyCommands.h"

#include <memory>

#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"

namespace {

constexpr const char* kDamping = "Флаг учета демпфирования при расчете";

dmsPassport* MakeFrequencyCommand(int /*type*/, int method)
{
    switch (method) {
    case methodcode::NORMAL_MODES: return new dmsComNormalModes();
    case methodcode::VIBRATION: return new dmsComVibration();
    default: return nullptr;
    }
}

}  // namespace

void RegisterFrequencyCommandClasses(dmsClassInfoList& list)
{
    auto modes = std::make_unique<dmsClassInfo>();
    modes->keyword = "normalModes";
    modes->typeCode = typecode::COMMAND;
    modes->methodCode = methodcode::NORMAL_MODES;
    modes->declaredParamCount = 0;
    modes->paramKeys[0] = dmsKey::keyFreqDamping;
    modes->paramDescriptions[0] = kDamping;
    modes->inClassMenu = true;
    list.push_back(std::move(modes));

    auto vibration = std::make_unique<dmsClassInfo>();
    vibration->keyword = "vibrationResponse";
    vibration->typeCode = typecode::COMMAND;
    vibration->methodCode = methodcode::VIBRATION;
    vibration->declaredParamCount = 2;
    vibration->paramKinds[0] = typecode::LIST;
    vibration->paramDescriptions[0] = "Список выходных датчиков, анализируемых командой";
    vibration->paramKinds[1] = typecode::LIST;
    vibration->paramDescriptions[1] = "Список частот, на которых будет проводиться анализ";
    vibration->paramKeys[2] = dmsKey::keyFreqDamping;
    vibration->paramDescriptions[2] = kDamping;
    vibration->paramUnits = ";;";
    vibration->inClassMenu = true;
    list.push_back(std::move(vibration));
}

void InstallFrequencyCommands()
{
    RegisterClassFamily(dmsClassFamily::Command, &RegisterFrequencyCommandClasses);
    RegisterObjectCreator(typecode::COMMAND, &MakeFrequencyCommand);
}
