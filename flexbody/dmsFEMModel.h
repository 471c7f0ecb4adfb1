// The finite-element model template ("FEModel"): the reduced model of a flexible body read from an MFB
// file, its modal inertia invariants, and the modal stiffness and damping scaled by two relative
// coefficients. Flexible bodies refer to it in their first parameter.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "flexbody/FlexDataCheck.h"
#include "mechanics/vocabulary/TemplateVocabulary.h"
#include "model/core/Semantic.h"
#include "solver/atoms/AtomFlexData.h"

class dmsFEMModel : public dmsTemplate, public Mekvora::Semantic<dmsFEMModel> {
public:
    dmsFEMModel();
    // The record first, then the copy of a packed project's file that its tables may be mapped from.
    ~dmsFEMModel() override;

    bool Update() override { return Verify(); }
    // Reads the file when its resolved path changed (never while a body uses a loaded template: (17,19)),
    // then the mass dependence and the two relative coefficients.
    bool Verify() override;
    // Fills the run tables from the coefficients.
    bool Fixation() override;
    void GetFileNames(std::vector<std::string>& names) const override;

    // Reads the file at the template's path into a new record, which replaces the old one only when the
    // read succeeds; (40,6) with the path otherwise, a refusal naming the template when the tables of the
    // selected modes would not fit the memory limit or the memory ran out, and (17,24) with the first value a
    // run cannot use.
    bool LoadFile();
    // (17,24) naming the template, the value and its rule when the data holds a value a run cannot use (checked
    // once for each record); false without data.
    bool CheckData();
    void PrepareModalData();
    // Takes a record read elsewhere (the import wizard's), for a template that names no file.
    void AdoptData(std::unique_ptr<AtomFlexData> data)
    {
        data_ = std::move(data);
        checked_ = nullptr;
    }

    AtomFlexData* Data() const { return data_.get(); }
    const std::string& FilePath() const { return filePath_; }
    int MassDependence() const { return massDependence_; }
    double RelativeStiffness() const { return relativeStiffness_; }
    double RelativeDamping() const { return relativeDamping_; }

private:
    bool ReadCoefficient(int slot, double& target);
    bool ReadFile();
    bool CheckData(const AtomFlexData& data) const;
    // (17,24) naming this template, the quantity, its value and the rule it breaks.
    void ReportFault(const Mekvora::FlexBody::FlexDataFault& fault) const;

    // The file to read: the resolved path, or, in a project opened from its packed file, a copy of the
    // packed file's entry of that name in the temporary folder (empty when the entry is not there).
    std::filesystem::path SourceFile(const std::string& text, std::filesystem::path& copy) const;
    static void RemoveCopy(std::filesystem::path& copy);

    std::unique_ptr<AtomFlexData> data_;
    const AtomFlexData* checked_ = nullptr;  // the record that passed CheckData
    std::string filePath_;                   // Windows-1251, resolved
    std::string fileText_;                   // the file as the model names it
    std::filesystem::path unpacked_;         // the copy the record was read from, if any
    int massDependence_ = 0;
    double relativeStiffness_ = 1.0;
    double relativeDamping_ = 1.0;
};

// Fills the template family's slot of "FEModel" and makes flexible bodies known to the factory.
void InstallFlexibleBodyTemplates();
