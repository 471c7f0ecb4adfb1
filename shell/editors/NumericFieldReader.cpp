/*
 * A refused entry is put back from the caller's lastText, and the step field reuses that reading
 * with its own log entry in place of the beep.
 */
#include "shell/editors/NumericFieldReader.h"

#include "base/MessageLog.h"
#include "project/TryParseDouble.h"

#include <QApplication>
#include <QLineEdit>

bool ReadDlgItemDouble(QLineEdit* field, std::string& lastText, bool quiet, double* value)
{
    // Without a field nothing is read, restored or beeped, yet ReadStepField still logs this
    // refusal.
    if (!field)
        return false;
    const std::string previous = lastText;
    const std::string text = field->text().toStdString();
    double scratch = 0.0;
    if (TryParseDouble(text, value ? *value : scratch)) {
        lastText = text;
        return true;
    }
    if (!quiet)
        QApplication::beep();
    field->setText(QString::fromStdString(previous));
    return false;
}

bool ReadStepField(QLineEdit* field, std::string& lastText, double* value)
{
    if (ReadDlgItemDouble(field, lastText, true, value))
        return true;
    logError(4, 15);
    flushMessages();
    return false;
}
