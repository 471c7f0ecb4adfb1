// The editors of a command whose one parameter is an ordered list of objects chosen from the project: the reforms
// a reforms command carries out, and the commands of a command sequence. On the left the objects the command may
// use, on the right its list; entries are copied across, ordered and removed, and may repeat. An entry of the
// command's list that is not offered (it stands after the command) is kept in the list and written back.
#pragma once

#include <vector>

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QLabel;
class QGroupBox;
class QListView;
class QPushButton;
class QToolButton;

namespace vd::window {

class ModelList;

class ObjectSequenceDialog : public CommandDialog {
    Q_OBJECT
public:
    struct Texts {
        const char* objectName;
        const char* title;
        const char* nameLabel;
        const char* groupTitle;
        const char* appendTip;
        const char* upTip;
        const char* downTip;
        const char* removeTip;
        const char* errorCaption;
        int elementType;
    };

    QLineEdit* commandField() const { return commandField_; }
    QListView* availableView() const { return available_; }
    QListView* chosenView() const { return chosen_; }
    ModelList* availableModel() const { return availableModel_; }
    ModelList* chosenModel() const { return chosenModel_; }
    const std::vector<dmsPassport*>& candidates() const { return candidates_; }
    QPushButton* appendButton() const { return append_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }
    void appendOutput();
    void removeOutput();
    void moveOutputUp();
    void moveOutputDown();

protected:
    ObjectSequenceDialog(dmsPassport* command, const Texts& texts, QString helpKey, QWidget* parent);
    // Fills the dialog; the derived dialog calls it once its candidates rule is in place.
    void load();
    // The objects offered, in the order shown.
    virtual std::vector<dmsPassport*> offeredObjects() const = 0;
    bool acceptStep() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setupUi();
    void mapListToRows();

    Texts texts_;
    std::vector<dmsPassport*> candidates_;  // the offered objects, then the kept entries that are not offered
    int offered_ = 0;
    QLineEdit* commandField_ = nullptr;
    QListView* available_ = nullptr;
    QListView* chosen_ = nullptr;
    ModelList* availableModel_ = nullptr;
    ModelList* chosenModel_ = nullptr;
    QPushButton* append_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* remove_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
};

}  // namespace vd::window

class dlgCommandReforms : public vd::window::ObjectSequenceDialog {
    Q_OBJECT
public:
    explicit dlgCommandReforms(dmsPassport* command, QWidget* parent = nullptr);

protected:
    std::vector<dmsPassport*> offeredObjects() const override;
};

dlgCommandReforms* openReformsDialog(dmsPassport* command);
