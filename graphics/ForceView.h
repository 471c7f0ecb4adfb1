// The force view's data: for every body of the model the loads acting on it while the model is fixed for a
// calculation (its weight, its d'Alembert inertia force, and the force and moment of every joint, force
// element and motion attached to it), each with its arrows in the scene. All vectors are global, in newtons
// and newton metres; an arrow is built along +x with its tail at the origin, and its transforms turn and move it
// onto the load.
#pragma once

#include <QColor>
#include <QString>

#include <osg/Group>
#include <osg/MatrixTransform>

#include <memory>
#include <optional>
#include <vector>

#include "base/Vector3.h"
#include "graphics/DrawingKit.h"

class dmsBody;
class dmsPassport;
class VDCBase;
struct VDCBodyBlock;

namespace Mekvora::Graphics::ForceView {

// One load on one body.
class Force {
public:
    enum Kind { BodyLoad = 0, ForceElement = 1, Joint = 2, Motion = 3 };

    virtual ~Force() = default;
    // Interactions only: the moment is taken about this point (null: about the attachment point).
    virtual void set_reduction_point(dmsPassport* /*point*/) {}
    void attach(osg::Group* group) { group->addChild(transform.get()); }
    void detach(osg::Group* group) { group->removeChild(transform.get()); }
    // The load from the current model state.
    virtual void compute() = 0;
    // Turns, moves, sizes, shows or hides the arrows from the last computed load: lengths are scale times
    // magnitude; below the minimum an arrow is hidden, above the maximum it is cut there and gets a cross.
    virtual void update_arrows(double force_scale, double moment_scale, double minimum, double maximum) = 0;
    // The arrows in `color`; pure red while highlighted.
    virtual void update_color() = 0;
    virtual void highlight() = 0;
    void unhighlight() { update_color(); }

    bool shown = true;
    std::int32_t kind = BodyLoad;
    QColor color;
    QString name;
    double force_magnitude = 0;
    double moment_magnitude = 0;
    bool has_reduction_point = false;
    QString reduction_point_name;
    dmsBody* body = nullptr;
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;

protected:
    explicit Force(dmsBody* body);
};

// A load on the body as a whole, drawn at its centre of mass.
class BodyForce : public Force {
public:
    void update_arrows(double force_scale, double moment_scale, double minimum, double maximum) override;
    void update_color() override;
    void highlight() override;
    // The global centre of mass g = R c + o.
    Vector3 centre_of_mass() const;

    Vector3 force;
    ForceArrowGraphic arrow{false, 0.1};

protected:
    explicit BodyForce(dmsBody* body);
};

// The weight m a(g) at the centre of mass; zero without a gravity object.
class Gravity : public BodyForce {
public:
    explicit Gravity(dmsBody* body);
    void compute() override;
};

// The d'Alembert inertia force -m (M c + a0), M = ([e]x + [w]x [w]x) R; drawn dashed, not shown at first.
class Inertia : public BodyForce {
public:
    explicit Inertia(dmsBody* body);
    void compute() override;
};

// The force and moment an element exerts on the body through one of its attachment blocks.
class Interaction : public Force {
public:
    void set_reduction_point(dmsPassport* point) override;
    void compute() override;
    void update_arrows(double force_scale, double moment_scale, double minimum, double maximum) override;
    void update_color() override;
    void highlight() override;
    // Whether the element acts now.
    virtual bool active() const = 0;

    dmsPassport* element = nullptr;
    VDCBase* equations = nullptr;
    std::int32_t attachment_index = 0;
    VDCBodyBlock* block = nullptr;
    Vector3 force, moment, application_point;
    dmsPassport* reduction_point = nullptr;
    ForceArrowGraphic force_arrow{false, 0.1};
    ForceArrowGraphic moment_arrow{true, 0.1};
    osg::ref_ptr<osg::MatrixTransform> force_transform = new osg::MatrixTransform;
    osg::ref_ptr<osg::MatrixTransform> moment_transform = new osg::MatrixTransform;

protected:
    Interaction(dmsPassport* element, VDCBase* equations, int index, const QString& name, int kind);
};

// A force element: acts while switched on.
class ForceInteraction : public Interaction {
public:
    ForceInteraction(dmsPassport* element, int index, const QString& name);
    bool active() const override;
};

// A constraint joint: acts when it is on and not frozen in the model (switching during a run does not count).
class JointInteraction : public Interaction {
public:
    JointInteraction(dmsPassport* element, int index, const QString& name);
    bool active() const override;
};

// A prescribed motion: acts while switched on.
class MotionInteraction : public Interaction {
public:
    MotionInteraction(dmsPassport* element, int index, const QString& name);
    bool active() const override;
};

using ForceList = std::vector<std::unique_ptr<Force>>;

// One body of the force view.
class Body {
public:
    virtual ~Body() = default;
    virtual dmsPassport* model_body() const = 0;
    // Appends the body's loads: inertia and gravity (for a body of its own mass that is not the ground nor
    // welded to it), then one interaction per attached joint, force element and motion.
    virtual void make_forces(ForceList& out) = 0;
    // The list, built on first need.
    ForceList& force_list();

    bool selected = false;
    QString name;
    std::optional<ForceList> forces;
};

class BodyImpl : public Body {
public:
    explicit BodyImpl(dmsBody* body);
    dmsPassport* model_body() const override;
    void make_forces(ForceList& out) override;

    dmsBody* body;
};

// The bodies, the arrow scales and limits, the highlighted load, the loads computed (of the shown bodies) and
// those drawn (shown themselves too, their arrows under the group).
class Data {
public:
    explicit Data(osg::ref_ptr<osg::Group> group);
    virtual ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    // Every computed load anew, then the arrows of the drawn ones.
    void update();
    void set_body_shown(Body& body, bool on);
    void set_force_shown(Force& force, bool on, Body& body);
    void add_drawn(Force* force);
    void remove_drawn(Force* force);
    void update_arrows(Force& force) const
    {
        force.update_arrows(force_scale, moment_scale, minimum_length, maximum_length);
    }

    osg::ref_ptr<osg::Group> group;
    double force_scale = 1;
    double moment_scale = 1;
    double minimum_length = 0;
    double maximum_length;
    Force* highlighted = nullptr;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<Force*> computed;
    std::vector<Force*> drawn;
};

// The data of the current model: one body per body of the model (in the model's order), none shown.
class DataImpl : public Data {
public:
    explicit DataImpl(osg::ref_ptr<osg::Group> group);
};

// The full dotted name of a model object as the force view shows it.
QString ObjectName(const dmsPassport* object);

}  // namespace Mekvora::Graphics::ForceView
