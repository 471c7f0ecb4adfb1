// What a group keeps for each camera that culls it: found again by camera, made on the first cull of a camera, and
// let go once its camera is gone. Kept must have `osg::observer_ptr<osg::Camera> camera` and `bool has_camera`.
#pragma once

#include <osg/Camera>

#include <memory>
#include <vector>

namespace Mekvora::Graphics {

template <class Kept>
Kept& KeptForCamera(std::vector<std::unique_ptr<Kept>>& all, osg::Camera* camera)
{
    Kept* kept = nullptr;
    for (auto it = all.begin(); it != all.end();) {
        if ((*it)->has_camera && !(*it)->camera.valid()) {
            it = all.erase(it);
            continue;
        }
        if ((*it)->camera.get() == camera)
            kept = it->get();
        ++it;
    }
    if (!kept) {
        all.push_back(std::make_unique<Kept>());
        kept = all.back().get();
        kept->camera = camera;
        kept->has_camera = camera != nullptr;
    }
    return *kept;
}

}  // namespace Mekvora::Graphics
