// A text read into an object for a check only. Whatever the reading made is removed again when the check ends,
// with everything else it listed on the way; an object of the model that the text merely named stays.
#pragma once

#include <string>
#include <unordered_set>

#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

namespace vd::window {

class ParsedObject {
public:
    ParsedObject(int type, const std::string& text)
    {
        dmsObjectStore* store = dmsObjectStore::Current();
        if (store) {
            const auto& objects = store->objectList.Objects();
            before_.insert(objects.begin(), objects.end());
        }
        int line = 0;
        int column = 0;
        object_ = ParseInModel(type, -1, text, line, column, nullptr, -1);
        owned_ = object_ && !before_.count(object_);
    }
    ~ParsedObject()
    {
        dmsObjectStore* store = dmsObjectStore::Current();
        if (object_ && owned_)
            deletePassportTree(object_);
        if (!store || store->objectList.Size() <= before_.size())
            return;
        // Anything else the reading listed, from the back (owners stand after their sub-objects).
        for (;;) {
            dmsPassport* extra = nullptr;
            const auto& objects = store->objectList.Objects();
            for (auto it = objects.rbegin(); it != objects.rend(); ++it)
                if (!before_.count(*it)) {
                    extra = *it;
                    break;
                }
            if (!extra)
                break;
            deletePassportTree(extra);
        }
    }
    ParsedObject(const ParsedObject&) = delete;
    ParsedObject& operator=(const ParsedObject&) = delete;
    dmsPassport* get() const { return object_; }
    bool owned() const { return owned_; }

private:
    std::unordered_set<const dmsPassport*> before_;
    dmsPassport* object_ = nullptr;
    bool owned_ = false;
};

}  // namespace vd::window
