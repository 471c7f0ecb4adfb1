// The project manager: the current one, its project's file and state, and the unit system it makes
// current. While one is current the model core reaches it through its ModelManager view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "project/ProjectDirectory.h"

namespace Mekvora::Graphics {
class Workbench;
}
class UnitSystem;
class dmsObjectStore;
class dmsPassport;
class ResultsHistory;
class StoreHistoryModel;

class vdManager_5s {
public:
    vdManager_5s();
    virtual ~vdManager_5s();
    vdManager_5s(const vdManager_5s&) = delete;
    vdManager_5s& operator=(const vdManager_5s&) = delete;

    // The active manager, or null.
    static vdManager_5s* Current();

    // The maker of every new manager's graphics workbench (the windowed start installs one; without it a
    // manager has none and the model draws nothing).
    using WorkbenchFactory = std::function<std::unique_ptr<Mekvora::Graphics::Workbench>()>;
    static void SetWorkbenchFactory(WorkbenchFactory factory);
    // The project's workbench, made current with the manager; null without a factory.
    Mekvora::Graphics::Workbench* GraphicsWorkbench() const { return workbench_.get(); }

    // Becomes the active manager and makes the model's own unit system current, "SI" without one.
    void MakeCurrent();

    // The object store of the project (owned by the document that made it).
    dmsObjectStore* Store() const { return store_; }
    void SetStore(dmsObjectStore* store) { store_ = store; }
    // How many times the project's store was replaced by one read anew (the old one freed). A store read later may
    // sit where an earlier one was, so its address alone does not tell it from the one before.
    std::uint64_t StoreReplacements() const { return storeReplacements_; }
    void CountStoreReplacement() { ++storeReplacements_; }

    // Becomes the active manager without telling the windows (no unit system change either).
    void SetCurrent() { SetCurrentRaw(this); }

    // The project's file when it is known and its root model is not a library name; else empty.
    virtual std::string ProjectPath() const;
    // Whether the project's file is one that a sub-model of the project reads (logs (4,67) then).
    virtual bool IsFileNameInUse(const std::string& fileName) const;
    void SetProjectFileName(const std::string& fileName) { projectFileText = fileName; }
    // Saves the project under its file name; the model-aware manager writes the model.
    // A project without a file of its own goes to the Save As dialog.
    virtual bool SaveProject(bool silent);
    // Asks for the target with the dialog that fits the project's file kind and saves there; the
    // name receives the chosen file. A file that another open project holds is refused with (0,58).
    virtual bool SaveProjectAsWithDialog(std::string& fileName, int kind, bool silent);
    // Writes the project under the new name and takes that name only when the write succeeded; the
    // name joins the recent files. False, with the project and its name unchanged, when a sub-model
    // reads that file or the write failed.
    bool SaveAsCallback(const std::string& newName);
    // The file-type choice of the save dialog for this project: 5 for a template or a library model, 6 for
    // a CAD structure file (mct), 7 for RGK_XML, 3 for any other project (new ones too).
    int SaveFilterKind() const;
    // Writes the root model as model text into the file: into a temporary file beside it first, which
    // then replaces the file. Packed and binary projects and structure files are refused (they are not
    // model text). The writer's result; on success the project is no longer modified. A project that is not
    // the current one is written from its own model all the same.
    bool WriteProjectFile(const std::string& path);
    // Asks whether to save a modified project (Yes/No/Cancel): true when it need not or was saved, or
    // the user said No; false on Cancel or a failed save. Without ask, true at once. With nameProject the
    // question is followed by the project it asks about (one of several asked in turn).
    bool AskAndSave(bool ask, bool nameProject = false);
    // Writes the model text into the autosave file of this manager (see Autosave).
    // Every change that marks the project modified autosaves it (VisualSettings "auto_save"): the whole
    // model as model text into "<stem>_YYYY.MM.DD-hh.mm.ss.<ext>" beside the project file, named at the
    // first autosave of this manager and rewritten by every later one. A project without a file goes to
    // "autosave.mlr" in the user's file folder, a library model or template to "<name>.mlt" there, a
    // structure file to ".mlr"; packed projects and binary files are never autosaved, nor is anything
    // while the model is fixed or a command runs. With timed, at most once per "auto_save_interval". While
    // the model may not be edited (a dialog or a text editor holds it) nothing is written either; the save
    // is made when the modal flag clears, so that the edit the dialog applied is not left out.
    virtual void Autosave(bool timed);
    // The autosave file of this manager; empty before the first autosave.
    const std::string& AutosavePath() const { return autosavePath_; }
    // Stores the recorded results as they stand: the command list into "results.info" and the frames
    // into the cache file. An empty name, or the cache's own path, saves in place; another name also
    // writes a copy there, in place of a file of that name once the copy is complete. Without a history
    // nothing is written: PrepareResultsName and true. False for stored results that were opened, or when
    // a write fails.
    virtual bool SaveResults(const std::string& fileName);
    // Makes the file (the project's own file for an empty name) the results source: resultsSourcePath and
    // its file name resultsSourceName. A model fixed for a calculation without a history starts its
    // recording (StartResultRecording), unless that was refused for this calculation already.
    void PrepareResultsName(const std::string& fileName);
    // Asks for the packed project to save the results in ("Сохранить результаты расчёта", kind 4) and
    // saves the project with its results there; the name receives the chosen file. A file that another
    // open project holds is refused with (0,58); the project keeps its own name.
    virtual bool SaveResultsAsWithDialog(std::string& fileName);
    // True unless the project was opened from a packed project file.
    bool IsUnpackedProject() const { return !archiveMode; }

