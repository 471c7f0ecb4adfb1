// A stand-in drawing that records what it is asked, for the drawings of lists and groups.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/core/DrawServices.h"
#include "model/values/dmsImage.h"

namespace recording_drawing {

// What the drawings were asked, in order ("a+255", "b-").
inline std::vector<std::string> g_calls;
// Run when a recording drawing goes (to act while its owner is being deleted).
inline std::function<void()> g_onDestroy;

class Recorder : public Mekvora::Graphics::DrawObjectBase {
public:
    explicit Recorder(std::string name) : name_(std::move(name)) {}
    ~Recorder() override
    {
        if (g_onDestroy)
            g_onDestroy();
    }
    void highlight(std::uint32_t colour) override { g_calls.push_back(name_ + "+" + std::to_string(colour)); }
    void unhighlight() override { g_calls.push_back(name_ + "-"); }

private:
    std::string name_;
};

// The drawing maker of the objects under test: a recorder named after the object.
inline void RecordingCreator(dmsImage& object, Mekvora::Graphics::DrawObjectPtr& holder)
{
    holder.reset(new Recorder(object.GetName()));
}

}  // namespace recording_drawing
