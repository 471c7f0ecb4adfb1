/*
 * Draws the contact points of a contact element: an arrow for each record in contact, a link
 * between the two points for each record that is not, and a name label at each midpoint. An update
 * first matches the number of symbols to the current records and then places them all, so symbols
 * are reused from one update to the next. Arrows and labels share one geometry under many
 * transforms, while each link has its own graphic and must be coloured separately. Contact planes
 * are prepared at construction for elements that provide them, but their arrows join the scene
 * only during a highlight.
 */
#include "graphics/ContactDrawing.h"

#include "contact/elements/ContactElementFrame.h"
#include "contact/elements/ContactForce.h"
#include "contact/elements/GroovePipeElements.h"
#include "graphics/MekvoraScene.h"
#include "model/core/dmsObjectStore.h"

namespace Mekvora::Graphics {

namespace {

constexpr double kArrowPixels = 50;
constexpr double kPlanePixels = 75;

osg::Vec3 toVec(const Vector3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Turns geometry so that its x direction becomes z, because the contact frames used to place the
// arrows have their normal on local z.
void turnToZ(osg::Geometry* g) { TransformGeometry(g, osg::Matrixd::rotate(osg::Vec3d(1, 0, 0), osg::Vec3d(0, 0, 1))); }

// Returns false when there is no current store.
bool storeFixed()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

}  // namespace

// The parts under the root are built once. A caller may hang the root under any number of
// transforms, and one colour change then shows at all of them.
ContactArrowGraphic::ContactArrowGraphic(double r)
    : head(make_cone_head(r, 0.7, 8)), shaft(make_shaft(0.7)), square(make_square()), root(new osg::Group)
{
    turnToZ(head.get());
    turnToZ(shaft.get());
    shaft->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    square->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    root->addChild(head.get());
    root->addChild(shaft.get());
    root->addChild(square.get());
}

void ContactArrowGraphic::set_color(const osg::Vec4& c)
{
    SetOverallColor(head.get(), c);
    SetOverallColor(shaft.get(), c);
    SetOverallColor(square.get(), c);
}

void ContactArrowGraphic::set_user_data(osg::Referenced* wrapper)
{
    SetNodeUserData(head.get(), wrapper);
    SetNodeUserData(shaft.get(), wrapper);
    SetNodeUserData(square.get(), wrapper);
}

ContactDrawObject::ContactDrawObject(dmsContactForce* e)
    : LitDrawObject(e), wrapper(new PtrWrapper(e)), arrow_group(new osg::Group), label_group(new osg::Group),
      contact_arrow(0.05)
{
    std::string full_name;
    e->GetFullName(full_name, '.', nullptr);
    MakeTextLabel(label, full_name, 5, 5);
    contact_arrow.set_user_data(wrapper.get());
    // Groove and pipe elements draw their records only; the other pair and multibody elements also keep
    // contact planes.
    if (!dynamic_cast<dmsGrooveElement*>(e))
        planes = dynamic_cast<Mekvora::ContactNormalVisualization*>(e);
    if (planes) {
        plane_arrow = std::make_unique<ArrowGraphic>(0.05);
        plane_arrow->set_color(ColorRefToVec4(255, 1));
        plane_group = new osg::Group;
        // The number of plane transforms is set here and does not follow later changes in the
        // samples.
        for (std::size_t i = 0; i < planes->globalSamples.size(); ++i) {
            osg::ref_ptr<Nodes::ScreenScaleTransform> t = new Nodes::ScreenScaleTransform(kPlanePixels, 0);
            t->addChild(plane_arrow->root.get());
            plane_transforms.push_back(t);
            plane_group->addChild(t.get());
        }
    }
    // Black is the colour in effect until a model colour or a highlight replaces it.
    set_colour(osg::Vec4(0, 0, 0, 1));
}

ContactDrawObject::~ContactDrawObject() { detach(); }

// The cast holds because the constructor accepts nothing but a dmsContactForce.
dmsContactForce* ContactDrawObject::element() const { return static_cast<dmsContactForce*>(model); }

// With 5 records of which 3 are in contact, this leaves 3 arrows, 2 links and 5 labels. Surplus
// symbols are dropped from the back; which ones go does not matter, since the last loop places all
// that remain.
void ContactDrawObject::record_symbols()
{
    const std::vector<ContactPointRecord>& records = element()->ContactPoints();
    std::size_t touching = 0;
    for (const ContactPointRecord& r : records)
        touching += r.inContact ? 1 : 0;
    const std::size_t separated = records.size() - touching;

    while (arrow_transforms.size() > touching) {
        arrow_group->removeChild(arrow_transforms.back().get());
        arrow_transforms.pop_back();
    }
    while (arrow_transforms.size() < touching) {
        osg::ref_ptr<Nodes::ScreenScaleTransform> t = new Nodes::ScreenScaleTransform(kArrowPixels, 0);
        // The arrow's colour comes with the shared graphic, but the size belongs to the transform,
        // so one created during a highlight must start at double size.
        t->size = highlighted ? 2 * kArrowPixels : kArrowPixels;
        t->addChild(contact_arrow.root.get());
        arrow_transforms.push_back(t);
        arrow_group->addChild(t.get());
    }
    while (links.size() < separated) {
        auto link = std::make_unique<LinkArrowGraphic>(osg::Vec3(), osg::Vec3(), 0.05, kArrowPixels);
        link->set_user_data(wrapper.get());
        SetStipple(*link, 1, 0xF0F0);
        // A new link takes the colour now in effect (and the highlight, when there is one).
        link->set_color(current_colour_);
        link->set_highlight(highlighted);
        arrow_group->addChild(link->root.get());
        links.push_back(std::move(link));
    }
    while (links.size() > separated) {
        arrow_group->removeChild(links.back()->root.get());
        links.pop_back();
    }
    while (label_transforms.size() < records.size()) {
        osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
        t->addChild(label.get());
        label_transforms.push_back(t);
        label_group->addChild(t.get());
    }
    while (label_transforms.size() > records.size()) {
        label_group->removeChild(label_transforms.back().get());
        label_transforms.pop_back();
    }

    // Arrows and links have their own counters, while labels follow the record index. For records
    // in the order contact, separated, contact, the arrows used are 0 and 1, the link is 0 and the
    // labels are 0, 1 and 2.
    std::size_t a = 0, l = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ContactPointRecord& r = records[i];
        const Vector3 mid = (r.pointA + r.pointB) * 0.5;
        if (r.inContact) {
            // Rows of the matrix are the frame's columns: local z along the contact normal.
            const Matrix3& f = r.frame;
            arrow_transforms[a++]->setMatrix(osg::Matrixd(
                f.element(0, 0), f.element(1, 0), f.element(2, 0), 0, f.element(0, 1), f.element(1, 1), f.element(2, 1),
                0, f.element(0, 2), f.element(1, 2), f.element(2, 2), 0, mid.x, mid.y, mid.z, 1));
        } else {
            LinkArrowGraphic& link = *links[l++];
            link.set_first_point(toVec(r.pointA));
            link.set_second_point(toVec(r.pointB));
            // The third column of the frame is the contact normal, the same axis the arrows point
            // along.
            link.set_direction(osg::Vec3(static_cast<float>(r.frame.element(0, 2)),
                                         static_cast<float>(r.frame.element(1, 2)),
                                         static_cast<float>(r.frame.element(2, 2))));
        }
        label_transforms[i]->setMatrix(osg::Matrixd::translate(mid.x, mid.y, mid.z));
    }
}

void ContactDrawObject::place_plane_arrows()
{
    if (!planes)
        return;
    // The sample list can change after the transforms were made, so the smaller count keeps both
    // indices in range.
    const std::size_t n = std::min(plane_transforms.size(), planes->globalSamples.size());
    for (std::size_t i = 0; i < n; ++i) {
        const ContactSample& s = planes->globalSamples[i];
        // OSG applies the left matrix first: the arrow is turned from x onto the normal at the
        // origin and then moved to the sample point. The reverse order would swing the point
        // itself around the origin.
        plane_transforms[i]->setMatrix(
            osg::Matrixd::rotate(osg::Vec3d(1, 0, 0), osg::Vec3d(s.normal.x, s.normal.y, s.normal.z)) *
            osg::Matrixd::translate(s.point.x, s.point.y, s.point.z));
    }
}

void ContactDrawObject::update()
{
    record_symbols();
    if (planes) {
        // While the store is not fixed, the arrows are placed from the samples as they stand.
        if (storeFixed())
            planes->RefreshGlobalSamples();
        place_plane_arrows();
    }
}

void ContactDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        // The symbols are brought up to date before their groups enter the scene. The plane group
        // is left out here because the highlight adds it.
        update();
        AddTo(scene.group(MekvoraScene::Model, 17), arrow_group.get());
        AddTo(scene.group(MekvoraScene::Labels, 11), label_group.get());
    });
}

