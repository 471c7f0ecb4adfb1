#include "geometry/mass/dmsMIP.h"

#include "geometry/construction/DrawObjectCreators.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/PosTraceCheck.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/mass/InertiaTensor.h"
#include "geometry/mass/MIPExpression.h"
#include "geometry/mass/MassControlHook.h"
#include "geometry/mass/VariableMIP.h"
#include "geometry/mass/dmsMIPRef.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "base/TextCodec.h"
#include "model/expressions/MassInertiaOperand.h"
#include "model/language/ObjectFactory.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// RelativeFrame(A, B): B expressed in A.
CoordinateFrame RelativeFrame(const CoordinateFrame& a, const CoordinateFrame& b)
{
    return CoordinateFrame::Compose(CoordinateFrame::Inverse(a), b);
}

// The value of a mass parameter in kg; (5,103) naming the value, the object and both units when its
// dimension is not a mass.
bool ReadMass(const dmsPassport& owner, dmsPassport* value, double& out)
{
    dmsBaseVariable* variable = AsVariable(value);
    if (!variable)
        return false;
    const ParsedUnit kg = parseUnitExpression("kg");
    if (kg.ok && !variable->MatchUnit(kg.unit)) {
        logError(5, 103);
        addMessageArg(FullDottedName(value));
        addMessageArg(FullDottedName(&owner));
        addMessageArg(UnitText(kg.unit));
        addMessageArg(UnitText(variable->VariableUnit()));
        return false;
    }
    return ReadPointValue(value, out);
}

BaseGeom* GeomParam(const dmsPassport& owner, int i)
{
    dmsPassport* p = owner.GetParam(i);
    return p ? p->AsResolvedBaseGeom() : nullptr;
}

dmsMIP* MipParam(const dmsPassport& owner, int i)
{
    dmsPassport* p = owner.GetParam(i);
    return p ? dynamic_cast<dmsMIP*>(p->GetResolvedTarget()) : nullptr;
}

}  // namespace

// ---- dmsMIP ----

dmsMIP::dmsMIP(int methodCode, int paramCount) : BaseMIP(typecode::dmsMIC, methodCode, paramCount)
{
    SetUpdateLevel(1);
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::MIP));
}

bool dmsMIP::Verify() { return BaseGeom::Verify(); }

bool dmsMIP::Update()
{
    if (!massSensor_)
        MakeSensors();
    const bool ok = BaseMIP::Update();
    if (massSensor_)
        massSensor_->Compute();
    return ok;
}

void dmsMIP::MakeSensors()
{
    auto* sensor = new dmsMIPMassSensor(this);
    sensor->SetVariableUnit(parseUnitExpression("kg").unit);
    sensor->SetChannel(5);
    sensor->MarkInternal();
    AddChild(sensor, true, true);
    dmsNameTable::Register(EnsureNameTable(), "mass", sensor, false);
    if (auto* store = dmsObjectStore::Current()) {
        store->objectList.Append(sensor);
        store->dependencyGraph.SetDependencies(sensor, {this});
    }
    sensor->SetCaption(fromUtf8("Масса"));
    massSensor_ = sensor;
}

// ---- the "mass" sensor ----

dmsMIPMassSensor::dmsMIPMassSensor(dmsMIP* mip) : dmsSensor(methodcode::PROGRAMM), mip_(mip) {}

void dmsMIPMassSensor::Compute()
{
    const bool ok = mip_ && mip_->BringUpToDate();
    SetComputed(ok ? mip_->Mass() : 0.0, ok);
    MarkCurrent();
}

// ---- the watch over a changing mass ----

MassWatch::MassWatch(dmsMIP& mip) : Transformer(1), mip_(mip) { ChannelMode(0) = 2; }

bool MassWatch::IsActive() { return mip_.HasVariableMass(false); }

bool MassWatch::Value(std::int32_t /*channel*/, double& value)
{
    if (!mip_.BringUpToDate())
        return false;
    value = -mip_.Mass();
    return true;
}

bool MassWatch::Fire(std::int32_t /*runIndex*/, std::int32_t /*lastChannel*/, const std::uint8_t* /*crossed*/)
{
    logErrorArg(31, 4, FullDottedName(&mip_));
    return false;
}

