#include "shell/vdShell_5s.h"

#include "base/CalcSettings.h"
#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/MekvoraDoc.h"
#include "shell/TypePalette.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

#include <algorithm>

// The document never owns its manager; the frame owns both and drops the document first.
struct vdShell_5s::OpenProject {
    std::unique_ptr<vdManager_5s> manager;
    std::unique_ptr<MekvoraDoc> document;
};

vdShell_5s::vdShell_5s()
{
    loadCalcSettings();
    PathSettings::load();
    VisualSettings::load();
    TypePalette::ApplySettings(VisualSettings::instance());
    // Results snapshots keep the model as text; without the writer they would be empty.
    modeltext::InstallModelTextWriter();
}

vdShell_5s::~vdShell_5s()
{
    while (!documents_.empty())
        CloseDocument(documents_.back()->document.get());
    // A settings file that cannot be written must not take the shut-down with it.
    try {
        saveCalcSettings();
    } catch (...) {
    }
    try {
        PathSettings::save();
    } catch (...) {
    }
    TypePalette::StoreSettings(VisualSettings::instance());
    try {
        VisualSettings::save();
    } catch (...) {
    }
}

std::unique_ptr<vdManager_5s> vdShell_5s::MakeManager() { return std::make_unique<vdManager_5s>(); }

MekvoraDoc* vdShell_5s::CreateDocument()
{
    // The project opened before is left as a switch leaves it: not while it calculates or plays its results
    // back (the refusal is shown and no project is made), else its windows are hidden until it is current again.
    vdManager_5s* previous = vdManager_5s::Current();
    if (previous && !previous->CanDeactivate())
        return nullptr;
    auto project = std::make_unique<OpenProject>();
    project->manager = MakeManager();
    project->document = std::make_unique<MekvoraDoc>(project->manager.get());
    MekvoraDoc* document = project->document.get();
    vdManager_5s* manager = project->manager.get();
    const vdShell_0E* frame = vdShell_0E::Instance();
    if (previous && frame && frame->WindowHooks().projectLeaving)
        frame->WindowHooks().projectLeaving(previous);
    documents_.push_back(std::move(project));
    manager->MakeCurrent();
    return document;
}

MekvoraDoc* vdShell_5s::FindDocument(const vdManager_5s* manager) const
{
    for (const auto& project : documents_)
        if (project->manager.get() == manager)
            return project->document.get();
    return nullptr;
}

bool vdShell_5s::ActivateDocument(std::int32_t number)
{
    for (const auto& project : documents_) {
        if (project->document->Number() == number) {
            // The project of a running calculation is not left; the one left hides its windows.
            const vdManager_5s* current = vdManager_5s::Current();
            const bool switching = current != project->manager.get();
            if (current && switching && !current->CanDeactivate())
                return false;
            const vdShell_0E* frame = vdShell_0E::Instance();
            if (current && switching && frame && frame->WindowHooks().projectLeaving)
                frame->WindowHooks().projectLeaving(current);
            project->manager->MakeCurrent();
            if (switching && frame && frame->WindowHooks().projectEntering)
                frame->WindowHooks().projectEntering(project->manager.get());
            return project->document->Activated();
        }
    }
    return false;
}

void vdShell_5s::CloseDocument(MekvoraDoc* document)
{
    const auto it = std::find_if(documents_.begin(), documents_.end(),
                                 [document](const auto& project) { return project->document.get() == document; });
    if (it == documents_.end())
        return;
    std::unique_ptr<OpenProject> project = std::move(*it);
    documents_.erase(it);
    if (const vdShell_0E* frame = vdShell_0E::Instance(); frame && frame->WindowHooks().projectClosing)
        frame->WindowHooks().projectClosing(project->manager.get());
    project->document.reset();
    project->manager.reset();
}

std::vector<vdManager_5s*> vdShell_5s::Managers() const
{
    std::vector<vdManager_5s*> managers;
    for (const auto& project : documents_)
        managers.push_back(project->manager.get());
    return managers;
}

std::vector<MekvoraDoc*> vdShell_5s::Documents() const
{
    std::vector<MekvoraDoc*> documents;
    for (const auto& project : documents_)
        documents.push_back(project->document.get());
    return documents;
}

std::string& vdShell_5s::LoadMessage(int id, std::string& out, std::string_view a1, std::string_view a2,
                                     std::string_view a3, std::string_view a4, std::string_view a5) const
{
    out = "( " + std::to_string(id);
    for (std::string_view argument : {a1, a2, a3, a4, a5})
        if (argument.data())
            out.append(", ").append(argument);
    out += " )";
    return out;
}

bool IsPostedBroadcast(unsigned message) { return message >= 6037 && message != 6062; }
