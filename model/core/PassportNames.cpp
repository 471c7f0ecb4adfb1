// Names of model objects: reading, full dotted names, lookup by dotted name, renaming, paths.
#include <algorithm>

#include "model/core/CoreServices.h"
#include "base/MessageLog.h"
#include "project/ProjectFilePath.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/core/dmsShell.h"

void dmsPassport::SetName(std::optional<std::string_view> text)
{
    if (text) {
        name_ = std::string(*text);
        hasName_ = true;
    } else {
        std::string().swap(name_);
        hasName_ = false;
    }
}

std::string dmsPassport::GetName() const
{
    if (!owner_)
        return {};
    if (hasName_)
        return name_;
    if (owner_->typeCode_ == typecode::OBJ_LIST && users_.size() == 1 &&
        users_.front()->typeCode_ == typecode::DMS_ALIAS)
        return users_.front()->GetName();
    return {};
}

void dmsPassport::GetFullName(std::string& out, char separator, const dmsPassport* ancestor) const
{
    if (!ancestor)
        if (auto* store = dmsObjectStore::Current())
            ancestor = store->Root();
    std::string text;
    if (typeCode_ == typecode::dmsSHELL) {
        auto* shell = static_cast<const dmsShell*>(this);
        if (!shell->DisplayText().empty())
            text = shell->DisplayText();
        else if (auto* referent = GetParamRaw(0))
            text = referent->GetName();
    } else if (typeCode_ == typecode::REF_TO_ELEM) {
        text = GetRefText();
    } else if (hasName_) {
        text = GetName();
    } else {
        text = "[*]";
    }
    for (const dmsPassport* o = owner_; o && o != ancestor; o = o->owner_) {
        const std::string ownerName = o->owner_ ? o->GetName() : std::string();
        if (!text.empty() && text.front() == '[') {
            text = ownerName + text;
        } else if (o->hasName_) {
            text = ownerName + separator + text;
        } else if (o->owner_) {
            text = std::string("[*]") + separator + text;
        } else {
            break;
        }
        if (!o->owner_)
            break;
    }
    out = std::move(text);
}

std::string dmsPassport::GetDottedName(const dmsPassport* ancestor) const
{
    std::string out;
    GetFullName(out, '.', ancestor);
    return out;
}

void dmsPassport::ClearName(bool markInternal)
{
    SetName(std::nullopt);
    if (markInternal)
        isInternal_ = true;
}

void dmsPassport::AdoptNameTable(std::unique_ptr<dmsNameTable> table)
{
    if (nameTable_ && table) {
        dmsNameTable::Merge(table.get(), nameTable_.get());
        dmsNameTable::Clear(nameTable_.get());
    }
    nameTable_ = std::move(table);
}

dmsNameTable* dmsPassport::EnsureNameTable()
{
    if (auto* table = GetNameTable())
        return table;
    AdoptNameTable(std::make_unique<dmsNameTable>());
    return nameTable_.get();
}

dmsPassport* dmsPassport::FindChild(std::string_view name, dmsObjectVector* collectList)
{
    if (typeCode_ == typecode::REF_TO_ELEM || typeCode_ == typecode::DMS_ALIAS) {
        auto* target = GetTarget();
        return target == this ? nullptr : target->FindChild(name, collectList);
    }
    if (name.empty())
        return nullptr;
    const auto dot = name.find('.');
    if (dot != std::string_view::npos) {
        const auto head = name.substr(0, dot);
        const auto rest = name.substr(dot + 1);
        bool oneStep = false;
        if (head.find('[') != std::string_view::npos) {
            if (auto* found = FindChild(head, nullptr))
                return found->FindChild(rest, collectList);
            oneStep = true;
        }
        if (!oneStep) {
            dmsPassport* answer = nullptr;
            // The loop copies the children: resolving through an alias may add a shell child.
            const auto children = GetChildren();
            for (auto* c : children) {
                if (c->GetName() != head)
                    continue;
                if (c->typeCode_ == typecode::DMS_ALIAS) {
                    if (!collectList) {
                        auto* found = c->FindChild(rest, nullptr);
                        return found ? found->GetAliasShell(c) : nullptr;
                    }
                    dmsObjectVector own;
                    c->FindChild(rest, &own);
                    for (auto* x : own)
                        collectList->push_back(x->GetAliasShell(c));
                    continue;
                }
                answer = c->FindChild(rest, collectList);
                if (!collectList)
                    return answer;
            }
            return answer;
        }
    } else if (name.front() != '[') {
        const auto bracket = name.find('[');
        if (bracket != std::string_view::npos) {
            std::string rewritten(name.substr(0, bracket));
            rewritten += ".[";
            rewritten += name.substr(bracket + 1);
            return FindChild(rewritten, collectList);
        }
    }
    // One step.
    if (!collectList) {
        for (auto* c : GetChildren())
            if (c->GetName() == name)
                return c;
        return nullptr;
    }
    dmsPassport* first = nullptr;
    for (auto* c : GetChildren()) {
        const auto n = c->GetName();
        if (n.compare(0, name.size(), name) == 0 && n.size() >= name.size()) {
            collectList->push_back(c);
            if (!first)
                first = c;
        }
    }
    return first;
}