void ContactDrawObject::set_colour(const osg::Vec4& c)
{
    // Kept so that links created by a later update start in the colour now shown, be it the
    // element's own or a highlight.
    current_colour_ = c;
    SetLabelColor(label.get(), c);
    contact_arrow.set_color(c);
    for (auto& link : links)
        link->set_color(c);
}

osg::Vec4 ContactDrawObject::stored_colour() const
{
    // The value 0xFFFFFFFF means that no colour is set, and black is used instead.
    return color == 0xFFFFFFFFu ? osg::Vec4(0, 0, 0, 1) : ColorRefToVec4(color, 1);
}

void ContactDrawObject::give_highlight(std::uint32_t c)
{
    set_colour(ColorRefToVec4(c, 1));
    for (auto& link : links)
        link->set_highlight(true);
    for (auto& t : arrow_transforms)
        t->size = 2 * kArrowPixels;
    SetLabelFont(label.get(), 1);
    // Without a scene the colour, sizes and font still change, but no plane arrows are shown.
    if (plane_group)
        if (MekvoraScene* scene = Scene())
            scene->group(MekvoraScene::Model, 17)->addChild(plane_group.get());
}

void ContactDrawObject::take_highlight_back()
{
    // Back to the element's own colour, not black.
    set_colour(stored_colour());
    for (auto& link : links)
        link->set_highlight(false);
    for (auto& t : arrow_transforms)
        t->size = kArrowPixels;
    SetLabelFont(label.get(), 0);
    if (plane_group)
        for (unsigned i = plane_group->getNumParents(); i > 0; --i)
            plane_group->getParent(i - 1)->removeChild(plane_group.get());
}

void ContactDrawObject::update_color()
{
    if (TakeModelColour())
        recolour([this] { set_colour(stored_colour()); });
}

}  // namespace Mekvora::Graphics
