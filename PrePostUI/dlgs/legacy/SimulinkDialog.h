// The set-up of a co-simulation object that runs a generated model library (of either modelling tool): the
// library file, the object's name, the integration method and step, and the tables that bind the library's
// inputs, outputs and tunable parameters to model objects and units. The dialog edits its own copy of the
// object's host and hands it back only when every check passes. Here also live the interface layer's
// library wrappers and the hooks that make the model core create them and the table cells.
#pragma once

#include <QDialog>

#include <list>
#include <string>
#include <vector>

#include "cosim/libraries/GeneratedLibraries.h"
#include "mechanics/sensors/GeneratedModelHost.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QLabel;
class QGroupBox;
class dmsSimProgrammDLL;

Q_DECLARE_METATYPE(std::list<dmsListItem*>)

namespace vd::window {

class dmsTableQt;

// A wrapper that frees its library before the plain destructor runs.
class SimulinkDllQt : public SimulinkDll {
public:
    ~SimulinkDllQt() override;
};

// Parameter names with the element number in braces (for more than one element) and the type in angle
// brackets: block:gain of three integers gives gain{1}<int>, gain{2}<int>, gain{3}<int>.
class SimInTechDllQt : public SimInTechDll {
public:
    void CollectParameterNames(const SimInTechPort& port, std::vector<std::string>& names) override;
};

SimInstanceDLL* CreateSimulinkDllQt();
SimInstanceDLL* CreateSimInTechDllQt();
// Points the model core's cell and wrapper makers at the classes above (also done before main runs), and the
// edit entry of the library objects at ShowSimulinkDialog over the frame widget.
void installSimulinkDialog();

class SimulinkTabInput : public QWidget {
    Q_OBJECT
public:
    SimulinkTabInput(SimDllHost& host, dmsPassport* owner);
    void Add(std::list<dmsListItem*> cells);
    void AddRow();
    void SetColumnTitles();
    dmsTableQt* table = nullptr;
public slots:
    bool MyDone(int mode);

private:
    SimDllHost& host_;
};

class SimulinkTabOutput : public QWidget {
    Q_OBJECT
public:
    SimulinkTabOutput(SimDllHost& host, dmsPassport* owner);
    void SetColumnTitles();
    dmsTableQt* table = nullptr;
public slots:
    void AddRow(unsigned index);
    void Add(std::list<dmsListItem*> cells);
    bool MyDone(int mode);

private:
    SimDllHost& host_;
};

class SimulinkTabPar : public QWidget {
    Q_OBJECT
public:
    SimulinkTabPar(SimDllHost& host, dmsPassport* owner);
    void SetColumnTitles();
    dmsTableQt* table = nullptr;
public slots:
    void AddAllRow(SimInstanceDLL& wrapper);
    void Add(std::list<dmsListItem*> cells);
    bool MyDone(int mode);

private:
    SimDllHost& host_;
};

class SimulinkDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog on a copy of the object's host; kind is the object's method code (Simulink or
    // SimInTech library). ShowSimulinkDialog runs it.
    SimulinkDialog(QWidget* parent, dmsSimProgrammDLL* object, dmsPassport* owner, SimDllHost* objectHost, int kind);
    ~SimulinkDialog() override;

    SimDllHost& host() { return host_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* libraryField() const { return library_; }
    QLineEdit* stepField() const { return step_; }
    QTextEdit* information() const { return info_; }
    QComboBox* methodBox() const { return method_; }
    QToolButton* confirmButton() const { return ok_; }
    QToolButton* cancelButton() const { return cancel_; }
    QToolButton* libraryButton() const { return libraryButton_; }
    QToolButton* stepButton() const { return stepButton_; }
    QTabWidget* pages() const { return tabs_; }
    SimulinkTabInput* inputPage() const { return input_; }
    SimulinkTabOutput* outputPage() const { return output_; }
    SimulinkTabPar* parameterPage() const { return par_; }

    void RetranslateUi();

public slots:
    void Test();
    void Close(int result);
    void SelectLibrary();
    void SetLibraryName();
    bool TestName();
    bool TestStep();
    void PressOK();
    void SelectStepDlg();

protected:
    void changeEvent(QEvent* event) override;

private:
    void ShowLibraryInfo();
    bool Check();
    bool IsSimInTech() const;

    dmsSimProgrammDLL* object_;
    dmsPassport* owner_;
    SimDllHost* objectHost_;
    // The objects the table cells made from typed text while the dialog was open.
    std::vector<dmsPassport*> created_;
    SimDllHost host_;
    QLabel* nameLabel_ = nullptr;
    QLineEdit* name_ = nullptr;
    QToolButton* ok_ = nullptr;
    QToolButton* cancel_ = nullptr;
    QLabel* libraryLabel_ = nullptr;
    QLineEdit* library_ = nullptr;
    QToolButton* libraryButton_ = nullptr;
    QTextEdit* info_ = nullptr;
    QGroupBox* group_ = nullptr;
    QComboBox* method_ = nullptr;
    QLabel* stepLabel_ = nullptr;
    QLineEdit* step_ = nullptr;
    QToolButton* stepButton_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    SimulinkTabInput* input_ = nullptr;
    SimulinkTabOutput* output_ = nullptr;
    SimulinkTabPar* par_ = nullptr;
};

// Runs the set-up modally over the parent; nothing happens without an owner.
void ShowSimulinkDialog(QWidget* parent, dmsSimProgrammDLL* object, dmsPassport* owner, SimDllHost* host, int kind);

}  // namespace vd::window
