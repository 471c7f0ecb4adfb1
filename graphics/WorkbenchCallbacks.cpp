#include "graphics/WorkbenchCallbacks.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>
#include <variant>

#include "graphics/ForceView.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/TopologySelection.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/PointCoordinates.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsImage.h"
#include "graphics/DrawObjects.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/IFixable.h"
#include "model/core/dmsPassport.h"

namespace Mekvora::Graphics {

namespace {

constexpr int kMsgActivate = 6040;
constexpr int kMsgSelect = 6047;
constexpr int kMsgClearSelection = 6050;
constexpr int kMsgSelectionMode = 6056;
constexpr int kBodySelection = 1012;
constexpr int kNodeType = 1009;
constexpr int kPointType = 1011;
constexpr int kValueType = 84;
constexpr int kMsgObjectChanged = 6038;
constexpr int kMsgPointMoved = 6043;

dmsPassport* FixedTo(dmsPassport* object)
{
    IFixable* fixable = object ? object->GetFixable() : nullptr;
    return fixable ? fixable->body : nullptr;
}

// The frame of a node, brought up to date; false when there is none.
bool NodeFrame(dmsPassport* node, CoordinateFrame& frame) { return node && ReadNodeFrame(node, frame); }

Vector3 ToVector(const osg::Vec3d& v) { return {v.x(), v.y(), v.z()}; }
osg::Vec3d ToVec(const Vector3& v) { return {v.x, v.y, v.z}; }

// The coordinates of the point's own form (by its method code) of a position in the point's frame.
osg::Vec3d InForm(int method, const osg::Vec3d& l)
{
    if (method == 503 || method == 506)
        return CylindricalOf(l);
    if (method == 504 || method == 507)
        return SphericalOf(l);
    return l;
}

}  // namespace

osg::Vec3d CylindricalOf(const osg::Vec3d& p)
{
    return {std::atan2(p.y(), p.x()), std::sqrt(p.x() * p.x() + p.y() * p.y()), p.z()};
}

osg::Vec3d SphericalOf(const osg::Vec3d& p)
{
    const double r = p.length();
    if (!(r > 0))
        return {0, 0, 0};
    return {std::atan2(p.y(), p.x()), std::acos(std::clamp(p.z() / r, -1.0, 1.0)), r};
}

WorkbenchCallbacks::WorkbenchCallbacks(GraphicsWorkbench* workbench)
    : workbench_(workbench), move_timer_(std::make_unique<QTimer>())
{
    move_timer_->setSingleShot(true);
    QObject::connect(move_timer_.get(), &QTimer::timeout, move_timer_.get(), [this] {
        dmsPassport* point = moved_point_;
        moved_point_ = nullptr;
        if (point)
            Frame().BroadcastPost(kMsgPointMoved, 0, point);
    });
}

WorkbenchCallbacks::~WorkbenchCallbacks() = default;

bool& WorkbenchCallbacks::model_text_modified()
{
    static bool modified = false;
    return modified;
}

bool WorkbenchCallbacks::refused() const
{
    if (edits_refused)
        return edits_refused();
    const dmsObjectStore* store = dmsObjectStore::Current();
    const ModelManager* manager = CurrentManager();
    return !store || store->IsFixed() || (manager && manager->IsCommandRunning());
}

void WorkbenchCallbacks::add_point(const PointCoordinateRecord& record, dmsPassport* node)
{
    if (record.kind > 2)
        throw std::bad_variant_access();
    dmsObjectStore* store = dmsObjectStore::Current();
    assembly* root = store ? store->Root() : nullptr;
    if (!root || refused())
        return;
    const double c[3] = {record.c[0], record.c[1], record.c[2]};
    PointFromCoordinates made = MakePointFromCoordinates(c, static_cast<CoordinateForm>(record.kind), node != nullptr);
    for (dmsValue* value : made.values) {
        root->AddChild(value, true, true);
        value->ClearName(false);
        store->objectList.Insert(value);
    }
    for (dmsValue* value : made.values)
        if (!value->Update()) {
            for (dmsValue* v : made.values)
                store->DeleteObject(v);
            delete made.point;
            return;
        }
    BaseFixablePoint* point = made.point;
    int slot = 0;
    if (node)
        point->SetParam(slot++, node);
    for (dmsValue* value : made.values)
        point->SetParam(slot++, value);
    root->AddChild(point, true, true);
    store->objectList.Insert(point);
    dmsNameTable* names = root->EnsureModelNameTable();
    dmsNameTable::Register(names, store->MakeUniqueName(names, kPointType), point, true);
    if (!point->Update()) {
        store->DeleteObject(point);
        return;
    }
    Frame().Broadcast(kMsgObjectChanged, 0, point);
    if (ModelManager* manager = CurrentManager())
        manager->SetModified(true);
}

bool WorkbenchCallbacks::is_movable_point(const dmsPassport* object) const
{
    if (!object || object->TypeCode() != kPointType)
        return false;
    int first = 0;
    switch (object->MethodCode()) {
    case 5:
    case 503:
    case 504: first = 0; break;
    case 505:
    case 506:
    case 507: first = 1; break;
    default: return false;
    }
    for (int i = first; i < first + 3; ++i) {
        const dmsPassport* p = object->GetParamRaw(i);
        if (!p || !p->IsUnnamed() || p->TypeCode() != kValueType)
            return false;
    }
    return true;
}

osg::Vec3d WorkbenchCallbacks::object_position(dmsPassport* object) const
{
    BaseGeom* geom = object ? object->AsResolvedBaseGeom() : nullptr;
    if (!geom)
        return {0, 0, 0};
    // A point's place is its position; any other construction object stands at its frame's origin.
    Vector3 position;
    if (ReadPointPosition(geom, position))
        return ToVec(position);
    return ToVec(geom->get_LSK_in_SKP().origin);
}

void WorkbenchCallbacks::move_point(dmsPassport* point, const osg::Vec3d& p, dmsPassport* reference)
{
    if (!point || point->TypeCode() != kPointType || refused())
        return;
    const int method = point->MethodCode();
    CoordinateFrame w;
    const bool relative = NodeFrame(reference, w);
    osg::Vec3d coordinates;
    int first = 0;
    if (method == 5 || method == 503 || method == 504) {
        const Vector3 g = relative ? w.toGlobal(ToVector(p)) : ToVector(p);
        coordinates = InForm(method, ToVec(g));
    } else if (method == 505 || method == 506 || method == 507) {
        first = 1;
        dmsPassport* own = point->GetParam(0);
        CoordinateFrame n;
        if (!NodeFrame(own, n))
            return;
        Vector3 l = ToVector(p);
        if (!relative)
            l = CoordinateFrame::Inverse(n).toGlobal(l);
        else if (reference != own)
            l = CoordinateFrame::Compose(CoordinateFrame::Inverse(n), w).toGlobal(l);
        coordinates = InForm(method, ToVec(l));
    } else {
        return;
    }
    std::array<dmsValue*, 3> values{};
    for (int i = 0; i < 3; ++i)
        if (!(values[static_cast<std::size_t>(i)] = dynamic_cast<dmsValue*>(point->GetParamRaw(first + i))))
            return;
    for (std::size_t i = 0; i < 3; ++i)
        values[i]->SetValue(coordinates[static_cast<unsigned>(i)]);
    // Checked again in place: the drawing stays (and keeps its highlight) and follows the new position.
    (void)point->Verify();
    if (dmsImage* image = point->AsImage())
        if (DrawObjectBase* drawing = image->DrawObject())
            drawing->update();
    moved_point_ = point;
    move_timer_->start(100);
    if (ModelManager* manager = CurrentManager())
        manager->SetModified(true);
}

void WorkbenchCallbacks::set_pick_candidates(const std::vector<dmsPassport*>& objects)
{
    candidates_.clear();
    candidate_index_ = 0;
    std::unordered_set<dmsPassport*> taken;
    auto take = [&](dmsPassport* object) {
        if (object && taken.insert(object).second)
            candidates_.push_back(object);
    };
    for (dmsPassport* object : objects) {
        if (selection_mode_ == 1)
            take(object);
        else if (selection_mode_ == kBodySelection)
            take(FixedTo(object));
        else if (object && object->TypeCode() == selection_mode_)
            take(object);
    }
    if (candidates_.empty()) {
        Frame().Broadcast(kMsgClearSelection, 0, nullptr);
        return;
    }
    if (workbench_ && workbench_->selected_object == candidates_.front() && candidates_.size() >= 2) {
        candidate_index_ = 1;
        Frame().Broadcast(kMsgSelect, 0, candidates_[1]);
    } else {
        Frame().Broadcast(kMsgSelect, 0, candidates_.front());
    }
}

bool WorkbenchCallbacks::select_next_candidate()
{
    if (candidates_.empty()) {
        Frame().Broadcast(kMsgClearSelection, 0, nullptr);
        return true;
    }
    candidate_index_ = (candidate_index_ + 1) % candidates_.size();
    Frame().Broadcast(kMsgSelect, 0, candidates_[candidate_index_]);
    return true;
}

void WorkbenchCallbacks::activate_object(dmsPassport* object)
{
    if (object)
        Frame().Broadcast(kMsgActivate, 0, object);
}

std::function<void(dmsPassport*)>& WorkbenchCallbacks::default_object_menu()
{
    static std::function<void(dmsPassport*)> menu;
    return menu;
}

std::function<std::uint32_t(int)>& WorkbenchCallbacks::palette_color()
{
    static std::function<std::uint32_t(int)> color = [](int) -> std::uint32_t { return 0x7F7F7Fu; };
    return color;
}

std::function<void(int, std::uint32_t)>& WorkbenchCallbacks::set_palette_color()
{
    static std::function<void(int, std::uint32_t)> store = [](int, std::uint32_t) {};
    return store;
}

void WorkbenchCallbacks::show_object_menu(dmsPassport* object)
{
    if (!object)
        return;
    if (object_menu)
        object_menu(object);
    else if (default_object_menu())
        default_object_menu()(object);
}

void WorkbenchCallbacks::forget_object(const dmsPassport* object)
{
    if (!object)
        return;
    if (object == moved_point_) {
        move_timer_->stop();
        moved_point_ = nullptr;
    }
    for (std::size_t i = candidates_.size(); i-- > 0;)
        if (candidates_[i] == object) {
            candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
            // Keep the place in the cycle: the next Tab selects what followed the removed object.
            if (i < candidate_index_)
                --candidate_index_;
            else if (i == candidate_index_)
                candidate_index_ = candidate_index_ > 0  ? candidate_index_ - 1
                                   : candidates_.empty() ? 0
                                                         : candidates_.size() - 1;
        }
}

dmsPassport* WorkbenchCallbacks::find_node(const std::string& name) const
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || name.empty())
        return nullptr;
    dmsPassport* found = store->FindByName(name);
    return found && found->TypeCode() == kNodeType ? found : nullptr;
}