bool dmsMIP::Recompute()
{
    // While the model is fixed the mass follows the controls that act on it; without any, a mass changed
    // by a reform keeps its change.
    double added = 0;
    if (FollowsMassControls() && IsModelFixed() && MassAddedByControls(*this, added)) {
        const double m = InitialMass() + added;
        mass_ = std::fabs(m) <= zeroTolerance() ? 0.0 : m;
    }
    if (!UpdateCurrentMass())
        return false;
    if (HasFixationParent()) {
        UpdateGlobalCenter();
        return true;
    }
    return UpdateFrame();
}

void dmsMIP::UpdateGlobalCenter()
{
    CoordinateFrame parent;
    if (FixedBodyFrame(parent))
        globalFrame_ = CoordinateFrame::Compose(parent, relativeFrame_);
}

bool dmsMIP::Fixation()
{
    CoordinateFrame parent;
    if (body && FixedBodyFrame(parent)) {
        savedFrame_ = globalFrame_;
        relativeFrame_ = RelativeFrame(parent, globalFrame_);
    }
    return true;
}

void dmsMIP::ReleaseFixation()
{
    if (body)
        globalFrame_ = savedFrame_;
    BringUpToDate();
}

void dmsMIP::SaveState(std::vector<std::uint8_t>& buffer) const
{
    const_cast<dmsMIP*>(this)->BringUpToDate();
    const double m = Mass();
    std::uint8_t bytes[sizeof(double)];
    std::memcpy(bytes, &m, sizeof m);
    buffer.insert(buffer.end(), bytes, bytes + sizeof bytes);
}

void dmsMIP::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    if (offset > buffer.size() || buffer.size() - offset < sizeof(double))
        throw std::runtime_error("mass state record is short: " + FullDottedName(this));
    std::memcpy(&mass_, buffer.data() + offset, sizeof(double));
    offset += sizeof(double);
}

MassInertia dmsMIP::MassInertiaIn(const CoordinateFrame& frame)
{
    const CoordinateFrame rel = RelativeFrame(frame, globalFrame_);
    MassInertia out;
    out.mass = Mass();
    const Vector3 c = rel.toGlobal(centre_);
    out.cx = c.x;
    out.cy = c.y;
    out.cz = c.z;
    SymMatrix3 turned;
    RotateSymmetricTensor(inertia_, rel.axes, turned);
    out.Ixx = turned.xx;
    out.Iyy = turned.yy;
    out.Izz = turned.zz;
    out.Ixy = turned.xy;
    out.Ixz = turned.xz;
    out.Iyz = turned.yz;
    return out;
}

bool dmsMIP::HasVariableMass(bool all) const
{
    // A control counts while it is switched on, or always when switched-off controls are asked for too.
    dmsObjectSet users;
    CollectUsers(this, users, typecode::ANY, methodcode::ANY, false);
    for (dmsPassport* user : users) {
        const dmsPassport* target = user ? user->GetTarget() : nullptr;
        if (target && target->TypeCode() == typecode::MIP_CONTROL && (all || MassControlSwitchedOn(*target)))
            return true;
    }
    // A mass-change reform changes the mass during a run as well.
    for (dmsPassport* user : users)
        if (user && user->TypeCode() == typecode::REFORM && user->MethodCode() == methodcode::CHANGE_MASS)
            return true;
    return false;
}

// ---- massPoint ----

dmsMIPPoint::dmsMIPPoint() : dmsMIP(methodcode::VOIDdms, 4), MassWatch(static_cast<dmsMIP&>(*this)) {}

bool dmsMIPPoint::BindParameters()
{
    BaseGeom* point = GeomParam(*this, 0);
    double m = 0;
    if (!point || !ReadMass(*this, GetParam(1), m) || !point->BringUpToDate())
        return false;
    designMass_ = mass_ = m;
    return true;
}

bool dmsMIPPoint::UpdateFrame()
{
    Vector3 p;
    if (!ReadPointPosition(GeomParam(*this, 0), p))
        return false;
    globalFrame_.origin = p;
    return true;
}