    // The packed project this manager opened (closed when none).
    ProjectDirectory& Directory() { return directory_; }

    // The project's default colour (COLORREF 0x00BBGGRR) for objects of a type code: solids, surfaces and
    // lines have fixed colours here, every other type 0xFFFFFFFF (no colour).
    virtual std::uint32_t DefaultColor(int typeCode) const;

    // The unit system of the root model; null when there is no root or it has none.
    virtual const UnitSystem* ModelUnitSystem() const;

    // ---- result recording ----
    // The calling order of a recorded run (the dynamics command reaches these through the run services
    // the shell installs, ShellRunServices):
    //   PrepareCalculation()            fixes the model and starts recording (StartResultRecording)
    //   BeginCommandRecord(command)     opens the command's entry in the history
    //   RecordFrame()                   at every output instant: one frame of the model state
    //   EndCommandRecord()              writes what is still buffered and closes the entry
    //   EndCalculation()                releases the fixed model (the results stay)
    // Without a history (recording off, or no cache could be made) the recording calls succeed and
    // record nothing. SaveResults keeps the cache file; closing the manager without it deletes the
    // cache, unless results were saved into it before.

    // The project's results history; null when there is none.
    ResultsHistory* History() const { return history_.get(); }
    // The cache file of the history; empty when there is none.
    std::string CachePath() const { return cachePath_; }
    // When recording is on (VisualSettings "write_cache") and no history exists: creates the cache
    // "vdCache_<date>-<time>.bin" beside the project file (in the file-dialog folder for a project
    // without a file; in the temporary folder when that fails) and attaches a history to it. False,
    // with the warning logged, when no cache could be made.
    bool StartResultRecording();
    virtual bool PrepareCalculation();
    virtual void EndCalculation();
    bool BeginCommandRecord(const dmsPassport* command);
    bool RecordFrame();
    bool EndCommandRecord();
    // Closes the history and its cache: kept on disk when results were saved into it, else deleted.
    void CloseResults();
    // Opens stored results onto the project's model in place of the results it had: the first project folder
    // of a results file (a run's cache or a packed project), read only, with a history on it; with an empty
    // name, or the project's own file, the results of the packed project this manager opened. The file stays
    // as it is: closing the results neither rewrites nor deletes it, nothing is saved into it, and the next
    // run records into a new cache. False, with "E: Файл результатов <name> не удалось открыть" logged, when
    // the file is missing or does not open as results (a damaged or truncated archive).
    bool AttachStoredResults(const std::string& fileName);
    // Whether the history holds stored results that AttachStoredResults opened.
    bool HasOpenedStoredResults() const { return storedOpened_; }
    // When not empty, the research command opens the stored results of this file instead of preparing a
    // calculation.
    std::string resultsFileToOpen;
    // The results file opened last (the project's own file for its own results) and its file name.
    std::string resultsSourcePath;
    std::string resultsSourceName;
    // Before a dynamics run with the method of this index (0-2 explicit, 3-6 implicit; negative: not a
    // dynamics run, true at once): the store's kinematicJoints marks whether joints are taken as kinematic
    // constraints or as force links. Interactively the user is asked (false never comes back from a yes/no
    // question); in a batch run nothing is asked: explicit methods mark the joints kinematic, implicit ones
    // force links, and the question that would have been asked is logged with a note of what was done.
    // The dynamic run itself keeps every joint exactly under either mark (the implicit corrector solves
    // with them as constraints). A change releases a prepared run record.
    virtual bool ConfirmRunMethod(const dmsPassport* command, int methodIndex);
    // Set for a run from the command line that closes without a message loop.
    bool batchMode = false;

