// Contact templates (type BASE_TEMPLATE): model objects that carry the parameters of contact interaction.
// A rigid contact element names one template and, when the model is fixed for a run, asks it for the normal
// kind, the friction kind, the two law records and the no-sticking flag. Templates check their parameters when
// verified and derive the law coefficients there: stiffness and damping from characteristic forces,
// deformations and velocities, or damping from a coefficient of restitution.
#pragma once

#include <any>
#include <functional>
#include <optional>

#include "contact/force/InteractionLaws.h"
#include "mechanics/vocabulary/TemplateVocabulary.h"
#include "model/core/Semantic.h"
#include "model/variables/ValueSource.h"

namespace Mekvora::Contact::Model {

// What a contact element asks of its template. The answers are valid after a successful Verify; records are
// handed out as copies, so a later edit does not change a running calculation.
class ContactTemplate {
public:
    virtual ~ContactTemplate() = default;
    virtual int NormalKind() const = 0;
    virtual int FrictionKind() const = 0;
    virtual std::any NormalData() const = 0;
    virtual std::any FrictionData() const = 0;
    virtual bool NoSticking() const = 0;
};

class NormalTemplate {
public:
    virtual ~NormalTemplate() = default;
    virtual int NormalKind() const = 0;
    virtual std::any NormalData() const = 0;
    virtual bool NoSticking() const = 0;
};

class FrictionTemplate {
public:
    virtual ~FrictionTemplate() = default;
    virtual int FrictionKind() const = 0;
    virtual std::any FrictionData() const = 0;
};

// The record type of a normal law kind and of a friction law kind.
template <int Kind>
struct NormalRecord;
template <>
struct NormalRecord<kKelvinVoigt> {
    using type = KelvinVoigt::Data;
};
template <>
struct NormalRecord<kExtendedHertz> {
    using type = ExtendedHertz::Data;
};
template <>
struct NormalRecord<kRubberLike> {
    using type = RubberLike::Data;
};
template <>
struct NormalRecord<kUserDefined> {
    using type = UserDefined::Data;
};

template <int Kind>
struct FrictionRecord;
template <>
struct FrictionRecord<kBrush> {
    using type = Brush::Data;
};
template <>
struct FrictionRecord<kCoulomb> {
    using type = Coulomb::Data;
};

// One normal law and brush friction in one object; such templates never stick.
template <int Normal, int Friction>
class LegacyContactTemplateData : public ContactTemplate {
public:
    int NormalKind() const override { return Normal; }
    int FrictionKind() const override { return Friction; }
    std::any NormalData() const override { return normal; }
    std::any FrictionData() const override { return friction; }
    bool NoSticking() const override { return true; }

    typename NormalRecord<Normal>::type normal;
    typename FrictionRecord<Friction>::type friction;
};

template <int Normal>
class NormalTemplateData : public NormalTemplate {
public:
    int NormalKind() const override { return Normal; }
    std::any NormalData() const override { return normal; }
    bool NoSticking() const override { return noSticking; }

    typename NormalRecord<Normal>::type normal;
    bool noSticking = true;
};

template <int Friction>
class FrictionTemplateData : public FrictionTemplate {
public:
    int FrictionKind() const override { return Friction; }
    std::any FrictionData() const override { return friction; }

    typename FrictionRecord<Friction>::type friction;
};

}  // namespace Mekvora::Contact::Model

namespace contact_templates = Mekvora::Contact::Model;

