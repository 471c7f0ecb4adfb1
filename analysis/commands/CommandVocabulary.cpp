// Descriptors of the dynamics commands and the command creator.
#include "analysis/commands/CommandVocabulary.h"

#include <memory>

#include "analysis/commands/dmsComDoReforms.h"
#include "analysis/commands/ConditionCommandVocabulary.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/multirun/MultiRunVocabulary.h"
#include "model/core/TypeCodes.h"

namespace {

// Descriptions of the positional parameters.
constexpr const char* kInterval = "Длина отрезка интегрирования";
constexpr const char* kStep = "Стандартный шаг интегрирования";
constexpr const char* kSplit = "Степень 2-ух кратного дробления стартовых шагов";
constexpr const char* kMinStep = "Минимальный шаг интегрирования";
constexpr const char* kMaxStep = "Максимальный шаг интегрирования";
constexpr const char* kAbsError = "Абсолютная погрешность";
constexpr const char* kRelError = "Относительная погрешность";

struct KeyRow {
    int key;
    const char* description;
};

constexpr KeyRow kKeys[] = {
    {dmsKey::keyIntgr_stepOut, "Шаг вывода"},
    {dmsKey::keyIntgr_dTimeOut, "Минимальный временной интервал вывода"},
    {dmsKey::keyIntgr_outBeforeEvent, "Параметр, задающий вывод на экран и сохранение в файл результатов шагов "
                                      "интегрирования перед событием"},
    {dmsKey::keyIntgr_outAfterEvent, "Параметр, задающий вывод на экран и сохранение в файл результатов шагов "
                                     "интегрирования после события"},
};

struct DynamicsRow {
    const char* keyword;
    int method;
    const char* params[7];
    const char* units;
};

constexpr DynamicsRow kDynamics[] = {
    {"constRK4", methodcode::DYNAMICS_CRK4, {kInterval, kStep}, "[s];[s];"},
    {"autoRKF5",
     methodcode::DYNAMICS_ARKF5,
     {kInterval, kStep, kMinStep, kMaxStep, kAbsError, kRelError},
     "[s];[s];[s];[s];;;"},
    {"explicitEULER", methodcode::DYNAMICS_EULER, {kInterval, kStep}, "[s];[s];"},
    {"implicitEULER", methodcode::DYNAMICS_IEULER_CONST, {kInterval, kStep}, "[s];[s];"},
    {"constGear", methodcode::DYNAMICS_Gear_CONST, {kInterval, kStep, kSplit}, "[s];[s];;"},
    {"constPARK", methodcode::DYNAMICS_Park3_CONST, {kInterval, kStep, kSplit}, "[s];[s];;"},
    {"autoPARK",
     methodcode::DYNAMICS_Park3_AUTO,
     {kInterval, kStep, kSplit, kMinStep, kMaxStep, kAbsError, kRelError},
     "[s];[s];;[s];[s];;;"},
};

}  // namespace

void RegisterCommandClasses(dmsClassInfoList& list)
{
    for (const DynamicsRow& row : kDynamics) {
        auto c = std::make_unique<dmsClassInfo>();
        c->keyword = row.keyword;
        c->typeCode = typecode::COMMAND;
        c->methodCode = row.method;
        int n = 0;
        while (n < 7 && row.params[n])
            ++n;
        c->declaredParamCount = static_cast<std::uint16_t>(n);
        for (int i = 0; i < n; ++i) {
            c->paramKinds[i] = typecode::SCALAR;
            c->paramDescriptions[i] = row.params[i];
        }
        for (int k = 0; k < 4; ++k) {
            c->paramKeys[n + k] = kKeys[k].key;
            c->paramDescriptions[n + k] = kKeys[k].description;
        }
        c->paramUnits = row.units;
        c->inClassMenu = true;
        list.push_back(std::move(c));
    }
    AppendReformCommandClasses(list);
}

void RegisterCommandVocabulary() { RegisterClassFamily(dmsClassFamily::Command, &RegisterCommandClasses); }

dmsPassport* CreateCommand(int methodCode)
{
    if (methodCode == methodcode::DO_REFORMS)
        return new dmsComDoReforms();
    if (methodCode == methodcode::DYNAMICS_PROGRAMM)
        return new dmsComDynamicsProgramm();
    if (dmsPassport* made = CreateConditionCommand(methodCode))
        return made;
    if (dmsPassport* made = CreateMultiRunCommand(methodCode))
        return made;
    return dmsComDynamicsVariant::Create(methodCode);
}