bool WorkbenchCallbacks::point_matrix(dmsPassport* object, osg::Matrixd& matrix) const
{
    BaseGeom* geom = object ? object->AsBaseGeom() : nullptr;
    if (!geom || !geom->BringUpToDate())
        return false;
    const CoordinateFrame& frame = geom->get_LSK_in_SKP();
    const double* a = frame.axes.m;  // row-major; its columns are the axes
    matrix.set(a[0], a[3], a[6], 0, a[1], a[4], a[7], 0, a[2], a[5], a[8], 0, frame.origin.x, frame.origin.y,
               frame.origin.z, 1);
    return true;
}

std::unique_ptr<IScene> WorkbenchCallbacks::make_topology_selection_scene(QWidget* view, dmsPassport* object,
                                                                          int kind) const
{
    return std::make_unique<TopologySelection::Scene>(view, object, kind);
}

std::unique_ptr<ForceView::Data> WorkbenchCallbacks::make_force_view_data(osg::ref_ptr<osg::Group> group) const
{
    return std::make_unique<ForceView::DataImpl>(std::move(group));
}

bool WorkbenchCallbacks::set_selection_mode(int mode)
{
    Frame().Broadcast(kMsgSelectionMode, mode, nullptr);
    selection_mode_ = mode;
    return true;
}

}  // namespace Mekvora::Graphics
