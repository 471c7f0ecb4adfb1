/*
 * Reads names and values with units out of dialog fields. The fields are found by number, their
 * text is converted from Qt's strings to the code page, and the two text functions do the actual
 * checking, so they also work without a dialog.
 */
#include "shell/objmenu/DialogItems.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/dmsPassport.h"
#include "project/TryParseDouble.h"

namespace objmenu {

// The name is the first word of the first line: "  Beam 1" becomes "Beam". The flag is only ever
// set, never cleared, so one flag can gather the changes of several fields.
bool ApplyNameFromText(const std::string& text, dmsPassport* object, bool& changed)
{
    if (!object)
        return false;
    // Only the first line counts, as in a single-line field.
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    if (line.empty())
        return object->Rename("");
    std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string::npos)
        begin = 0;
    std::string name = line.substr(begin);
    name = name.substr(0, name.find(' '));
    if (name != object->GetName())
        changed = true;
    return object->Rename(name);
}

// "12[mm]" for a length gives 0.012; a bare "12" is taken in the expected unit's own notation. On
// failure a message is logged and value keeps its old content.
bool ReadValueText(const std::string& text, const Unit& expected, double& value)
{
    double number = 0;
    const std::size_t bracket = text.find('[');
    if (bracket != std::string::npos) {
        const std::string unitText = text.substr(bracket);
        Unit typed;
        if (!parseUnit(typed, unitText) || !typed.sameDimension(expected)) {
            logError(3, 53);
            return false;
        }
        if (!TryParseDouble(text.substr(0, bracket), number)) {
            logError(3, 54);
            return false;
        }
        value = convertToSI(unitText, number);
        return true;
    }
    std::string unitText;
    formatUnit(expected, unitText);
    if (!TryParseDouble(text, number)) {
        logError(3, 54);
        return false;
    }
    // An empty unit text means there is nothing to convert by, so the number is taken as it is.
    value = unitText.empty() ? number : convertToSI(unitText, number);
    return true;
}

// Fields carry the object name "c" plus their number, so 101 is looked up as "c101".
QWidget* DlgItem(QWidget* dialog, int id)
{
    return dialog ? dialog->findChild<QWidget*>(QStringLiteral("c%1").arg(id)) : nullptr;
}

// A null or unsupported widget matches none of the casts and gives an empty text.
std::string FieldText(QWidget* field)
{
    QString text;
    if (auto* line = qobject_cast<QLineEdit*>(field))
        text = line->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        text = plain->toPlainText();
    else if (auto* rich = qobject_cast<QTextEdit*>(field))
        text = rich->toPlainText();
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        text = combo->currentText();
    else if (auto* label = qobject_cast<QLabel*>(field))
        text = label->text();
    return CodePageText(text);
}

QString FieldString(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

std::string CodePageText(const QString& text) { return fromUtf8(text.toStdString()); }

bool ApplyNameFromDlgItem(QWidget* dialog, int id, dmsPassport* object, bool& changed)
{
    return ApplyNameFromText(FieldText(DlgItem(dialog, id)), object, changed);
}

bool ReadDlgItemValue(QWidget* dialog, int id, const Unit& expected, double& value)
{
    return ReadValueText(FieldText(DlgItem(dialog, id)), expected, value);
}

void GetDlgItemString(QWidget* dialog, int id, std::string& out) { out = FieldText(DlgItem(dialog, id)); }

}  // namespace objmenu
