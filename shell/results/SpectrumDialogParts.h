// The pieces the spectrum dialogs share: the texts and units they show, their controls built in code, the
// radio-button choices of a band spectrum and the temporary frequency scales a dialog lists while it is open.
#pragma once

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QToolButton>

#include <cstdint>
#include <string>
#include <type_traits>

#include "base/Unit.h"

class QGridLayout;
class QRadioButton;
class QWidget;
class OmegaSpectrum;
class OmegaSpectrumT1;
class OmegaSpectrumT2;

namespace vdresp {

// A code-page text as a Qt string.
QString cpq(const std::string& codePage);
// A text of the frame's string table in the code page, or the program's own wording without one.
std::string Message(int id);
Unit Radian();
Unit Inverse(const Unit& u);
// A unit's text in brackets.
std::string UnitText(const Unit& u);
// Shows the last message of the log as an error.
void ShowLast();

// The control of a dialog built in code: its object name is "c" and the id.
template <class W>
W* Make(QWidget* parent, int id, const QString& text = {})
{
    W* w = nullptr;
    if constexpr (std::is_same_v<W, QLineEdit> || std::is_same_v<W, QListWidget> || std::is_same_v<W, QToolButton>) {
        w = new W(parent);
        if constexpr (std::is_same_v<W, QToolButton>)
            w->setText(text);
    } else {
        w = new W(text, parent);
    }
    w->setObjectName(QString("c%1").arg(id));
    return w;
}

// OK and Cancel of the spectrum dialogs carry the frame's pictures 206 and 207.
void PutButtonIcons(QDialogButtonBox* buttons);
QRadioButton* RadioIn(const QWidget* dialog, int id);
// The index of the checked one of `count` radio buttons from firstId on; the fallback when none is checked.
std::int16_t CheckedIndex(const QWidget* dialog, int firstId, int count, std::int16_t fallback);
// The choices of a band spectrum in `grid`, on `parent`: the frequency (303, 304) and the kind of spectrum (310
// to 313), the scale (319 to 323) with the model scale's name (330) and the buttons that choose or edit a scale
// (340, 331 to 333, with their texts). The button groups belong to the dialog.
void AddSpectrumChoices(QWidget* dialog, QWidget* parent, QGridLayout* grid, const char* const (&buttonTexts)[4]);
// The drawing modes of a band spectrum (400 to 402) in the sixth column of `grid`.
void AddDrawingModes(QWidget* dialog, QWidget* parent, QGridLayout* grid);
// The choose and edit buttons of the scales enabled with their radio buttons.
void EnableScaleButtons(QWidget* dialog);
// The model's frequency scale of the name (none for an empty name or one that finds no scale).
OmegaSpectrum* FindModelScale(const std::string& name);
// The two temporary scales of a dialog, linear and logarithmic, listed in the store while the dialog is open.
void CreateTemporaryScales(OmegaSpectrumT1*& linear, OmegaSpectrumT2*& log);
// A temporary scale deleted with the listed objects among its parameters.
void DeleteTemporaryScale(OmegaSpectrum* scale);

}  // namespace vdresp
