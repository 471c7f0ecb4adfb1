// The mode-shape viewer of a flexible body: a modeless dialog that lists the body's forms with their
// frequencies and drives the body's mode-shape display (show a form, animate it, stop, step to the next or
// previous form). One viewer per body at a time.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTableView;
class dmsFlexBody;
class BroadcastListener;

namespace Mekvora::FlexBody {
class IModeShapeView;
}

namespace vd::window {
class ModelString;
}

namespace vdresp {

// The forms a viewer lists: the frequency of each row (Hz) and the form number the display shows for it.
struct FormList {
    std::vector<double> frequencies;
    std::vector<std::uint64_t> formNumbers;
};
// The forms of the body's modal data, in mode order (none without modal data).
FormList FormsOf(const dmsFlexBody& body);

// Whether a viewer is open for the body (by its address).
bool IsModeViewerOpen(const void* body);

class dlgViewMode : public QDialog {
    Q_OBJECT
public:
    // The display is owned; the body (its key for the open flag) is not. The title is UTF-8.
    dlgViewMode(const void* body, const std::string& bodyName, FormList forms,
                std::unique_ptr<Mekvora::FlexBody::IModeShapeView> visualization, QWidget* parent);
    ~dlgViewMode() override;

    void fillFormList();
    void startAnimation();
    void stopAnimation();
    void selectNextForm();
    void selectPreviousForm();
    void onCurrentFormChanged();

    QTableView* table() const { return table_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int currentRow() const;
    void selectRow(int row);

    std::unique_ptr<Mekvora::FlexBody::IModeShapeView> visualization_;
    // Closes the viewer while the body is still there when the project's objects are about to go.
    std::unique_ptr<BroadcastListener> projectWatch_;
    const void* body_;
    FormList forms_;
    QTableView* table_;
    vd::window::ModelString* model_;
};

// Opens the viewer of the body (command 10062) unless one is open (false then). Without a mode-shape display
// in the program (headless runs) the list shows and its buttons do nothing.
bool OpenModeViewer(dmsFlexBody* body);

}  // namespace vdresp
