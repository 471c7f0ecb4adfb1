// The Mekvora and Keldysh tire parameter templates of the model language (type BASE_TEMPLATE):
// "mekvoraTireParameters" and the older "tireParams" for the models M1, M2 and M3, "keldyshTireParameters" for
// the Keldysh model. Each names a segment geometry template, binds its scalars at Verify and builds its load
// tables at Fixation from the deflection law: hN (F / Fnom)^(2/3) for a constant deflection hN under the
// nominal load, else the deflection function or sensor evaluated at the load.
#pragma once

#include <cstddef>
#include <functional>

#include "mechanics/vocabulary/TemplateVocabulary.h"
#include "model/core/Semantic.h"
#include "model/variables/ValueSource.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireParameters.h"

class dmsMekvoraTireParametersBase : public dmsTemplate,
                                     public Mekvora::Tire::TireParameters,
                                     public Mekvora::Tire::MekvoraTireParameters {
public:
    bool Update() override { return Verify(); }
    // Prepares the record with the deflection law and builds its stiffness tables; (33,86) when they cannot be
    // had (a pressure that carries every load, a nominal load or deflection that is not positive).
    bool Fixation() override;

    std::size_t model_kind() const override { return modelIndex; }
    int variant_bits() const override { return frictionOn == 0 ? 2 : 0; }

    std::function<double(double)> make_standard_function() const;
    std::function<double(double)> make_user_function() const;

    ValueSource deflectionSource;
    std::size_t modelIndex = 0;

protected:
    dmsMekvoraTireParametersBase(int method, int parameterCount);

    // Slots (from 0) of the cornering stiffness, of "tireModel", "tireRegim" and of the ten dimensionless keys
    // tireRKx, tireKyA, tireKyB, tireKxA, tireKxB, moverDamp, moverDampV2, tireKa, tireKpz, tireKsi.
    struct Slots {
        int corneringStiffness;
        int tireModel;
        int tireRegim;
        int keys[10];
    };
    // The geometry ((33,22) unless a segment geometry), the deflection source, the model (M1 unless
    // "tireModel" names another), the rolling mode and the scalars.
    bool BindParameters(const Slots& slots);
};

class dmsMekvoraTireParameters : public dmsMekvoraTireParametersBase,
                                 public Mekvora::Semantic<dmsMekvoraTireParameters> {
public:
    dmsMekvoraTireParameters();
    // The common parameters, then the nominal pressure and the pressure ratio, bound even when defaults.
    bool Verify() override;
};

class dmsMekvoraTireParametersLegacy : public dmsMekvoraTireParametersBase,
                                       public Mekvora::Semantic<dmsMekvoraTireParametersLegacy> {
public:
    dmsMekvoraTireParametersLegacy();
    // The common parameters, then "tireNc": (5,13) for a unit, (33,25) below 2; its whole part made even, refused
    // naming the template and the size when its points would not fit the memory limit.
    bool Verify() override;
};

class dmsKeldyshTireParameters : public dmsTemplate,
                                 public Mekvora::Tire::TireParameters,
                                 public Mekvora::Tire::KeldyshTireParameters,
                                 public Mekvora::Semantic<dmsKeldyshTireParameters> {
public:
    dmsKeldyshTireParameters();
    bool Update() override { return Verify(); }
    bool Verify() override;
    // The load table; (33,86) when it cannot be had.
    bool Fixation() override;

    std::size_t model_kind() const override { return 3; }
    int variant_bits() const override { return 0; }

    std::function<double(double)> make_standard_function() const;
    std::function<double(double)> make_user_function() const;

    ValueSource deflectionSource;
};
