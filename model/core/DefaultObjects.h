// The objects every model and sub-model holds without declaring them: the system's analysis
// commands, the constant "PI", the model-time sensor "time", the solver-state sensors and the
// reference geometry of its coordinate system. The object core places, names and captions them; the
// families that own the classes make them through the makers they install at start-up (the object
// core sits below them). A maker that is missing, or that answers null for a name, leaves that object
// out.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/variables/dmsBaseVariable.h"

class assembly;
class dmsPassport;

struct DefaultObjectMakers {
    // The system command of that default name ("comDynamics", ...), unnamed and unplaced; null for a
    // command no family builds.
    dmsPassport* (*command)(std::string_view name) = nullptr;
    // The sensor of that default name ("time", "IntegratorStep", ...), unnamed and unplaced.
    dmsPassport* (*sensor)(std::string_view name) = nullptr;
    // Makes the reference geometry of the model's coordinate system ("projectXYZ", its axis vectors,
    // the coordinate planes), each listed before the anchor (appended without one).
    void (*referenceGeometry)(assembly& model, dmsPassport* anchor) = nullptr;
};
DefaultObjectMakers& DefaultMakers();

// One default command or sensor: its name, the string resource of its caption and the program's own
// caption where no resource library answers.
struct DefaultObjectInfo {
    std::string_view name;
    int captionId;
    const char* caption;  // UTF-8
    bool registered;      // entered in the model's name table
};
// The six system commands in the order they are made (each goes directly after the model, so the
// list shows them in the reverse order).
const std::array<DefaultObjectInfo, 6>& DefaultCommands();
// "time", then the ten solver-state sensors, in the order they are made.
const std::array<DefaultObjectInfo, 11>& DefaultSensors();
// The caption of a default object: the resource text, else the program's own.
std::string DefaultCaption(const DefaultObjectInfo& info);

// The constant "PI" (type SCALAR, method PROGRAMM): a dimensionless 3.141592653589793 that no text
// defines.
class dmsScalarProgramm : public dmsStoredVariable {
public:
    explicit dmsScalarProgramm(double value);
};

// Adds "PI" to the model before the anchor: listed, a child of the model, registered, internal.
dmsPassport* AddPiConstant(assembly& model, dmsPassport* anchor);
// Places a system command directly after the model: listed, its child, registered, internal,
// captioned.
void AddDefaultCommand(dmsPassport* command, assembly& model, const DefaultObjectInfo& info);
// Places a sensor before the anchor: listed, a child of the model, internal, captioned; registered
// only as the info says.
void AddDefaultSensor(dmsPassport* sensor, assembly& model, dmsPassport* anchor, const DefaultObjectInfo& info);
// Every default object of the model: the commands, "PI", the sensors, the reference geometry.
void CreateDefaultObjects(assembly& model, dmsPassport* anchor);
// A new node system for the model (through the node makers), listed next to it; the default objects
// when the model holds no "PI" yet; in a sub-model the axis vectors take their colours afresh.
// Answers the node system (null without a node maker; the default objects are made all the same).
dmsPassport* RebuildNodeSystem(assembly& model);

// False when the users of the object lead back to it, or when one of its users, direct or further
// along, fails its check; the users are checked in the order of the model object list.
bool CheckNoUserCycle(dmsPassport* object);
