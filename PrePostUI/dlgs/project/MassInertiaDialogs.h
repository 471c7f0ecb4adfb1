// The mass-inertia dialogs: the common base (units of the current system, number format, the value labels),
// the dialog of the whole project and the dialog of objects picked from the project tree with its report file.
#pragma once

#include <QDialog>

#include <functional>
#include <set>

#include "PrePostUI/dlgs/project/MassInertiaCore.h"
#include "PrePostUI/dlgs/project/ObjectTreeModel.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace vd::window {

class MIC_baseDialog : public QDialog {
    Q_OBJECT
public:
    explicit MIC_baseDialog(QWidget* parent = nullptr);
    ~MIC_baseDialog() override;

    virtual void updateMICFormat() {}

    void applyZeroThreshold(MassInertia& mic) const;
    void convertToDisplayUnits(MassInertia& mic) const;

    const MassInertia& shown() const { return mic; }
    const QString& massUnit() const { return massUnitText; }
    const QString& lengthUnit() const { return lengthUnitText; }
    const QString& inertiaUnit() const { return inertiaUnitText; }

protected slots:
    void changeFormat();
    // Every way of closing: the dialog leaves its parent (which ends a modal run) and deletes itself.
    void done(int result) override;

protected:
    void buildUnitTexts();
    // The value block: mass row, centre group and tensor group (the caller places them).
    void buildValueBlock(const QString& massCaption);
    // Writes mic into the value labels with the zero threshold applied to a copy.
    void writeValueLabels();

    MassInertia mic;
    int digits = 6;
    double zeroThreshold = 1e-6;
    QString massUnitText, lengthUnitText, inertiaUnitText;
    double massFactor = 1, lengthFactor = 1, inertiaFactor = 1;

    QLabel* label_massUnit = nullptr;
    QLabel* label_mass = nullptr;
    QGroupBox* groupBox_massCenter = nullptr;
    QGroupBox* groupBox_tensor = nullptr;
    QLabel *label_massCenterX = nullptr, *label_massCenterY = nullptr, *label_massCenterZ = nullptr;
    QLabel *label_massTensorXX = nullptr, *label_massTensorXY = nullptr, *label_massTensorXZ = nullptr;
    QLabel *label_massTensorYY = nullptr, *label_massTensorYZ = nullptr, *label_massTensorZZ = nullptr;
    QPushButton* button_format = nullptr;
    QPushButton* button_close = nullptr;
};

class MIC_projectDialog : public MIC_baseDialog {
    Q_OBJECT
public:
    explicit MIC_projectDialog(QWidget* parent = nullptr);
    ~MIC_projectDialog() override;

    // Called at once with the zeroed record, which it fills in SI in the global system; not kept.
    void setCalculationFunction(const std::function<void(MassInertia&)>& compute);
    void updateMICFormat() override;
};

class MIC_objectDialog : public MIC_baseDialog {
    Q_OBJECT
public:
    explicit MIC_objectDialog(QWidget* parent = nullptr);
    ~MIC_objectDialog() override;

    // Called once with the model's root; then the tree shows the first row's branch with the chosen kind.
    void setTreeBuilder(const std::function<void(objectItem*)>& build);
    void setHelpFunction(const std::function<void()>& help) { helpFunction = help; }
    // Clears the list, finds the item of the full name (UTF-8 here), chooses its kind and puts it in the list.
    void selectObject(const QString& fullName);

    // Writes the report to the file (".txt" added when the name lacks it, case aside); a file that cannot be
    // opened or written is reported and left as it was. False on failure.
    bool writeReport(const QString& fileName);
    QString reportText() const;

    ObjectTreeModel* treeModel() const { return model; }
    ObjectFilterProxyModel* proxyModel() const { return proxy; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onButtonHelpClicked();
    void calculateMIC(MassInertia& mic, bool isRelativeNodeCenter);
    void updateMICDisplay();
    void updateMICFormat() override;
    void removeFromTable();
    void onObjectTypeChanged(int index);
    void toggleCoordinateSystem();
    void saveToFile();
    void onTreeViewDoubleClicked(const QModelIndex& index);
    void processItemAndChildren(objectItem* item);

private:
    TypeSet typesOf(int entry) const;
    void warn(const QString& text);

    std::function<void()> helpFunction;
    ObjectTreeModel* model = nullptr;
    ObjectFilterProxyModel* proxy = nullptr;
    bool walking_ = false;
    std::set<QString> listedNames_;
    QListWidgetItem* lastAdded_ = nullptr;
    QComboBox* comboBox_objectOrNode = nullptr;
    QComboBox* comboBox_objectType = nullptr;
    QComboBox* comboBox_coordinateSystem = nullptr;
    QTreeView* treeView = nullptr;
    QListWidget* listWidget_out = nullptr;
    QPushButton* button_removeItem = nullptr;
    QPushButton* button_removeItemAll = nullptr;
    QPushButton* button_save = nullptr;
    QPushButton* button_help = nullptr;
    QRadioButton* radioButton_relativeMassCenter = nullptr;
    QRadioButton* radioButton_relativeCoordinateSystem = nullptr;
};

// The commands' openers: the dialogs with the frame widget as parent, run modally.
void runProjectMassInertiaDialog(const std::function<void(MassInertia&)>& compute);
void runObjectMassInertiaDialog(const std::function<void(objectItem*)>& build, const QString& select);

}  // namespace vd::window
