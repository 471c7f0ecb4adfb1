// Keeping a model's list of included files true to its inclusions: a file whose inclusion failed or
// was deleted is no longer in use, so including it again is not taken for a recursive inclusion.
#pragma once

class assembly;
class dmsPassport;

// Takes the inclusion out of the enclosing model: its file leaves the included files (once) and the
// object leaves the set of inclusions. False when the object is not an inclusion of that model.
bool ForgetInclusion(assembly& enclosing, dmsPassport* inclusion);
