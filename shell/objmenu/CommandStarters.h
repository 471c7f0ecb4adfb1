// The frame's commands that start something new in the project: a new analysis command or co-simulation
// object of the id's kind with its editor, the editor of the project's dynamics command (1408), the list
// of every co-simulation (3055), a standard model from the model library (3056) and the reference book's
// builders (1419), and the equilibrium settings sheet (1405). The windows that live above this layer (the co-simulation
// list, the model chooser) are reached through the openers the program installs.
#pragma once

#include <functional>
#include <span>
#include <string>

class dmsPassport;

namespace objmenu {

// One id of the new-object family: the object's type and method code, and whether a new object whose
// editor cannot be opened goes again (otherwise it stays in the project under a free name).
struct NewObjectCommand {
    int id;
    int typeCode;
    int methodCode;
    bool deleteOnFailure;
};
std::span<const NewObjectCommand> NewObjectCommands();
const NewObjectCommand* FindNewObjectCommand(int id);

// Makes the object of the id's kind and opens its editor; the object made (it may be gone again when its
// editor closes), or null without a project store, for an id outside the family, or when the object is
// dropped because its editor could not open.
dmsPassport* StartNewObject(int id);
// 1408: the editor of the model's "comDynamics"; false when the project has none.
bool EditProjectDynamics();

// The co-simulation list for a method code (1 for every co-simulation); with it 3055 opens the list of
// every co-simulation of the project. Without it (or after an empty one) 3055 keeps its warning.
using CosimulationListOpener = std::function<void(int methodCode)>;
void SetCosimulationListOpener(CosimulationListOpener opener);
// The model library's chooser, run modally: told whether a project is open, it answers the chosen model
// file (empty when cancelled) and whether the model is to be opened as a project of its own. With it 3056
// runs InsertStandardModel.
using StandardModelChooser = std::function<std::string(bool projectOpen, bool& asNewProject)>;
void SetStandardModelChooser(StandardModelChooser chooser);
// 3056: the chosen model as a new project, or as a sub-model of the open project with its editor opened;
// false when nothing was chosen or the model could not be added.
bool InsertStandardModel();

// Puts the handlers of these commands into the frame's command table.
void InstallCommandStarters();

}  // namespace objmenu