dmsPassport* dmsPassport::GetAliasShell(dmsPassport* alias)
{
    for (auto* u : users_)
        if (u->typeCode_ == typecode::dmsSHELL && u->owner_ == alias)
            return u;
    auto* shell = new dmsShell(alias, this, std::string());
    if (auto* store = dmsObjectStore::Current()) {
        if (alias && alias->isListed_)
            store->objectList.InsertAfter(alias, shell);
        else
            store->objectList.Append(shell);
    }
    return shell;
}

namespace {
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c >= 0xC0 || c == 0xA8 ||
           c == 0xB8;
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
}  // namespace

bool dmsPassport::Rename(std::string_view newName)
{
    dmsNameTable* table = nullptr;
    for (auto* o = owner_; o && !table; o = o->owner_)
        table = o->GetNameTable();

    const std::optional<std::string> oldName = RawName();
    const bool registeredUnderOld = table && oldName && dmsNameTable::Find(table, *oldName) == this;

    // The new name is checked before the old one is given up: a refused rename keeps the old name.
    if (newName.empty()) {
        if (Frame().IsDesktopOpen()) {
            if (registeredUnderOld)
                dmsNameTable::Remove(table, std::string_view(*oldName));
            return true;
        }
        logError(4, 4);
        flushMessages();
        return false;
    }
    bool valid = IsNameStart(static_cast<unsigned char>(newName.front()));
    for (char ch : newName)
        valid = valid && IsNameChar(static_cast<unsigned char>(ch));
    if (!valid) {
        logErrorArg(4, 52, newName);
        flushMessages();
        return false;
    }
    if (oldName && *oldName == newName && registeredUnderOld)
        return true;
    if (!table) {
        logErrorArg(4, 52, newName);
        flushMessages();
        return false;
    }
    if (auto* holder = dmsNameTable::Find(table, newName); holder && holder != this) {
        logErrorArg(4, 5, newName);
        flushMessages();
        return false;
    }
    if (registeredUnderOld)
        dmsNameTable::Remove(table, std::string_view(*oldName));
    if (dmsNameTable::Register(table, newName, this, true) != 0) {
        // Refused for the object's type (a reserved keyword): give the old name back.
        if (registeredUnderOld)
            dmsNameTable::Register(table, *oldName, this, false);
        flushMessages();
        return false;
    }
    return true;
}

std::string dmsPassport::ResolvePath(std::string_view text) const
{
    if (text.empty())
        return {};
    if (text.front() == ':')
        return std::string(text);
    if (!dmsObjectStore::Current())
        return {};
    auto* model = GetAssembly(true);
    if (!model)
        return {};
    const std::string base = model->libraryModelName.empty() ? model->sourcePath : model->libraryModelName;
    if (base.rfind("::", 0) == 0)
        return {};  // library models are resolved by the model library, which answers no paths here
    return ResolveProjectPath(ProjectFilePath(ProjectFilePath(base).Directory()), std::string(text));
}