    // The window title: the name of the project's file (without its folder), a "*" while modified, its kind
    // ("[проект]", "[результаты]" for a packed project, "[CAD-геометрия]" for a CAD file), then the program's
    // title; "<новый> [проект]" and the program's title for a new project without a file; the program's title
    // alone without a project.
    std::string Title() const;
    // Set while the recorded results are shown (the results view).
    bool resultsView = false;
    // Set while stored results are being opened onto the model (the model fixed for them, their first frame
    // shown): the commands of research mode then follow the stored results, not a calculation.
    bool inTransition = false;
    // Whether positions are verified (the frame's switch 1421); kept with the project, also across a reload.
    bool positionVerification = false;
    // The restriction mark: while set, the project cannot be closed and its stored results are not offered.
    // Nothing in the program sets it yet.
    bool restricted = false;
    // Whether the recorded results were stored (SaveResults) since they were last recorded.
    bool HasStoredResults() const { return resultsSaved_; }

    // ---- operations in progress ----
    // Counts a running calculation (true) or another long operation of this project (false). The first
    // calculation greys the project's run commands and the frame's Close, the last one to end gives them back;
    // another operation greys only the frame's Close while it lasts. While a calculation runs, the frame does
    // not leave the project for another one.
    void BeginOperation(bool calculation);
    // Whether the frame may leave this project for another one: not while stored results are being played
    // back into it (message 322) nor while a calculation is counted (message 321); the refusal is shown.
    bool CanDeactivate() const;
    void EndOperation(bool calculation);
    int CalculationDepth() const { return calculationDepth_; }
    int OperationDepth() const { return operationDepth_; }
    bool CalculationStarted() const { return calculationStarted_; }

    // ---- the research bar's run fields of this project ----
    // The length of a dynamics run (the bar's end time), its output step (every n-th integration step is
    // output), the integration step it begins with, and the step while stored results are shown. The bar shows
    // them while the project is current and keeps what the user types; a run started from the frame reads
    // them, and a dynamics run publishes its own settings here. Any thread.
    struct RunFields {
        double endTime = 1.0;
        int outputStep = 1;
        double initialStep = 0.001;
        int viewStep = 1;
    };
    RunFields GetRunFields() const;
    void SetRunFields(const RunFields& fields);

    bool IsModified() const { return modified_; }
    // Setting the mark autosaves the project; the title follows.
    void SetModified(bool modified);
    // The same without the autosave (after a save).
    void ClearModified();

    // The project file (empty when none), the tested project while the project is a test, and the
    // packed-project state.
    std::string projectFileText;
    std::string testedProjectPath;
    // Set when the model was last read from a text other than the project file (an editor's applied text).
    bool readFromOtherText = false;
    bool archiveMode = false;
    std::string archiveModelEntry;

private:
    static void SetCurrentRaw(vdManager_5s* manager);
    // Makes a project current for as long as it lives, and the previous project, store, workbench and units
    // current again after.
    class CurrentWhileWriting;

    std::unique_ptr<Mekvora::Graphics::Workbench> workbench_;

    ProjectDirectory directory_;
    int calculationDepth_ = 0;
    int operationDepth_ = 0;
    bool calculationStarted_ = false;
    mutable std::mutex runFieldsMutex_;
    RunFields runFields_;
    dmsObjectStore* store_ = nullptr;
    bool modified_ = false;
    std::string autosavePath_;
    std::int64_t lastAutosaveNs_ = 0;
    // An autosave waits for the dialog or text editor that holds the model.
    bool autosaveWaiting_ = false;
    // The results cache: an archive of its own with one project folder, and the history on it.
    std::unique_ptr<ProjectDirectory> cache_;
    std::unique_ptr<StoreHistoryModel> historyModel_;
    std::uint64_t storeReplacements_ = 0;
    std::unique_ptr<ResultsHistory> history_;
    std::string cachePath_;
    bool resultsSaved_ = false;
    bool storedOpened_ = false;
    // Set when PrepareCalculation could not start the recording; cleared when the calculation ends.
    bool recordingRefused_ = false;

public:
    // ---- the project of every run of a series ----
    // While a series command writes its runs as projects ("write_complex_command", see
    // StepProjectFile.h), PrepareCalculation records the run into a packed project of its own: the
    // model as it stands for the run and the results the run records. The file is written when the
    // calculation ends (EndCalculation, or CloseResults); a file of that name is replaced. Without
    // results recording ("write_cache" off) no step project is written.
    // The step project the run in progress records into; empty outside a series step.
    std::optional<std::string> pointFileName;

private:
    bool BeginStepRecording(const std::string& path);
    bool EndStepRecording(bool keep);
    // The project's own results, put aside while a step records into its own project.
    struct ParkedResults;
    std::unique_ptr<ParkedResults> parked_;
};
