#include "graphics/WorkbenchCallbacks.h"

#include <unordered_set>

#include "graphics/GraphicsWorkbench.h"
#include "geometry/construction/BaseGeom.h"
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

dmsPassport* FixedTo(dmsPassport* object)
{
    IFixable* fixable = object ? object->GetFixable() : nullptr;
    return fixable ? fixable->body : nullptr;
}

}  // namespace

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

bool WorkbenchCallbacks::set_selection_mode(int mode)
{
    Frame().Broadcast(kMsgSelectionMode, mode, nullptr);
    selection_mode_ = mode;
    return true;
}

}  // namespace Mekvora::Graphics
