// Project checks: model objects that state a logical condition on the model and report when it does not
// hold. "onEdit" is evaluated whenever it is checked while the model is edited; "onResearch" after each
// output frame of a run. A failing check writes one message at its importance (information, warning or
// error) with the condition's text and an optional message in which names written after "#" are replaced
// by the values and units of those scalars and sensors.
#pragma once

#include <string>

#include "model/core/Semantic.h"
#include "model/core/dmsPassport.h"
#include "solver/equations/InternalVariable.h"

class dmsBoolObj;
class dmsStringDef;

class dmsCheckBase : public dmsPassport {
public:
    dmsCheckBase(int methodCode, int paramCount);

    // The message, the importance and the condition object (made at the first call with its own copy of
    // the condition text); (43,4) when the condition does not read.
    bool VerifyCommon();
    // Checks the names after "#" of the text ((43,2) unknown, (43,3) neither scalar nor sensor); with
    // substitute the text becomes the one with the values written in.
    bool ExpandMessage(std::string& text, bool substitute);
    // (43,0) or (43,1) at the check's importance; an error announces the check during a run.
    void ReportFailure();

    int Importance() const { return importance_; }
    const std::string& MessageText() const { return message_; }
    dmsBoolObj* ConditionObject() const { return condition_; }

protected:
    // The condition object and its text enter the model list with the check's first successful check;
    // a check refused when it is read leaves them unlisted, to be freed with the refused statement.
    void ListCondition();
    // A refused check frees a condition object that is not listed yet (it was made for it alone).
    bool Refused();

    dmsStringDef* conditionText_ = nullptr;
    dmsBoolObj* condition_ = nullptr;
    std::string message_;
    int importance_ = 0;
};

// "onEdit": the evaluation runs at every check of the object; an error-level failure fails the check.
class dmsCheckOnEdit : public dmsCheckBase, public Mekvora::Semantic<dmsCheckOnEdit> {
public:
    dmsCheckOnEdit();
    bool Verify() override;
    bool Update() override { return Verify(); }
};

// "onResearch": evaluated by the run after each output frame while enabled (its level within the
// model's, checks not switched off in the root model).
class dmsCheckOnResearch : public dmsCheckBase,
                           public Mekvora::InternalVariable::InternalVariableObject,
                           public Mekvora::Semantic<dmsCheckOnResearch> {
public:
    dmsCheckOnResearch();
    // (43,5) for a level that is not a dimensionless value of at least -1e-8; a check without a level
    // has level 0.
    bool Verify() override;
    bool Update() override { return Verify(); }
    void StepNotification(bool beforeOutput) override;

    int CheckLevel() const { return level_; }

private:
    int level_ = 0;
};

// The two classes in the dictionary and their maker.
void InstallProjectChecks();
