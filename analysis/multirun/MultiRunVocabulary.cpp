#include "analysis/multirun/MultiRunVocabulary.h"

#include <memory>

#include "analysis/multirun/OptimisationElements.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

std::unique_ptr<dmsClassInfo> CommandClass(const char* keyword, int method, int positional)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = dmsType::COMMAND;
    c->methodCode = method;
    c->declaredParamCount = static_cast<std::uint16_t>(positional);
    c->inClassMenu = true;
    return c;
}

// A positional list parameter whose elements are of the given type.
void ListParam(dmsClassInfo& c, int index, int elementType, const char* description)
{
    c.paramKinds[index] = dmsType::OBJ_LIST;
    c.paramKinds[index + c.declaredParamCount] = elementType;
    c.paramDescriptions[index] = description;
}

}  // namespace

void RegisterMultiRunCommandClasses(dmsClassInfoList& list)
{
    auto sweep = CommandClass("parametricSweep", dmsMethod::PARAMETRIC_SWEEP, 6);
    ListParam(*sweep, 0, dmsType::SCALAR, "Список исходных варьируемых параметров");
    ListParam(*sweep, 1, dmsType::SCALAR, "Список начальных значений исходных варьируемых параметров");
    ListParam(*sweep, 2, dmsType::SCALAR,
              "Список общих приращений к начальным значениям исходных варьируемых параметров");
    ListParam(*sweep, 3, dmsType::SCALAR,
              "Список скаляров, значения которых определяют количество точек при варьировании соответствующего "
              "исходного параметра");
    ListParam(*sweep, 4, dmsType::SENSOR, "Список выходных характеристик");
    sweep->paramKinds[5] = dmsType::COMMAND;
    sweep->paramDescriptions[5] = "Команда, которая будет использоваться для расчета процесса функционирования ММС "
                                  "при проведении параметрического анализа";
    list.push_back(std::move(sweep));
}

void RegisterMultiRunCommandVocabulary()
{
    RegisterClassFamily(dmsClassFamily::Command, &RegisterMultiRunCommandClasses);
}

dmsPassport* CreateMultiRunCommand(int methodCode)
{
    switch (methodCode) {
    case dmsMethod::PARAMETRIC_SWEEP: return new dmsComParametricSweep();
    case dmsMethod::MONTE_CARLO: return new dmsComMonteCarlo();
    case dmsMethod::SENSITIVITY: return new dmsComSensitivity();
    case dmsMethod::SENSITIVITY_HC: return new dmsComSensitivityHC();
    default: return nullptr;
    }
}

void InstallMultiRunFamilies()
{
    RegisterMultiRunCommandVocabulary();
    InstallOptimisationElements();
}
