#include "geometry/construction/NodeFamily.h"

#include <cstddef>
#include <initializer_list>
#include <memory>

#include "geometry/construction/GlobalSystemDefaults.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/NodeInputs.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/ClassInfoBuilder.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

using namespace dmsMethod;

constexpr int32_t kPoint = dmsType::BASE_POINT;
constexpr int32_t kVector = dmsType::BASE_VECTOR;
constexpr int32_t kNode = dmsType::BASE_NODE;
constexpr int32_t kSensor = dmsType::SENSOR;
constexpr int32_t kFlag = dmsType::FLAG;

constexpr const char* kCentre = "Центр узла";
constexpr const char* kAngleX =
    "Угол поворота ориентации узла вокруг оси X СК текущего агрегата (приведённый параметр Эйлера)";
constexpr const char* kAngleY =
    "Угол поворота ориентации узла вокруг оси Y СК текущего агрегата (приведённый параметр Эйлера)";
constexpr const char* kAngleZ =
    "Угол поворота ориентации узла вокруг оси Z СК текущего агрегата (приведённый параметр Эйлера)";

struct Param {
    int32_t kind;  // the referenced type of a positional parameter, or 0 for a key parameter
    int32_t key;   // the key code of a key parameter
    const char* description;
};

// One descriptor: the positional parameters, then the key parameters, then "color" and "visible".
std::unique_ptr<dmsClassInfo> NodeClass(const char* keyword, int32_t method, std::initializer_list<Param> params,
                                        const char* units, int32_t captionId)
{
    std::size_t declared = 0;
    for (const Param& p : params)
        if (p.kind)
            ++declared;
    classinfo::Builder builder(keyword, kNode, method, declared);
    for (const Param& p : params) {
        if (p.kind)
            builder.Add(classinfo::Positional{p.kind, p.description});
        else
            builder.Add(classinfo::Key{p.key, p.description});
    }
    builder.Add(classinfo::Key{dmsKey::keyCOLOR, "Цвет"});
    builder.Add(classinfo::Key{dmsKey::keyVISIBLE, "Видимость"});
    auto c = builder.Finish(units, captionId);
    c->inClassMenu = true;
    c->isTextDefined = true;
    return c;
}

std::unique_ptr<dmsClassInfo> TwoVectorClass(const char* keyword, int32_t method, const char* first, const char* second,
                                             int32_t captionId)
{
    return NodeClass(keyword, method, {{kPoint, 0, kCentre}, {kVector, 0, first}, {kVector, 0, second}}, "", captionId);
}

// A projected alias: the descriptor of its axis pair under its own keyword and method, not offered in
// the class menu.
std::unique_ptr<dmsClassInfo> AliasOf(const dmsClassInfo& plain, const char* keyword, int32_t method)
{
    auto c = std::make_unique<dmsClassInfo>(plain);
    c->keyword = keyword;
    c->methodCode = method;
    c->inClassMenu = false;
    return c;
}

}  // namespace

void RegisterNodeClasses(dmsClassInfoList& list)
{
    const dmsCodeSet axisFlags{dmsFlag::flagAxisX, dmsFlag::flagAxisY, dmsFlag::flagAxisZ};
    list.push_back(NodeClass(
        "node", NODE_EULER, {{kPoint, 0, kCentre}, {kSensor, 0, kAngleX}, {kSensor, 0, kAngleY}, {kSensor, 0, kAngleZ}},
        ";[rad];[rad];[rad];", 10138));
    list.push_back(NodeClass(
        "nodePN", DEFINE,
        {{kPoint, 0, kCentre}, {kNode, 0, "Узел, ориентация которого используется для создаваемого узла"}}, "", 9076));
    list.push_back(NodeClass("nodePoint", NODE_P, {{kPoint, 0, "Точка, по которой создаётся узел"}}, "", 9079));
    auto pv = NodeClass("nodePV", NODE_PV,
                        {{kPoint, 0, kCentre},
                         {kFlag, 0, "Ось, которую задаёт DirectionVector"},
                         {kVector, 0, "Вектор по которому задаётся ось"},
                         {0, dmsKey::keyAddVectorF, "Ось, которую задаёт AddictionalDirectionVector"},
                         {0, dmsKey::keyAddVector, "Дополнительный вектор по которому задаётся дополнительная ось"}},
                        "", 11532);
    pv->paramFlagValues[1] = axisFlags;
    list.push_back(std::move(pv));
    struct Pair {
        const char* keyword;
        int32_t method;
        const char* first;
        const char* second;
        int32_t caption;
        const char* alias;
        int32_t aliasMethod;
    };
    const Pair pairs[] = {
        {"nodeXY", NODE_XY, "Вектор X узла", "Вектор Y узла", 10143, "nodePXY", NODE_PXY},
        {"nodeXZ", NODE_XZ, "Вектор X узла", "Вектор Z узла", 10147, "nodePXZ", NODE_PXZ},
        {"nodeYX", NODE_YX, "Вектор Y узла", "Вектор X узла", 10151, "nodePYX", NODE_PYX},
        {"nodeYZ", NODE_YZ, "Вектор Y узла", "Вектор Z узла", 10155, "nodePYZ", NODE_PYZ},
        {"nodeZX", NODE_ZX, "Вектор Z узла", "Вектор X узла", 10159, "nodePZX", NODE_PZX},
        {"nodeZY", NODE_ZY, "Вектор Z узла", "Вектор Y узла", 10163, "nodePZY", NODE_PZY},
    };
    std::vector<const dmsClassInfo*> plain;
    for (const Pair& p : pairs) {
        list.push_back(TwoVectorClass(p.keyword, p.method, p.first, p.second, p.caption));
        plain.push_back(list.back().get());
    }
    list.push_back(NodeClass("nodePNFi", NODE_P_N_EULER,
                             {{kPoint, 0, kCentre},
                              {kNode, 0, "Узел, относительно СК которого задаётся ориентация узла"},
                              {kSensor, 0, kAngleX},
                              {kSensor, 0, kAngleY},
                              {kSensor, 0, kAngleZ}},
                             ";;[rad];[rad];[rad];", 9174));
    list.push_back(NodeClass("copy", COPY, {{kNode, 0, "Оригинальный узел"}}, "", 11800));
    for (std::size_t n = 0; n < plain.size(); ++n)
        list.push_back(AliasOf(*plain[n], pairs[n].alias, pairs[n].aliasMethod));
}

