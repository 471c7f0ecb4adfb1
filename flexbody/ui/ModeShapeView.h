// The mode-shape display the import wizard drives while the user picks modes: the animation of the
// imported body that the 3-D view layer installs. Without one (headless runs) the wizard shows nothing
// and its animation buttons do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class dmsFlexBody;

namespace Mekvora::FlexBody {

class IModeShapeView {
public:
    virtual ~IModeShapeView() = default;
    // Animates the mode from phase 0.
    virtual void start(std::uint64_t mode) = 0;
    // Ends the animation, leaving the last picture.
    virtual void stop() = 0;
    // The mode at its full deflection, still.
    virtual void showStill(std::uint64_t mode) = 0;
    virtual bool isRunning() const = 0;
    // The body drawn without deformation (the mode viewer leaves it so when it closes).
    virtual void showUndeformed() {}
};

using ModeShapeViewFactory = std::function<std::unique_ptr<IModeShapeView>(dmsFlexBody& body)>;

// The display layer's maker (an empty one takes it away).
void SetModeShapeViewFactory(ModeShapeViewFactory factory);
// The display of the body, or none without a maker.
std::unique_ptr<IModeShapeView> MakeModeShapeView(dmsFlexBody& body);

}  // namespace Mekvora::FlexBody
