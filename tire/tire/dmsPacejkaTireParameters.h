// The template "pacejkaTireParameters": a tire property file (".tir", PAC89 or PAC94) read into the parameter
// set of the classic Pacejka tire models. Verify reads the file afresh each time and keeps the set it had when
// the file is refused; Fixation builds the set's geometry and load tables.
#pragma once

#include <cstddef>
#include <memory>

#include "mechanics/vocabulary/TemplateVocabulary.h"
#include "model/core/Semantic.h"
#include "tire/PacejkaClassicParameters.h"
#include "tire/tire/TireParameters.h"

class dmsPacejkaTireParameters : public dmsTemplate,
                                 public Mekvora::Tire::TireParameters,
                                 public Mekvora::Semantic<dmsPacejkaTireParameters> {
public:
    dmsPacejkaTireParameters();
    ~dmsPacejkaTireParameters() override;

    bool Update() override { return Verify(); }
    // (33,88) for a name not ending in ".tir", (3,2) with the path for a file that cannot be read, (33,89) for a
    // format other than PAC89 and PAC94, (33,90) followed by the reader's line for a refused file or a file
    // without [SHAPE] rows, (33,91) naming a quantity of the file whose value no tire can have (a radius that is
    // not positive or leaves no section, a negative or unknown stiffness, ...); each keeps the previous set.
    bool Verify() override;
    // The set's tables; false, without a message, when its load table cannot be built.
    bool Fixation() override;
    // The tire property file as the model names it: results and copies of the model take it along.
    void GetFileNames(std::vector<std::string>& names) const override;

    // 5 (PAC89) or 6 (PAC94); 5 before a file was read.
    std::size_t model_kind() const override;
    int variant_bits() const override;

    const Mekvora::Tire::PacejkaClassicParameters* ParameterSet() const { return parameterSet_.get(); }

private:
    dmsPassport* fileParameter_ = nullptr;
    std::unique_ptr<Mekvora::Tire::PacejkaClassicParameters> parameterSet_;
};

void RegisterPacejkaTireTemplate();
