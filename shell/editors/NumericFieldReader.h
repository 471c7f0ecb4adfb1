// Reading a decimal number from a single-line field of a dialog, keeping the field's last accepted text:
// an entry that is no number is replaced by the text that was there before.
#pragma once

#include <string>

class QLineEdit;

// Reads the field's whole text (however long) as one decimal number. On success the text becomes the last
// accepted text, `value` (when given) gets the number and the answer is true. Otherwise the field gets the
// last accepted text back, a warning sound is given unless `quiet`, and the answer is false; the caller
// reports the refusal.
bool ReadDlgItemDouble(QLineEdit* field, std::string& lastText, bool quiet, double* value = nullptr);

// The frame's field of the initial integration step: read quietly; a refused entry is logged as (4,15).
bool ReadStepField(QLineEdit* field, std::string& lastText, double* value = nullptr);
