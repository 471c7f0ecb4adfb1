// The edit dialogs of the linear and logarithmic frequency band scales: the bounds, the band count or step
// (octave parameter), the interpretation of the bounds and the frequency unit, with the computed bounds and
// the list of bands refreshed after every change. The main form (with the name field) edits a scale of the
// model; the short form runs inside the spectrum dialogs on their temporary scales.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QPixmap>

#include "shell/vdShell_0E.h"

class dmsObjectStore;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class OmegaSpectrum;
class dmsPassport;
struct Unit;

namespace objmenu {

struct ObjectEditRequest;
class ToolbarSet;

class BandScaleDialog : public QDialog, public BroadcastListener {
public:
    // main: the form with the name field (the edit operation); else the short form of the spectrum dialogs.
    BandScaleDialog(OmegaSpectrum& scale, bool main, ObjectEditRequest* request, QWidget* parent = nullptr);
    ~BandScaleDialog() override;

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    // Writes the fields into the scale; false (messages flushed) when a field does not read or the scale's
    // check refuses. changed is only ever set.
    bool Apply(bool& changed);
    // Applies and shows the computed values and the bands; a failure empties the band list.
    void Refresh();
    bool Changed() const { return changed_; }
    bool Editable() const { return editable_; }
    // The field among 50-54 that had the focus last (0: none).
    int LastField() const { return lastField_; }
    // The picture buttons: 300-302, 101, 102 and 106 in the main form, 106 alone in the short form.
    const ToolbarSet& Toolbars() const { return *toolbars_; }

protected:
    void accept() override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool linear() const;
    void fill(bool withOutputs);
    void showComputed();
    QLineEdit* field(int id) const;
    bool applyField(int id, int slot, bool& changed);
    bool applyUnitText(bool& changed);

    OmegaSpectrum& scale_;
    bool main_;
    ObjectEditRequest* request_;
    bool editable_ = true;
    bool changed_ = false;
    bool gone_ = false;               // the scale was deleted or its project closed: it is not touched again
    const dmsObjectStore* openedIn_;  // the store of the project the dialog was opened in
    int lastField_ = 0;
    int flagAtOpening_ = 0;
    std::vector<dmsPassport*> savedParams_;     // slots 1-5 at opening
    std::vector<std::string> rememberedTexts_;  // fields 50-54
    std::string nameAtOpening_;
    std::string commentAtOpening_;
    bool wasParameter_ = false;
    QLineEdit* name_ = nullptr;
    QAction* parameter_ = nullptr;  // 102: a formal parameter of its model
    QListWidget* bands_ = nullptr;
    std::unique_ptr<ToolbarSet> toolbars_;
};

// The modal short form on a spectrum dialog's temporary scale: true when it closed with OK.
bool RunBandScaleDialog(OmegaSpectrum& scale, QWidget* parent);
// The edit operation of a linear or logarithmic scale of the model; true when it was changed.
bool EditBandScale(dmsPassport* scale);

// A bitmap of the frame's own resources by id (empty when it has none).
QPixmap FramePicture(int id);
// The cell of a picture strip of the bitmap library (24 pixels a cell); empty when there is none. Strip 238
// holds the object type pictures in the order of the type list.
QPixmap LibraryPicture(int id, int index);

// The text of a parameter for its field: its reference text, else its full dotted name; a literal number
// with a unit given is written in that unit (exponent form, the unit's text after it).
std::string WriteValueWithUnit(dmsPassport* object, const Unit* unit);

// The unit text a scale shows: the text of its unit string, else its own unit; "[  ]" when empty.
std::string FrequencyUnitText(const OmegaSpectrum& scale);

}  // namespace objmenu