void dmsMIPPoint::ReleaseFixation()
{
    dmsMIP::ReleaseFixation();
    mass_ = designMass_;
}

// ---- massNode ----

dmsMIPNode::dmsMIPNode() : dmsMIP(methodcode::DEFINE, 5) {}

bool dmsMIPNode::BindParameters()
{
    dmsPassport* node = GetParam(0);
    dmsTensor* tensor = AsTensor(GetParam(2));
    double m = 0;
    if (!node || !tensor || !ReadMass(*this, GetParam(1), m) || !tensor->InertiaTensor(inertia_))
        return false;
    CoordinateFrame frame;
    if (!ReadNodeFrame(node->GetResolvedTarget(), frame))
        return false;
    mass_ = m;
    centre_ = Vector3{};
    return true;
}

bool dmsMIPNode::UpdateFrame()
{
    dmsPassport* node = GetParam(0);
    return node && ReadNodeFrame(node->GetResolvedTarget(), globalFrame_);
}

// ---- mirror ----

dmsMIPMirror::dmsMIPMirror() : dmsMIP(methodcode::MIRROR, 4), MassWatch(static_cast<dmsMIP&>(*this)) {}

bool dmsMIPMirror::HasVariableMass(bool all) const
{
    // The mirror's own controls count switched on or off; a mirror fixed on a body no longer follows its
    // source's mass.
    if (dmsMIP::HasVariableMass(true))
        return true;
    if (body)
        return false;
    const dmsMIP* source = MipParam(*this, 0);
    return source && source != this && source->HasVariableMass(all);
}

bool dmsMIPMirror::AcceptsMassControl() const
{
    const dmsMIP* source = MipParam(*this, 0);
    return source && source != this && source->AcceptsMassControl();
}

bool dmsMIPMirror::BindParameters()
{
    dmsMIP* source = MipParam(*this, 0);
    BaseGeom* plane = GeomParam(*this, 1);
    CoordinateFrame planeFrame;
    if (!source || source == this || !plane || !source->BringUpToDate() || !ReadPlaneFrame(plane, planeFrame))
        return false;
    const MassInertia s = source->MassInertiaIn(CoordinateFrame{});
    designMass_ = mass_ = s.mass;
    const Vector3 n = planeFrame.axes.column(2);
    const Vector3 cs{s.cx, s.cy, s.cz};
    const Vector3 c = cs - 2.0 * dot(cs - planeFrame.origin, n) * n;
    // H = E − 2nnᵀ; the mirrored tensor is H I H, again expressed in this object's own axes.
    Matrix3 h = Matrix3::identity();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            h.element(r, k) -= 2.0 * (r == 0 ? n.x : r == 1 ? n.y : n.z) * (k == 0 ? n.x : k == 1 ? n.y : n.z);
    const SymMatrix3 global{s.Ixx, s.Iyy, s.Izz, s.Ixy, s.Ixz, s.Iyz};
    SymMatrix3 mirrored;
    RotateSymmetricTensor(global, h, mirrored);
    // The mirror keeps its own frame; the global values are put into it.
    const Matrix3 rt = globalFrame_.axes.transposed();
    centre_ = rt * (c - globalFrame_.origin);
    RotateSymmetricTensor(mirrored, rt, inertia_);
    return true;
}

void dmsMIPMirror::ReleaseFixation()
{
    dmsMIP::ReleaseFixation();
    mass_ = designMass_;
}

// ---- family ----

