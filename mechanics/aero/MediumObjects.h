// The media as model objects: "mediumV" (uniform flow), "mediumXYZ" (flow field), "mediumJet" (the jet of a
// nozzle on a body, with its thrust "P") and "mediumJetArray" (jets mixed into one flow). Each object is its
// own compute part: Verify fills the compute part from the parameters, Fixation binds it to the bodies.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "mechanics/aero/Media.h"
#include "model/core/dmsPassport.h"
#include "model/variables/ValueSource.h"
#include "model/variables/dmsBaseVariable.h"

class dmsBody;

class dmsMediumV : public dmsPassport, public Mekvora::Medium::MediumV {
public:
    static constexpr int kMethodCode = 4504;
    dmsMediumV();
    bool Update() override { return Verify(); }
    // Density (5,4)/(36,12), speed of sound (36,6)/(36,7), the speed function, then the constant keys
    // "pressure" and "temperature" ((36,15)/(36,16), (36,13), (36,14)).
    bool Verify() override;
    // The direction is taken as the vector stands now and kept for the run.
    bool Fixation() override;
    void ReleaseFixation() override {}

private:
    bool ReadConstantKey(int slot, const char* unit, int notConstant, double& out);
    ValueSource speedSource_;
};

class dmsMediumXYZ : public dmsPassport, public Mekvora::Medium::XYZ {
public:
    static constexpr int kMethodCode = 4505;
    dmsMediumXYZ();
    bool Update() override { return Verify(); }
    bool Verify() override;
    // The carrier is the base node's body, else the model's ground ((36,27) without either).
    bool Fixation() override;
    void ReleaseFixation() override {}

private:
    bool Refresh();
    std::array<std::unique_ptr<ValueSource>, 7> sources_;
    dmsBody* carrier_ = nullptr;
};

// The thrust of a jet: a scalar the jet writes whenever it is checked.
class dmsJetThrust : public dmsStoredVariable {
public:
    dmsJetThrust();
    void Set(double value) { value_ = value; }
};

class dmsMediumJet : public dmsPassport, public Mekvora::Medium::JetStream {
public:
    static constexpr int kMethodCode = 4506;
    dmsMediumJet();
    // The arrays of the model that mix this jet let it go.
    ~dmsMediumJet() override;
    // The thrust scalar "P" is made at the first call.
    bool Update() override;
    // The ten numbers ((36,25), (39,11)), the working state, the thrust (and every user of it checked
    // again, (36,28)), the nozzle frame and a new profile.
    bool Verify() override;
    // The direction vector (36,29), then the nozzle point (36,30), must sit on a body.
    bool Fixation() override;
    // A reform may have switched the jet during the run: it goes back to the state its key "work" gives, so
    // that every run starts from it.
    void ReleaseFixation() override;
    dmsJetThrust* Thrust() const { return thrust_; }

private:
    void CreateThrust();
    bool Refresh();
    dmsJetThrust* thrust_ = nullptr;
    bool thrustCreated_ = false;
};

class dmsMediumJetArray : public dmsPassport, public Mekvora::Medium::JetArray {
public:
    static constexpr int kMethodCode = 4507;
    dmsMediumJetArray();
    bool Update() override { return Verify(); }
    // Every element of the list must be a medium ((16,13) otherwise) and a jet (false without a message
    // otherwise); the jets are kept once each, in the order the list first names them. The mixed state of the last
    // point is dropped, and a check that fails keeps no jet.
    bool Verify() override;
};

// Fills the medium family's four slots.
void InstallMediumObjects();
