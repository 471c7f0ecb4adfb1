// Descriptors of the command sequence, the condition change and the position trace, and their maker.
#include "analysis/commands/ConditionCommandVocabulary.h"

#include <memory>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComList.h"
#include "analysis/commands/dmsComPosTrace.h"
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

}  // namespace

void RegisterConditionCommandClasses(dmsClassInfoList& list)
{
    auto trace = CommandClass("posTrace", dmsMethod::TRACE_POS, 2);
    trace->paramKinds[0] = dmsType::SCALAR;
    trace->paramDescriptions[0] = "Количество точек в траектории положений";
    trace->paramKinds[1] = dmsType::OBJ_LIST;
    trace->paramKinds[1 + 2] = dmsType::COM_ELEMENT_CONDITION;
    trace->paramDescriptions[1] = "Список условий, которые необходимо выполнить при расчете траектории положений";
    trace->paramKeys[2] = dmsKey::keyCommand;
    trace->paramDescriptions[2] = "Команда выполняемая в каждой точке траектории";
    trace->paramKeys[3] = dmsKey::keyTraceResult;
    trace->paramDescriptions[3] = "Параметр определяет вывод результатов расчета траектории положений";
    trace->paramUnits = "[];;";
    list.push_back(std::move(trace));

    auto change = CommandClass("condChange", dmsMethod::CONDITION_CHANGE, 1);
    change->paramKinds[0] = dmsType::OBJ_LIST;
    change->paramKinds[0 + 1] = dmsType::COM_ELEMENT_CONDITION;
    change->paramDescriptions[0] = "Список условий, которые необходимо обеспечить при выполнении команды";
    change->paramKeys[1] = dmsKey::keyOutBeforeCommand;
    change->paramDescriptions[1] = "Флаг вывода результатов до команды";
    change->paramKeys[2] = dmsKey::keyOutAfterCommand;
    change->paramDescriptions[2] = "Флаг вывода результатов после команды";
    list.push_back(std::move(change));

    auto sequence = CommandClass("sequence", dmsMethod::LIST_COMMAND, 1);
    sequence->paramKinds[0] = dmsType::OBJ_LIST;
    sequence->paramKinds[0 + 1] = dmsType::COMMAND;
    sequence->paramDescriptions[0] = "Список команд, включенных в состав последовательности команд";
    list.push_back(std::move(sequence));
}

void RegisterConditionCommandVocabulary()
{
    RegisterClassFamily(dmsClassFamily::Command, &RegisterConditionCommandClasses);
}

dmsPassport* CreateConditionCommand(int methodCode)
{
    switch (methodCode) {
    case dmsMethod::TRACE_POS: return new dmsComPosTraceUser();
    case dmsMethod::CONDITION_CHANGE: return new dmsComCondChangeUser();
    case dmsMethod::LIST_COMMAND: return new dmsComList();
    case dmsMethod::CONDITION_CHANGE_PROGRAMM: return new dmsComCondChangeProgramm();
    default: return nullptr;
    }
}
