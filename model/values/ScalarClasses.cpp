#include "model/values/ScalarClasses.h"

#include <memory>

#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/values/ReferenceObjects.h"
#include "model/variables/ComputedScalars.h"
#include "model/variables/dmsVarSumList.h"

namespace {

struct Param {
    int kind;
    const char* description;
};

std::unique_ptr<dmsClassInfo> MakeScalarClass(const char* keyword, int method, std::initializer_list<Param> positional,
                                              int captionId, bool inMenu)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = typecode::SCALAR;
    c->methodCode = method;
    c->declaredParamCount = static_cast<std::uint16_t>(positional.size());
    int i = 0;
    for (const Param& p : positional) {
        c->paramKinds[i] = p.kind;
        c->paramDescriptions[i] = p.description;
        ++i;
    }
    c->captionId = captionId;
    c->inClassMenu = inMenu;
    return c;
}

// The two sum-list entries differ only in keyword and menu flag.
std::unique_ptr<dmsClassInfo> MakeSumListDescriptor()
{
    auto c = MakeScalarClass("sumList", methodcode::SUM_LIST_ELEM,
                             {{typecode::OBJ_LIST, "Список скаляров"},
                              {typecode::SCALAR, "Индекс первого элемента интервала суммирования"},
                              {typecode::SCALAR, "Индекс последнего элемента интервала суммирования"}},
                             10590, true);
    // The list holds scalars: the referenced type of parameter 0.
    c->paramKinds[c->declaredParamCount] = typecode::SCALAR;
    c->paramUnits = ";[];[];";
    return c;
}

dmsPassport* MakeScalar(int /*type*/, int method) { return CreateScalarObject(method); }

}  // namespace

void RegisterSumListClasses(dmsClassInfoList& list)
{
    // The plain forms carry the further descriptor mark.
    for (auto [method, description] :
         {std::pair{methodcode::DEFINE, "Значение скаляра"}, std::pair{methodcode::REFERENCE, "Исходный скаляр"},
          std::pair{methodcode::SCALAR_EXPRSN, "expression"}}) {
        auto c =
            MakeScalarClass("", method, {{typecode::SCALAR, description}}, 9013, method == methodcode::SCALAR_EXPRSN);
        c->reservedFlag = true;
        list.push_back(std::move(c));
    }
    auto integral = MakeScalarClass("_S", methodcode::INTEGRAL,
                                    {{typecode::FUNCTION, "Интегрируемая функция"},
                                     {typecode::SCALAR, "Нижний предел интеграла"},
                                     {typecode::SCALAR, "Верхний предел интеграла"}},
                                    9580, true);
    integral->paramKeys[3] = dmsKey::keyREL_ERR_S;
    integral->paramDescriptions[3] = "Допустимая погрешность численного интегрирования";
    list.push_back(std::move(integral));
    list.push_back(MakeSumListDescriptor());
    auto second = MakeSumListDescriptor();
    second->keyword = "SumList";
    second->inClassMenu = false;
    list.push_back(std::move(second));
    list.push_back(MakeScalarClass("fixValue", methodcode::COPY, {{typecode::SENSOR, "Исходный датчик"}}, 11493, true));
}

dmsPassport* CreateScalarObject(int methodCode)
{
    switch (methodCode) {
    case methodcode::DEFINE: return new dmsScalar();
    case methodcode::REFERENCE: return new dmsScalarRef();
    case methodcode::SCALAR_EXPRSN: return new dmsExpression(typecode::SCALAR);
    case methodcode::COPY: return new dmsScalarFixValue();
    case methodcode::INTEGRAL: return new dmsScalarIntegral();
    case methodcode::SUM_LIST_ELEM: return new dmsVarSumList<typecode::SCALAR>();
    default: return nullptr;
    }
}

void RegisterScalarClasses()
{
    RegisterClassFamily(dmsClassFamily::SumList, &RegisterSumListClasses);
    RegisterObjectCreator(typecode::SCALAR, &MakeScalar);
}
