/*
 * Holds one replaceable callback, null until set, shared by the setter and getter.
 */
#include "model/expressions/MassInertiaOperand.h"

namespace {

MassInertiaOperandReader& ReaderSlot()
{
    // Constant-initialised, so a reader set during static initialisation is kept.
    static MassInertiaOperandReader reader = nullptr;
    return reader;
}

}  // namespace

void SetMassInertiaOperandReader(MassInertiaOperandReader reader) { ReaderSlot() = reader; }

MassInertiaOperandReader GetMassInertiaOperandReader() { return ReaderSlot(); }
