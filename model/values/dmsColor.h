// Colours of drawable objects given by scalars: three intensities (keyword "RGB") or an index into
// the program's colour table (keyword "index"). The value is a packed colour 0x00BBGGRR.
#pragma once

#include <cstdint>

#include "model/core/dmsPassport.h"
#include "model/core/TypeCodes.h"

class dmsColor : public dmsPassport {
public:
    using dmsPassport::dmsPassport;
    virtual std::uint32_t Colour() = 0;
};

class dmsColorRGB : public dmsColor {
public:
    dmsColorRGB() : dmsColor(typecode::dmsCOLOR, methodcode::COLOR_RGB, 3, std::nullopt, nullptr) {}
    std::uint32_t Colour() override;
    bool Update() override { return Verify(); }
    // Each intensity a dimensionless scalar of 0 to 255; a colour with a slot left empty fails.
    bool Verify() override;
};

class dmsColorIndex : public dmsColor {
public:
    dmsColorIndex() : dmsColor(typecode::dmsCOLOR, methodcode::DEFINE, 1, std::nullopt, nullptr) {}
    std::uint32_t Colour() override;
    // The index a dimensionless scalar of 0 to 99.
    bool Update() override;
    bool Verify() override { return Update(); }
};

// Adds the descriptors of the colour classes to the dictionary's build.
void RegisterColorClasses();
