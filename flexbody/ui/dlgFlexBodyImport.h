// The flexible-body import wizard: reads a modal neutral file or an MFB file into a project of its own
// as a flexible body the 3-D view shows, lets the user look at its blocks, correct the mass, pick the
// modes to keep (watching them move), choose the damping and the precision, and writes an MFB file.
#pragma once

#include <cstdint>
#include <memory>

#include "PrePostUI/dlgs/Dialog.h"
#include "flexbody/ui/FlexBodyImportForm.h"

struct AtomFlexData;
class FlexFileReader;
class MekvoraDoc;
class dmsFlexBody;
class dmsObjectStore;
class assembly;

namespace Mekvora::FlexBody {
class IModeShapeView;
}

namespace vd::window {

class TextBlockView;
class ModelFlexBodyStatus;
class ModelFlexBodyBlocks;
class ModelFlexBodyForms;
class ModelFlexBodyDamping;

class dlgFlexBodyImport : public Dialog {
    Q_OBJECT
public:
    explicit dlgFlexBodyImport(QWidget* parent = nullptr);
    ~dlgFlexBodyImport() override;

    // Whether the wizard's own project was made current (without it the wizard must not be shown).
    bool hasProject() const { return document_ != nullptr; }
    bool isLoaded() const { return loaded; }
    dmsFlexBody* importedBody() const { return body; }
    AtomFlexData* record() const { return data; }
    const FlexBodyImportForm& form() const { return *ui; }
    TextBlockView* contentsView() const { return contentView; }
    ModelFlexBodyStatus* statusTable() const { return statusModel; }
    ModelFlexBodyBlocks* blocksTable() const { return blocksModel; }
    ModelFlexBodyForms* formsTable() const { return formsModel; }
    ModelFlexBodyDamping* dampingTable() const { return dampingModel; }
    const FlexFileReader* reader() const { return fileReader.get(); }
    Mekvora::FlexBody::IModeShapeView* modeShapeView() const { return shapeView.get(); }

public slots:
    void done(int result) override;
    void apply();
    void back();
    void next();
    void openPrecisionDialog();
    void chooseOpenFile();
    void openFile();
    void readDampingData();
    void resetDampingWidgets();
    void saveFileAs();
    void saveFile();
    // False when nothing was written (no file loaded, a refused mass, a failed write).
    bool writeFile();
    void viewFileContents();
    void selectBackForm();
    void selectNextForm();
    void showSelectedForm();
    void startSelectedForm();
    void stopSelectedForm();
    void updatePrecision();
    void updateCheckMode();
    void updateMaxValue();
    void updateMaxCount();
    void updateAllowSolid();
    void updateDampingData();
    void updateDampingWidgets();
    void updateLowerButtons();

protected:
    void openHelp() override;

private:
    void dropLoadedFile();
    void hideBody();
    void goToPage(int index);
    void openProject();

    std::unique_ptr<FlexBodyImportForm> ui;
    TextBlockView* contentView = nullptr;
    ModelFlexBodyStatus* statusModel = nullptr;
    ModelFlexBodyBlocks* blocksModel = nullptr;
    ModelFlexBodyForms* formsModel = nullptr;
    ModelFlexBodyDamping* dampingModel = nullptr;
    std::unique_ptr<FlexFileReader> fileReader;
    std::unique_ptr<Mekvora::FlexBody::IModeShapeView> shapeView;
    dmsFlexBody* body = nullptr;
    AtomFlexData* data = nullptr;
    bool loaded = false;

    // The wizard's project: its document in the frame and the store it owns.
    MekvoraDoc* document_ = nullptr;
    std::unique_ptr<dmsObjectStore> store_;
    // The number of the project that was current when the wizard opened; -1 for none.
    std::int32_t previousProject_ = -1;
    bool closed_ = false;
};

// The wizard on the frame's widget, shown without a modal loop; null, with the reason logged and shown,
// when its project could not be made.
dlgFlexBodyImport* openFlexBodyImport();

// The frame's command 1185 opens the wizard.
void InstallFlexBodyImportCommand();

}  // namespace vd::window