namespace {

struct MipRow {
    const char* keyword;
    int method;
    std::initializer_list<std::pair<int, const char*>> positional;
    const char* units;
    int caption;
};

void RegisterMipClasses(dmsClassInfoList& list)
{
    const MipRow rows[] = {
        {"massPoint",
         methodcode::VOIDdms,
         {{dmsType::BASE_POINT, "Точка, в которой расположена масса"}, {dmsType::SCALAR, "Масса"}},
         ";[kg];",
         9485},
        {"massNode",
         methodcode::DEFINE,
         {{dmsType::BASE_NODE, "Узел, определяющий центр масс и ориентацию тензора инерции"},
          {dmsType::SCALAR, "Масса"},
          {dmsType::TENSOR, "Тензор инерции"}},
         ";[kg];;",
         9488},
        {"mirror",
         methodcode::MIRROR,
         {{dmsType::dmsMIC, "Исходная массово-инерционная характеристика"},
          {dmsType::BASE_PLANE,
           "Плоскость, относительно которой создаётся зеркальная массово-инерционная характеристика"}},
         "",
         9628},
        {"varMIP_1",
         methodcode::VARIABLE,
         {{dmsType::BASE_NODE, "Исходный узел расположения массы и ориентации тензора инерции"},
          {dmsType::SCALAR, "Начальное значение массы"},
          {dmsType::FUNCTION, "Функция координаты Х центра масс в узле Node в зависимости от массы"},
          {dmsType::FUNCTION, "Функция осевого момента инерции относительно оси Х узла Node в зависимости от массы"},
          {dmsType::FUNCTION, "Функция осевого момента инерции относительно оси, перпендикулярной оси Х узла Node, в "
                              "зависимости от массы"}},
         ";[kg];[m];[kg m2];[kg m2];",
         9634},
        {"varMIP_2",
         methodcode::TYPE1,
         {{dmsType::BASE_NODE, "Исходный узел расположения массы и ориентации тензора инерции"},
          {dmsType::SENSOR, "Масса"},
          {dmsType::SENSOR, "Координата Х центра масс в узле Node"},
          {dmsType::SENSOR, "Осевой момент инерции относительно оси Х узла Node"},
          {dmsType::SENSOR, "Осевой момент инерции относительно оси, перпендикулярной оси Х узла Node"}},
         ";[kg];[m];[kg m2];[kg m2];",
         10633},
    };
    for (const MipRow& row : rows) {
        auto c = std::make_unique<dmsClassInfo>();
        c->keyword = row.keyword;
        c->typeCode = dmsType::dmsMIC;
        c->methodCode = row.method;
        c->declaredParamCount = static_cast<uint16_t>(row.positional.size());
        int i = 0;
        for (const auto& [kind, text] : row.positional) {
            c->paramKinds[i] = kind;
            c->paramDescriptions[i++] = text;
        }
        c->paramKeys[i] = dmsKey::keyCOLOR;
        c->paramDescriptions[i++] = "Цвет";
        c->paramKeys[i] = dmsKey::keyVISIBLE;
        c->paramDescriptions[i] = "Видимость";
        c->paramUnits = row.units;
        c->captionId = row.caption;
        c->inClassMenu = true;
        c->isTextDefined = true;
        list.push_back(std::move(c));
    }
    // The expression kind is written as its expression: no keyword, one operand of any kind, no keys;
    // a new one opens its editor at once.
    auto c = std::make_unique<dmsClassInfo>();
    c->typeCode = dmsType::dmsMIC;
    c->methodCode = dmsMIPExpression::kMethodCode;
    c->declaredParamCount = 1;
    c->paramKinds[0] = dmsType::ERROR_OBJECT;  // any object
    c->paramDescriptions[0] = "MIP или Expression";
    c->captionId = 9651;
    c->editsOnCreation = true;
    list.push_back(std::move(c));
}

}  // namespace

dmsPassport* CreateMipObject(int /*typeCode*/, int methodCode)
{
    switch (methodCode) {
    case methodcode::VOIDdms: return new dmsMIPPoint();
    case methodcode::DEFINE: return new dmsMIPNode();
    case methodcode::MIRROR: return new dmsMIPMirror();
    case methodcode::VARIABLE: return new dmsMIPVariable();
    case methodcode::TYPE1: return new dmsMIPVariableBySensor();
    case methodcode::REFERENCE: return new dmsMIPRef();
    case dmsMIPExpression::kMethodCode: return new dmsMIPExpression();
    default: return nullptr;
    }
}

void RegisterMipFamily()
{
    RegisterClassFamily(dmsClassFamily::Mip, &RegisterMipClasses);
    RegisterObjectCreator(dmsType::dmsMIC, &CreateMipObject);
    SetMassInertiaOperandReader(&ReadMassInertiaOperand);
}