dmsPassport* CreateNode(int typeCode, int methodCode)
{
    if (typeCode != kNode)
        return nullptr;
    switch (methodCode) {
    case DEFINE: return new dmsNodePN();
    case REFERENCE: return new dmsNodeRef();
    case COPY: return new dmsNodeCopy();
    case NODE_XY:
    case NODE_PXY: return new dmsNodeXY();
    case NODE_XZ:
    case NODE_PXZ: return new dmsNodeXZ();
    case NODE_YZ:
    case NODE_PYZ: return new dmsNodeYZ();
    case NODE_YX:
    case NODE_PYX: return new dmsNodeYX();
    case NODE_ZX:
    case NODE_PZX: return new dmsNodeZX();
    case NODE_ZY:
    case NODE_PZY: return new dmsNodeZY();
    case NODE_EULER: return new dmsNodeEuler();
    case NODE_P: return new dmsNodeP();
    case NODE_P_N_EULER: return new dmsNodeEulerN();
    case NODE_PV: return new dmsNodePV();
    default: return nullptr;
    }
}

dmsPassport* MakeNodeSystem(assembly* model)
{
    if (!model)
        return nullptr;
    auto* system = new dmsNodeSystem();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (store) {
        // Before the object that follows the model; with none (the model last or not listed) the list
        // places it as it places any new object.
        const auto& objects = store->objectList.Objects();
        dmsPassport* anchor = nullptr;
        for (auto it = objects.begin(); it != objects.end(); ++it)
            if (*it == model) {
                if (++it != objects.end())
                    anchor = *it;
                break;
            }
        store->objectList.InsertBefore(anchor, system);
    }
    model->AddChild(system, true, true);
    system->ClearName(true);
    system->SetVisible(false);
    system->RefreshVisibility();
    system->Rebuild();
    return system;
}

void RegisterNodeFamily()
{
    RegisterClassFamily(dmsClassFamily::Node, &RegisterNodeClasses);
    RegisterObjectCreator(kNode, &CreateNode);
    NodeServices& nodes = Nodes();
    nodes.IsNode = [](const dmsPassport* object) { return dynamic_cast<const dmsNode*>(object) != nullptr; };
    nodes.GlobalFrame = [](dmsPassport* object, CoordinateFrame& frame) {
        auto* node = dynamic_cast<dmsNode*>(object);
        if (!node)
            return false;
        frame = node->m_LSK_in_SKP;
        return true;
    };
    nodes.BringUpToDate = [](dmsPassport* object) {
        auto* node = dynamic_cast<dmsNode*>(object);
        return node && node->BringUpToDate();
    };
    nodes.MakeNodeSystem = &MakeNodeSystem;
    RegisterGlobalSystemDefaults();
    nodeinputs::SetPointReader(&PointPositionOf);
    nodeinputs::SetVectorReader([](BaseGeom& object, Vector3& out) {
        auto* vector = dynamic_cast<dmsVector*>(&object);
        if (vector)
            out = vector->direction;
        return vector != nullptr;
    });
}
