// "updateSensorDLL": when performed, a function of a user library computes new values of variable
// sensors from the current values of other variables. The library is outside code: checking the model
// only looks at the file and the two lists; the library is loaded for a calculation (at fixation, from
// the path resolved against the project folder) and the log names the absolute path loaded.
#pragma once

#include <string>
#include <vector>

#include "mechanics/reforms/dmsReform.h"
#include "mechanics/sensors/LibraryVariables.h"
#include "model/core/Semantic.h"

class dmsBaseVariable;
class dmsSensorVar;

class dmsUpdateSensorsDLLMod : public dmsReform, public Mekvora::Semantic<dmsUpdateSensorsDLLMod> {
public:
    dmsUpdateSensorsDLLMod();
    ~dmsUpdateSensorsDLLMod() override;

    // (5,51) for a library that is no file; the input and output lists; (22,6) for an output that is no
    // variable sensor, (22,14) for one another object defines. The outputs count as set by a reform.
    // Unchanged texts keep everything as it is.
    bool Verify() override;
    // Loads the library when it is not loaded yet: (5,51) when it cannot be loaded, (5,52) without the
    // function.
    bool Fixation() override;
    // One call: (5,54) with the status when the function fails (nothing written), (20,98) for an
    // output that is not a finite number of sensible size (it and the later ones are written invalid).
    bool Perform() override;
    void GetFileNames(std::vector<std::string>& names) const override { names.assign(1, libraryName_); }

    bool Loaded() const { return loader_.Loaded(); }
    const std::string& ResolvedPath() const { return resolvedPath_; }

private:
    bool Load();
    bool BindInputs(const std::string& text);
    bool BindOutputs(const std::string& text);

    UserLibraryLoader loader_;
    std::string libraryName_;
    std::string functionName_;
    std::string inputsText_;
    std::string outputsText_;
    std::string resolvedPath_;
    bool verified_ = false;
    std::vector<dmsBaseVariable*> inputs_;
    std::vector<double> inputFactors_;
    std::vector<dmsSensorVar*> outputs_;
    std::vector<double> outputFactors_;
    std::vector<double> inputValues_;
    std::vector<double> outputValues_;
};

void InstallUserLibraryReform();
