// The topology picker on a camera without a window: the "ID" values of the nodes just above the drawables in a
// 10 x 10 pixel box, nearest first, each once; a signed value, a node without one and a drawable straight under
// the camera are not reported; a pick over nothing empties the result.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include "graphics/TopologySelection.h"

using namespace Mekvora::Graphics;

namespace {

// A small square in the plane z, centred on (x, y).
osg::ref_ptr<osg::Geometry> Square(double x, double y, double z)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (const auto& [dx, dy] : {std::pair{-0.1, -0.1}, {0.1, -0.1}, {0.1, 0.1}, {-0.1, 0.1}})
        v->push_back(osg::Vec3(x + dx, y + dy, z));
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(v.get());
    g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    return g;
}

template <class T>
osg::ref_ptr<osg::MatrixTransform> Item(T id, std::initializer_list<osg::ref_ptr<osg::Geometry>> drawables)
{
    osg::ref_ptr<osg::MatrixTransform> item = new osg::MatrixTransform;
    item->setUserValue("ID", id);
    for (const auto& d : drawables)
        item->addChild(d.get());
    return item;
}

// The window 0..100 x 0..100 shows x, y in -1..1, looking down -z from z = 10.
osg::ref_ptr<osg::Camera> Camera(osg::Node* scene)
{
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setViewport(0, 0, 100, 100);
    camera->setProjectionMatrixAsOrtho(-1, 1, -1, 1, 0, 20);
    camera->setViewMatrixAsLookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    camera->addChild(scene);
    return camera;
}

}  // namespace

TEST(TopologyPick, IdsOfTheItemsInTheBoxNearestFirstEachOnce)
{
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    scene->addChild(Item(7u, {Square(0, 0, 0), Square(0, 0, 0.5)}).get());  // two drawables, one ID
    scene->addChild(Item(3u, {Square(0.06, 0, 1)}).get());                  // nearer, partly in the box
    scene->addChild(Item(-4, {Square(0, 0, 2)}).get());                     // a signed value: not an ID
    osg::ref_ptr<osg::MatrixTransform> plain = new osg::MatrixTransform;    // no value
    plain->addChild(Square(0, 0, 3).get());
    scene->addChild(plain.get());
    scene->addChild(Square(0, 0, 4).get());  // right under the group: no item
    osg::ref_ptr<osg::Camera> camera = Camera(scene.get());
    EXPECT_EQ(PickItemIds(camera.get(), 50, 50), (std::vector<std::uint32_t>{3, 7}));
    // The box reaches 5 pixels (0.1) either side: at pixel 58 (x = 0.16) it spans 0.06 .. 0.26 and meets both
    // squares (7 up to 0.1, 3 up to 0.16); at pixel 62 (0.14 .. 0.34) only item 3's.
    EXPECT_EQ(PickItemIds(camera.get(), 58, 50), (std::vector<std::uint32_t>{3, 7}));
    EXPECT_EQ(PickItemIds(camera.get(), 62, 50), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(PickItemIds(camera.get(), 95, 95).empty());
}
