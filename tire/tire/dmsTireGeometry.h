// The tire geometry templates of the model language (type BASE_TEMPLATE): "tireGeom" and
// "tireGeometrySimple" describe the tire by its width, free and seat radii and the radius of its tread profile,
// cut into cylindrical segments and sectors; "tireGeometryPrecise" facets a surface of the model. Verify checks
// and copies the parameters into the geometry record; Fixation builds the record's tables.
#pragma once

#include <initializer_list>
#include <vector>

#include "base/Unit.h"
#include "mechanics/vocabulary/TemplateVocabulary.h"
#include "model/core/Semantic.h"
#include "tire/tire/TireGeometry.h"

// The scalar parameters of a tire template, walked together up to the shortest list: an absent parameter,
// or an internal unnamed one (a default the program made), keeps its destination. Every other one must accept
// its unit ((26,132)) and is read in SI into its destination, which keeps the value even when it is then
// refused as below -1e-8 ((26,133)). False at the first refusal; later destinations are untouched.
bool BindScalarParameters(dmsPassport& owner, const std::vector<dmsPassport*>& parameters,
                          const std::vector<double*>& destinations, const std::vector<Unit>& units);

// One scalar parameter checked and read as BindScalarParameters does, but bound even when it is a default the
// program made; an absent parameter keeps its destination.
bool BindScalarAlways(dmsPassport& owner, dmsPassport* parameter, double& destination, const Unit& unit);

// The unit of a unit text of the templates ("m", "N/rad", "1/m rad"); dimensionless for an empty text.
Unit TireUnit(const char* text);

// A value of a tire template that the tables and the models are built from: true when it is finite and, where
// positive is asked, above 0; otherwise (33,92) names the template, the quantity and the value (SI).
bool AcceptTireValue(const dmsPassport& owner, const char* quantity, double value, bool positive);
struct TireValue {
    const char* quantity;
    double value;
    bool positive;
};
// The values in order; false at the first refused.
bool AcceptTireValues(const dmsPassport& owner, std::initializer_list<TireValue> values);

// True when bytes, the memory a tire object would take for what (a phrase: "разбиения шины на сегменты"), stay
// within the calculation setting table_memory_limit_MB (by default the memory free now); otherwise a message
// names the object, what, the size and the limit in MB.
bool TireMemoryFits(const dmsPassport& owner, const char* what, double bytes);

class dmsTireGeom : public dmsTemplate,
                    public Mekvora::Tire::MekvoraTireGeometry,
                    public Mekvora::Semantic<dmsTireGeom> {
public:
    dmsTireGeom();
    bool Update() override { return Verify(); }
    // A segment count whose layout would not fit the memory limit is refused naming the template and the size;
    // (33,92) for a free radius that is not positive and finite, or a width, seat or profile radius that is not
    // finite; (33,0) unless the free radius exceeds the seat radius by more than 1e-8; (33,4) when twice
    // the profile radius is below the width; (33,19) and (33,20) for segment and sector counts whose whole part is not
    // positive. On success the segments are laid out.
    bool Verify() override;
    // The tables of the record from the fields of the last Verify; always true.
    bool Fixation() override;

protected:
    explicit dmsTireGeom(int method);
};

// The newer keyword of the same template.
class dmsTireGeometrySimple : public dmsTireGeom {
public:
    dmsTireGeometrySimple();
};

class dmsTireGeometryPrecise : public dmsTemplate,
                               public Mekvora::Tire::PreciseTireGeometry,
                               public Mekvora::Semantic<dmsTireGeometryPrecise> {
public:
    dmsTireGeometryPrecise();
    ~dmsTireGeometryPrecise() override;
    bool Update() override { return Verify(); }
    // The node's and the surface's frames; the mesh is made again only when the surface's body changed.
    // (42,9) when the second parameter is not a surface, (33,87) when faceting fails.
    bool Verify() override;
    bool Fixation() override { return true; }
};

// Fills the constructors of the tire geometry and parameter templates.
void RegisterTireTemplates();
