// The soil mechanical-properties template ("soilMechProps"): reads its soil property file when it is
// verified and derives the soil's tables when the model is fixed; every soil naming it copies them.
#pragma once

#include <string>
#include <vector>

#include "mechanics/vocabulary/TemplateVocabulary.h"
#include "model/core/Semantic.h"
#include "tire/soil/SoilMechanics.h"

class dmsSoilMechanicalProperties : public dmsTemplate, public Mekvora::Semantic<dmsSoilMechanicalProperties> {
public:
    dmsSoilMechanicalProperties();
    bool Update() override { return Verify(); }
    // (30,2) for an empty file name; (30,3) with the file and the line (or the key of a value the
    // tables cannot use) when the file does not read. A failed read keeps the values of the last one.
    bool Verify() override;
    // The strength record and the tables; always true.
    bool Fixation() override;
    void ReleaseFixation() override;
    void GetFileNames(std::vector<std::string>& names) const override;

    Mekvora::Soil::SoilMechanicalParameters parameters;
    Mekvora::Soil::SoilTables tables;
    Mekvora::Soil::SoilStrength strength;
    std::string fileName;  // as resolved by the last verification
};

// Opens the property file (from the packed project when it is one) and reads it. On failure failedLine is the line
// that did not read, 0 for an empty file, -1 for a file that does not open (missing, a folder, unreadable).
bool ReadSoilPropertyFile(const std::string& fileName, bool packedProject,
                          Mekvora::Soil::SoilMechanicalParameters& parameters, int& failedLine);

// Fills the template's constructor slot.
void RegisterSoilTemplates();
