// The pieces the spectrum dialogs share: texts and units, the radio-button choices of a band spectrum and the
// temporary frequency scales.
#include "shell/results/SpectrumDialogParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/frequency/OmegaSpectrum.h"
#include "analysis/frequency/SpectrumData.h"
#include "analysis/frequency/SpectrumDialogMath.h"
#include "analysis/frequency/SpectrumTable.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/tables/Table.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/ScaleEditDialogs.h"
#include "shell/objmenu/SelectObjectDialog.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vdresp {

QString cpq(const std::string& codePage) { return QString::fromStdString(toUtf8(codePage)); }

// A text of the frame's string table in the code page, or the program's own wording without one.
std::string Message(int id)
{
    std::string text;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->LoadMessage(id, text);
    if (!text.empty())
        return text;
    switch (id) {
    case 395: return fromUtf8("Спектр");
    case 403: return fromUtf8("Амплитуда");
    case 404: return fromUtf8("СКЗ");
    case 405: return fromUtf8("Средний квадрат");
    case 406: return fromUtf8("Спектральная плотность");
    default: return SpectrumResourceText(id);
    }
}

Unit Radian()
{
    Unit u;
    u.exponents[kAngle] = 1;
    u.quantityCode = kQuantityAngle;
    return u;
}

Unit Inverse(const Unit& u)
{
    Unit one;
    one /= u;
    return one;
}

std::string UnitText(const Unit& u)
{
    std::string text;
    formatUnit(u, text);
    // A composed unit is written bracketed after a blank: the text is that without the blank, never bracketed
    // a second time ("[ [1/s]]" read as no unit and showed so).
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return "[]";
    return text[start] == '[' ? text.substr(start) : "[" + text.substr(start) + "]";
}

void ShowLast() { showMessageBox(kBoxIconError, nullptr); }

// OK and Cancel of the spectrum dialogs carry the frame's pictures 206 and 207.
void PutButtonIcons(QDialogButtonBox* buttons)
{
    const std::pair<QDialogButtonBox::StandardButton, int> keys[2] = {{QDialogButtonBox::Ok, 206},
                                                                      {QDialogButtonBox::Cancel, 207}};
    for (const auto& [key, picture] : keys) {
        QPushButton* button = buttons->button(key);
        button->setIcon(QIcon(objmenu::FramePicture(picture)));
        button->setMinimumSize(75, 23);
    }
}

QRadioButton* RadioIn(const QWidget* dialog, int id)
{
    return dialog->findChild<QRadioButton*>(QString("c%1").arg(id));
}

// The index of the checked one of `count` radio buttons from firstId on; the fallback when none is checked.
std::int16_t CheckedIndex(const QWidget* dialog, int firstId, int count, std::int16_t fallback)
{
    std::int16_t checked = fallback;
    for (int i = 0; i < count; ++i)
        if (RadioIn(dialog, firstId + i)->isChecked())
            checked = static_cast<std::int16_t>(i);
    return checked;
}

// The choices of a band spectrum in `grid`, on `parent`: the frequency (303, 304) and the kind of spectrum (310
// to 313), the scale (319 to 323) with the model scale's name (330) and the buttons that choose or edit a scale
// (340, 331 to 333, with their texts). The button groups belong to the dialog.
void AddSpectrumChoices(QWidget* dialog, QWidget* parent, QGridLayout* grid, const char* const (&buttonTexts)[4])
{
    auto* frequency = new QButtonGroup(dialog);
    for (int i = 0; i < 2; ++i) {
        auto* r = Make<QRadioButton>(parent, 303 + i, QString::fromUtf8(i ? "Круговая частота" : "Частота"));
        frequency->addButton(r);
        grid->addWidget(r, i, 0);
    }
    auto* kinds = new QButtonGroup(dialog);
    for (int i = 0; i < 4; ++i) {
        auto* r = Make<QRadioButton>(parent, 310 + i, cpq(Message(403 + i)));
        kinds->addButton(r);
        grid->addWidget(r, i, 1);
    }
    auto* scales = new QButtonGroup(dialog);
    const char* scaleTexts[5] = {"Без шкалы", "Шкала модели", "Линейная", "Логарифмическая", "Таблица"};
    for (int i = 0; i < 5; ++i) {
        auto* r = Make<QRadioButton>(parent, 319 + i, QString::fromUtf8(scaleTexts[i]));
        scales->addButton(r);
        grid->addWidget(r, i, 2);
    }
    // The name of a model scale is read in full: squeezed by the choices around it, the field kept room for
    // two letters only.
    auto* name = Make<QLineEdit>(parent, 330);
    name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
    grid->addWidget(name, 1, 3);
    const int buttonIds[4] = {340, 331, 332, 333};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(Make<QPushButton>(parent, buttonIds[i], QString::fromUtf8(buttonTexts[i])), i + 1, 4);
}

// The drawing modes of a band spectrum (400 to 402) in the sixth column of `grid`.
void AddDrawingModes(QWidget* dialog, QWidget* parent, QGridLayout* grid)
{
    auto* modes = new QButtonGroup(dialog);
    const char* modeTexts[3] = {"Столбцы", "Ломаная", "Линии"};
    for (int i = 0; i < 3; ++i) {
        auto* r = Make<QRadioButton>(parent, 400 + i, QString::fromUtf8(modeTexts[i]));
        modes->addButton(r);
        grid->addWidget(r, i, 5);
    }
}

// The choose and edit buttons of the scales enabled with their radio buttons.
void EnableScaleButtons(QWidget* dialog)
{
    const int ids[4][2] = {{320, 340}, {321, 331}, {322, 332}, {323, 333}};
    for (const auto& pair : ids)
        dialog->findChild<QPushButton*>(QString("c%1").arg(pair[1]))->setEnabled(RadioIn(dialog, pair[0])->isChecked());
}

// The model's frequency scale of the name (none for an empty name or one that finds no scale).
OmegaSpectrum* FindModelScale(const std::string& name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* found = !name.empty() && store && store->Root() ? store->Root()->FindChild(name) : nullptr;
    if (found && found->GetTarget())
        found = found->GetTarget();
    return dynamic_cast<OmegaSpectrum*>(found);
}

// The two temporary scales of a dialog, linear and logarithmic, listed in the store while the dialog is open.
void CreateTemporaryScales(OmegaSpectrumT1*& linear, OmegaSpectrumT2*& log)
{
    linear = static_cast<OmegaSpectrumT1*>(CreateFrequencyScale(kLinearScaleMethod));
    log = static_cast<OmegaSpectrumT2*>(CreateFrequencyScale(kLogarithmicScaleMethod));
    for (OmegaSpectrum* s : {static_cast<OmegaSpectrum*>(linear), static_cast<OmegaSpectrum*>(log)}) {
        if (dmsObjectStore* store = dmsObjectStore::Current()) {
            store->objectList.Insert(s);
            if (store->Root())
                store->Root()->AddChild(s, false, true);
        }
    }
}

// A temporary scale deleted with the listed objects among its parameters.
void DeleteTemporaryScale(OmegaSpectrum* scale)
{
    if (!scale)
        return;
    std::vector<dmsPassport*> parameters;
    for (int i = 0; i < scale->SlotCount(); ++i)
        if (dmsPassport* p = scale->GetParamRaw(i))
            parameters.push_back(p);
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        store->DeleteObject(scale);
        for (dmsPassport* p : parameters)
            if (store->dependencyGraph.IsLive(p) && p->IsListed())
                store->DeleteObject(p);
    } else {
        delete scale;
    }
}

}  // namespace vdresp
