// What the scene views ask of the host program about the model: the choice among the objects under the cursor
// and the selection it broadcasts (6047 select, 6050 clear, 6040 activate), the pick filter (selection mode)
// and the object menu. One instance per graphics workbench.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <osg/Matrixd>

class dmsPassport;

namespace Mekvora::Graphics {

class GraphicsWorkbench;

class WorkbenchCallbacks {
public:
    explicit WorkbenchCallbacks(GraphicsWorkbench* workbench) : workbench_(workbench) {}

    // Takes the objects under the cursor (nearest first) through the selection mode, then selects the first,
    // or the second when the first is already selected; no candidate clears the selection.
    void set_pick_candidates(const std::vector<dmsPassport*>& objects);
    // The next candidate, wrapping round; with none the selection is cleared.
    bool select_next_candidate();
    void activate_object(dmsPassport* object);
    void show_object_menu(dmsPassport* object);
    // 1 any object, 1012 bodies through the objects fixed to them, another type code: only that type.
    bool set_selection_mode(int mode);

    // An object is about to be deleted: it leaves the candidates (Tab must never select a dead object).
    void forget_object(const dmsPassport* object);

    // The node (coordinate system) of that full name in the current model, or null.
    dmsPassport* find_node(const std::string& name) const;
    // The frame of a construction object as a row-vector matrix (p M = R p + o); false when it cannot be
    // brought up to date.
    bool point_matrix(dmsPassport* object, osg::Matrixd& matrix) const;

    int selection_mode() const { return selection_mode_; }
    const std::vector<dmsPassport*>& candidates() const { return candidates_; }
    std::size_t candidate_index() const { return candidate_index_; }

    // The object menu of the host; the tests and a host without menus leave it empty.
    std::function<void(dmsPassport*)> object_menu;
    // The program's object menu for every workbench without one of its own.
    static std::function<void(dmsPassport*)>& default_object_menu();

private:
    GraphicsWorkbench* workbench_;
    std::vector<dmsPassport*> candidates_;
    std::size_t candidate_index_ = 0;
    int selection_mode_ = 1;
};

}  // namespace Mekvora::Graphics
