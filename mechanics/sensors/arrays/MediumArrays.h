// The medium-state array ("mediumParams"): density, speed of sound, pressure and temperature of a medium
// at a point. Pressure and temperature have a value only in a medium that has them.
#pragma once

#include "mechanics/sensors/arrays/MediumInterface.h"
#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/Semantic.h"

class BaseGeom;

class dmsMediumParams : public dmsSensorArray, public Mekvora::Semantic<dmsMediumParams> {
public:
    static constexpr int kMethodCode = 4112;

    dmsMediumParams();

    // The point and the medium; a slot without a point, or without a medium, is refused with (4,12)
    // before any value is asked for.
    bool Verify() override;
    bool ComputeOutput(int index) override;

    Mekvora::Medium::MediumBase* Medium() const { return medium_; }

private:
    // The output's value at the point as it stands now; false when the medium has none.
    bool Evaluate(int index);

    BaseGeom* point_ = nullptr;
    Mekvora::Medium::MediumBase* medium_ = nullptr;
};

// Adds the array to the maker of sensor arrays.
void InstallMediumArrays();
