// Deleting a command: with the inline objects only it uses, or after the top-level objects that use
// it. The frame's and dialogs' delete actions and the project tree call these.
#pragma once

#include <vector>

class dmsPassport;

// Deletes the object and the inline parameter objects that only it uses (unnamed objects, lists, and
// element references that have users; never a drawable that is shown). notifyModified marks the
// project modified when the model is not fixed for a calculation; renumberFirst renumbers the model
// object list first. True for a null object; false when the store refuses the deletion, which then
// leaves the parameter objects and the project's modified mark as they were.
bool DeleteCommand(dmsPassport* object, bool notifyModified, bool renumberFirst);

// Deletes the top-level objects that use the object (each with what uses it in turn), then the
// object itself. An unnamed object whose only user takes it along leaves with that user. False when
// one of the deletions fails.
bool DeleteCommandWithDependents(dmsPassport* object);

// The top-level objects that use the object, directly or through other users, in model-list order:
// the users of lists that hold it in place of the lists, never what the object owns itself.
void CollectDependentObjects(dmsPassport* object, std::vector<dmsPassport*>& out);
