// The root base of the native frame: it reads the three settings files when the frame is made and
// writes them back when the frame goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MekvoraDoc;
class vdManager_5s;

// Whether a broadcast of the message is posted (queued) rather than sent when the frame delivers
// asynchronously: 6037 and above, except 6062.
bool IsPostedBroadcast(unsigned message);

class vdShell_5s {
public:
    // Reads CalcSettings.json, PathSettings.json and VisualSettings.json, in this order.
    vdShell_5s();
    // Writes the three files in the same order; nothing escapes from here.
    virtual ~vdShell_5s();
    vdShell_5s(const vdShell_5s&) = delete;
    vdShell_5s& operator=(const vdShell_5s&) = delete;

    // The open projects: a new project manager with its document, appended to the list and made
    // current; null when the current project may not be left (the refusal is shown).
    MekvoraDoc* CreateDocument();
    MekvoraDoc* FindDocument(const vdManager_5s* manager) const;
    // Makes the numbered document's manager current, then tells the document; false when none.
    bool ActivateDocument(std::int32_t number);
    // Drops the document and its project manager.
    void CloseDocument(MekvoraDoc* document);
    std::size_t DocumentCount() const { return documents_.size(); }
    // The open projects' managers and documents in the order they were opened.
    std::vector<vdManager_5s*> Managers() const;
    std::vector<MekvoraDoc*> Documents() const;

    // The text of a message: here "( id, a1, a2 )" with the arguments given; the frame answers the text of
    // its resources.
    virtual std::string& LoadMessage(int id, std::string& out, std::string_view a1 = {}, std::string_view a2 = {},
                                     std::string_view a3 = {}, std::string_view a4 = {},
                                     std::string_view a5 = {}) const;

protected:
    // The project manager of a new document; the windowed frame makes its own kind.
    virtual std::unique_ptr<vdManager_5s> MakeManager();

private:
    struct OpenProject;
    std::vector<std::unique_ptr<OpenProject>> documents_;
};
