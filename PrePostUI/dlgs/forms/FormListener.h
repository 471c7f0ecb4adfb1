// The generic handler of an assembly's parameter forms (Designer files without code of their own): it binds the
// form's widgets by dynamic properties and object names to the assembly's named scalars, strings and lists,
// shows their values, checks typed numbers, and on Apply or OK writes the changes into the model and updates the
// project.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class assembly;
class dmsPassport;

namespace vd::window {

class ModelTableWidget;

// The rebuild of the current project after a write-back (the frame installs its update); true when it
// succeeded. Without one nothing is rebuilt and the update counts as done.
void setFormProjectUpdater(std::function<bool()> updater);

// The number converted from its unit text into the target unit text; unchanged when its unit does not parse.
double convertToComboUnit(double number, const QString& unitText, const QString& targetText);
// The model file of the assembly as a file name: the project's file for the root, else the file it was read from.
QString assemblyModelFile(const assembly* model);

// "%1 [%2]": the number text and the unit in square brackets.
QString withUnit(const QString& text, const QString& unit);

class FormListener : public QObject {
    Q_OBJECT
public:
    struct Entry {
        int kind = 1;         // 1 unbound; 1021 scalar, 1022 string, 1041 list parameter
        int elementKind = 1;  // of a list: 1021 numbers, 1022 texts
        int quantityCode = 0;
        QString loadedText;
        bool loadedChecked = false;  // the check box's state as shown
        dmsPassport* valueObject = nullptr;
        QPointer<QLineEdit> edit;
        QPointer<QComboBox> unitCombo;
        QPointer<QCheckBox> check;
        QButtonGroup* radios = nullptr;
        QPointer<ModelTableWidget> table;
        int tableColumn = -1;
    };

    FormListener(QDialog* dialog, assembly* model);
    // A form that goes without being finished (deleted as it stands) ends its editing too: the model is not
    // left held.
    ~FormListener() override;

    QDialog* dialog() const { return dialog_; }
    assembly* model() const { return assembly_; }
    const QHash<QString, Entry>& entries() const { return entries_; }
    const QList<QPushButton*>& guardedButtons() const { return guarded_; }
    int invalidCount() const { return int(invalid_.size()); }
    // The text compared with the loaded text and written back.
    QString entryText(const Entry& entry) const;
    QString listText(const Entry& entry) const;
    // Checks every changed value, then writes them all and updates the project; false (with a message logged)
    // when a value does not read or the update fails, the model then as it was.
    bool writeBack();

public slots:
    void done(int result);
    void accept();
    void apply();
    void reject();
    void validateLine();

private:
    void bind();
    void loadValues();
    void loadScalar(Entry& entry, dmsPassport* scalar);
    void loadList(Entry& entry, dmsPassport* list, int elementKind);
    void markEdit(QLineEdit* edit, bool valid);

    QDialog* dialog_;
    assembly* assembly_;
    bool editing_ = false;
    QPointer<QLineEdit> nameEdit_;
    QPointer<QLineEdit> remarkEdit_;
    QList<QPushButton*> guarded_;
    QSet<QLineEdit*> invalid_;
    std::vector<dmsPassport*> scalars_;
    std::vector<dmsPassport*> strings_;
    std::vector<dmsPassport*> lists_;
    QHash<QString, Entry> entries_;
};

}  // namespace vd::window