// "contactParams": stiffness, damping, friction; k_r, d0.
class dmsContactTemplate1
    : public dmsTemplate,
      public contact_templates::LegacyContactTemplateData<contact_templates::kKelvinVoigt, contact_templates::kBrush>,
      public Mekvora::Semantic<dmsContactTemplate1> {
public:
    dmsContactTemplate1();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "contactParams2": stiffness, mass, restitution, friction; k_r, d0. Damping from restitution.
class dmsContactTemplate2
    : public dmsTemplate,
      public contact_templates::LegacyContactTemplateData<contact_templates::kKelvinVoigt, contact_templates::kBrush>,
      public Mekvora::Semantic<dmsContactTemplate2> {
public:
    dmsContactTemplate2();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "contactParams3": deltaU, FU, diff_deltaD, deltaD, FD, friction; k_r, nU, nDV, nDP.
class dmsContactTemplate3
    : public dmsTemplate,
      public contact_templates::LegacyContactTemplateData<contact_templates::kExtendedHertz, contact_templates::kBrush>,
      public Mekvora::Semantic<dmsContactTemplate3> {
public:
    dmsContactTemplate3();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "contactParams4": deltaU, FU, mass, restitution, friction; k_r. Exponents stay 1.5, 1, 0.25.
class dmsContactTemplate4
    : public dmsTemplate,
      public contact_templates::LegacyContactTemplateData<contact_templates::kExtendedHertz, contact_templates::kBrush>,
      public Mekvora::Semantic<dmsContactTemplate4> {
public:
    dmsContactTemplate4();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "contactParams5": h, deltaU, FU, diff_deltaD, deltaD, FD, friction; k_r, nDV, nDP.
class dmsContactTemplate5
    : public dmsTemplate,
      public contact_templates::LegacyContactTemplateData<contact_templates::kRubberLike, contact_templates::kBrush>,
      public Mekvora::Semantic<dmsContactTemplate5> {
public:
    dmsContactTemplate5();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "contactParameters": a normal template and an optional friction template ("frictionParameters").
class dmsContactParameters : public dmsTemplate,
                             public contact_templates::ContactTemplate,
                             public Mekvora::Semantic<dmsContactParameters> {
public:
    dmsContactParameters();
    // (49,0) without a normal template, (49,1) when "frictionParameters" names no friction template.
    bool Verify() override;
    bool Update() override { return Verify(); }

    int NormalKind() const override;
    int FrictionKind() const override;
    std::any NormalData() const override;
    std::any FrictionData() const override;
    bool NoSticking() const override;

    const contact_templates::NormalTemplate* normalTemplate = nullptr;
    const contact_templates::FrictionTemplate* frictionTemplate = nullptr;
};

// "kelvinVoigt1": stiffness, damping; d0, contactSticking.
class dmsTemplateKelvinVoigt1 : public dmsTemplate,
                                public contact_templates::NormalTemplateData<contact_templates::kKelvinVoigt>,
                                public Mekvora::Semantic<dmsTemplateKelvinVoigt1> {
public:
    dmsTemplateKelvinVoigt1();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "kelvinVoigt2": stiffness, mass, restitution; d0, contactSticking.
class dmsTemplateKelvinVoigt2 : public dmsTemplate,
                                public contact_templates::NormalTemplateData<contact_templates::kKelvinVoigt>,
                                public Mekvora::Semantic<dmsTemplateKelvinVoigt2> {
public:
    dmsTemplateKelvinVoigt2();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "extendedHertz1": deltaU, FU, diff_deltaD, deltaD, FD; nU, nDV, nDP, contactSticking.
class dmsTemplateExtendedHertz1 : public dmsTemplate,
                                  public contact_templates::NormalTemplateData<contact_templates::kExtendedHertz>,
                                  public Mekvora::Semantic<dmsTemplateExtendedHertz1> {
public:
    dmsTemplateExtendedHertz1();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "extendedHertz2": deltaU, FU, mass, restitution; nU, nDV, nDP, contactSticking.
class dmsTemplateExtendedHertz2 : public dmsTemplate,
                                  public contact_templates::NormalTemplateData<contact_templates::kExtendedHertz>,
                                  public Mekvora::Semantic<dmsTemplateExtendedHertz2> {
public:
    dmsTemplateExtendedHertz2();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "rubberLike": h, deltaU, FU, diff_deltaD, deltaD, FD; nDV, nDP, contactSticking.
class dmsTemplateRubberLike : public dmsTemplate,
                              public contact_templates::NormalTemplateData<contact_templates::kRubberLike>,
                              public Mekvora::Semantic<dmsTemplateRubberLike> {
public:
    dmsTemplateRubberLike();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "normalInteractionLaw": an elastic law F(δ) and a damping law F(δ, δ'), each a function, scalar or sensor
// giving a force; contactSticking.
class dmsNormalInteractionLaw : public dmsTemplate,
                                public contact_templates::NormalTemplateData<contact_templates::kUserDefined>,
                                public Mekvora::Semantic<dmsNormalInteractionLaw> {
public:
    dmsNormalInteractionLaw();
    bool Verify() override;
    bool Update() override { return Verify(); }

    // Evaluate the template's own laws when called: the value, or none when the evaluation fails.
    std::function<std::optional<double>(double)> make_elastic_function() const;
    std::function<std::optional<double>(double, double)> make_damping_function() const;

    ValueSource elasticLaw;
    ValueSource dampingLaw;
};

// "brush": friction; k_r.
class dmsTemplateBrush : public dmsTemplate,
                         public contact_templates::FrictionTemplateData<contact_templates::kBrush>,
                         public Mekvora::Semantic<dmsTemplateBrush> {
public:
    dmsTemplateBrush();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "coulomb": friction, breakaway velocity, sliding velocity; k_r (not kept: muStatic = k_r · mu).
class dmsTemplateCoulomb : public dmsTemplate,
                           public contact_templates::FrictionTemplateData<contact_templates::kCoulomb>,
                           public Mekvora::Semantic<dmsTemplateCoulomb> {
public:
    dmsTemplateCoulomb();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// Fills the template family's constructors with the fourteen contact template classes.
void RegisterContactTemplates();
