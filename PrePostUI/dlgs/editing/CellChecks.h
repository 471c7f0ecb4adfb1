// Checks of the texts typed into the fields and cells of the dialogs: what a text names, whether the edited object
// may refer to it, and the status a cell shows. Everything here works on 8-bit model text (Windows-1251) and needs
// no widget.
#pragma once

#include <string>

#include "base/Unit.h"

class dmsPassport;

namespace vd::window {

// The result of checking one cell. 0 empty or not examined, 1 valid, 19 not applicable to its row; every other
// code is an error.
enum CellStatus : int {
    kCellEmpty = 0,
    kCellValid = 1,
    kCellNoObject = 2,
    kCellNotScalar = 3,
    kCellNotSensor = 4,
    kCellNotFunction = 5,
    kCellNotForce = 6,
    kCellForceMethod = 7,
    kCellScalarAfter = 8,
    kCellSensorAfter = 9,
    kCellFunctionAfter = 10,
    kCellForceAfter = 11,
    kCellScalarTwice = 12,
    kCellSensorTwice = 13,
    kCellBadName = 14,
    kCellBadNumber = 15,
    kCellNotPlain = 16,
    kCellUnitMismatch = 17,
    kCellHasUnit = 18,
    kCellNotApplicable = 19,
};

// The tool tip of an error status (UTF-8); empty for 0, 1, 19 and codes no check gives.
const std::string& cellStatusTip(int status);

// The ordinal bound of the objects one dialog may refer to: an object listed at or after the edited object is
// refused, so that every reference points to an object that model text defines earlier. Each dialog keeps its own;
// a negative ordinal means no bound.
class PickLimit {
public:
    PickLimit() = default;
    explicit PickLimit(int ordinal) : ordinal_(ordinal) {}
    void set(int ordinal) { ordinal_ = ordinal; }
    int ordinal() const { return ordinal_; }
    bool allows(int ordinal) const { return ordinal_ < 0 || ordinal < ordinal_; }
    bool allows(const dmsPassport* object) const;

private:
    int ordinal_ = -1;
};

// The bound of the dialog that picks at the moment (the one last activated): the pick filters handed to the native
// side are plain functions and ask it. Dialogs register their limit while they are open.
void activatePickLimit(const PickLimit* limit);
void releasePickLimit(const PickLimit* limit);
bool isPickable(int ordinal);

struct ReferenceCheck {
    int status = kCellEmpty;
    Unit unit;  // the object's unit when the status is 1, else dimensionless
};

// Full-name lookups in the current store; limit is the ordinal bound of the dialog.
ReferenceCheck checkScalarCell(const std::string& text, const PickLimit& limit);
ReferenceCheck checkSensorCell(const std::string& text, const PickLimit& limit);
int checkForceCell(const std::string& text, const PickLimit& limit);
int checkFunctionCell(const std::string& text, const PickLimit& limit);

// A value typed for a reference cell of status referenceStatus, expected in the dimension of expected: a number or
// an expression must be a plain value; a name must come before the bound. The parsed object is deleted again.
int checkValueCell(const std::string& text, const Unit& expected, int referenceStatus, const PickLimit& limit);
// A dimensionless factor: as checkValueCell with no unit expected; a value with a unit gives 18.
int checkFactorCell(const std::string& text, const PickLimit& limit);
// The text of a dimensionless value field (0 empty, 1 valid, 3, 8, 15, 16, 18).
int dimensionlessValueStatus(const std::string& text, const PickLimit& limit);
// Whether "list(" + text + ")" reads as a value list that builds.
bool isValidListText(const std::string& text);

// The object of a full dotted name in the current store: a plain name is looked up in the root's name table first.
dmsPassport* findObjectByName(const std::string& name);

// Texts of objects (8-bit). The full dotted name is empty for none and for the placeholder "[*]".
std::string fullNameText(const dmsPassport* object);
// A number object with a text of its own: that text as the model text writes it (the typed form). Any other
// variable: its current value in the first unit of the symbol table of its quantity whose factor matches
// within 1e-8, as "value [symbol]"; else the stored value, a blank and the formatted unit; "0" for no variable.
std::string variableValueText(dmsPassport* object);
struct CellEntry {
    std::string text;
    int status = kCellValid;
};
// A named object shows its full name, an unnamed one its value.
CellEntry objectCellText(dmsPassport* object);

// The object's own name, its remark, the text of a string object; empty for none (and for other objects).
std::string objectNameText(const dmsPassport* object);
std::string objectRemarkText(const dmsPassport* object);
std::string stringObjectText(const dmsPassport* object);
// The current value of a variable; 0 for anything else.
double variableValue(dmsPassport* object);
struct VariableReading {
    double value = 0.0;
    std::string unitText;  // what stands inside the brackets of the unit's text, trimmed
    int quantityCode = 0;
    bool valid = false;
};
VariableReading variableReading(dmsPassport* object);
struct NameAndUnit {
    std::string name;
    Unit unit;
};
// The full dotted name and the unit of a variable; an empty name and no unit for none.
NameAndUnit referenceNameAndUnit(dmsPassport* variable);
// A scalar that holds a plain number (a value object, or a scalar defined by one).
bool isSimpleValue(dmsPassport* object);
bool isFlagValue(const dmsPassport* object, int flagCode);

// A typed name for an edited object: the saved name, an empty text and a well-formed name no object has pass;
// a malformed name logs (4,107), a name in use (4,5), each with the name, and gives false.
bool validateNewObjectName(const std::string& typed, const std::string& saved);
bool isWellFormedName(const std::string& name);

}  // namespace vd::window
