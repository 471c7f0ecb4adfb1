// MekvoraDoc: the frame's record of one open project. It pairs a project manager with a document
// number that stays unique while the program runs and offers the frame the saving of the project
// and of its results.
#pragma once

#include <cstdint>
#include <string>

class dmsPassport;
class dmsObjectStore;
class vdManager_5s;

class MekvoraDoc {
public:
    // The manager is not owned; it must outlive the document.
    explicit MekvoraDoc(vdManager_5s* manager);
    virtual ~MekvoraDoc();
    MekvoraDoc(const MekvoraDoc&) = delete;
    MekvoraDoc& operator=(const MekvoraDoc&) = delete;

    // 30000 and up in the order of creation, never reused.
    std::int32_t Number() const { return number_; }
    static int LivingCount();

    virtual bool IsSame(const MekvoraDoc* other) const { return other == this; }
    virtual bool CanModify() const { return true; }
    virtual vdManager_5s* Manager() const { return manager_; }

    // Saves in place when the project has a file of its own, else asks for one.
    virtual bool Save(bool silent);
    // The name receives the file saved to; empty when nothing was saved.
    virtual void SaveAs(std::string& fileName, bool silent);
    // The results of the run (the save commands in research mode): a packed project saves them under its own
    // file, any other project asks for the packed project to save them in, as SaveResultsAs.
    virtual bool SaveResults(std::string& fileName);
    // Asks for the packed project ("Сохранить результаты расчёта") and saves the results there; the name
    // receives the file, empty when nothing was saved.
    virtual void SaveResultsAs(std::string& fileName);

    // Whether the object may be deleted now; with the ask flag the user confirms. Makes this
    // document's project current (it stays current).
    virtual bool CanDeleteObject(dmsPassport* object, bool ask);
    // Deletes the object (and, when others depend on it, those first); always true.
    virtual bool DeleteObject(dmsPassport* object, bool notify);
    // Brings the object up to date in its own project; the current document is given back after.
    virtual bool RefreshObject(dmsPassport* object);

    virtual bool UpdateMenu(void* /*menu*/, int /*commandId*/) { return false; }
    virtual bool ExecuteCommand() { return false; }
    virtual bool Activated() { return true; }

private:
    // Makes the manager and its object store current (no notifications); the store or null.
    dmsObjectStore* MakeOwnProjectCurrent() const;

    vdManager_5s* manager_;
    std::int32_t number_ = -1;
};
