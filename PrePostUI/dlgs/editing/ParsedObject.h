// A text read into an object for a check only. Whatever the reading made is removed again when the check ends,
// with everything else it listed on the way; an object of the model that the text merely named stays.
#pragma once

#include <string>

#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

namespace vd::window {

// Everything the reading lists goes to the end of the model object list (the list's insertion anchor is set aside
// while it reads), so the objects it made are the ones after the list's old last object: finding them costs only
// their own number, whatever the size of the model.
class ParsedObject {
public:
    ParsedObject(int type, const std::string& text)
    {
        store_ = dmsObjectStore::Current();
        dmsPassport* anchor = nullptr;
        if (store_) {
            oldBack_ = store_->objectList.Back();
            oldSize_ = store_->objectList.Size();
            anchor = store_->objectList.InsertionAnchor();
            store_->objectList.SetInsertionAnchor(nullptr);
        }
        int line = 0;
        int column = 0;
        object_ = ParseInModel(type, -1, text, line, column, nullptr, -1);
        if (store_)
            store_->objectList.SetInsertionAnchor(anchor);
        // A name of the model gives the named object itself: it is checked, never taken.
        owned_ = object_ && (isNew(object_) || (!object_->IsListed() && object_->IsUnnamed()));
    }
    ~ParsedObject()
    {
        if (object_ && owned_)
            deletePassportTree(object_);
        // Anything else the reading listed, from the back (owners stand after their sub-objects).
        while (store_ && store_->objectList.Size() > oldSize_ && store_->objectList.Back() != oldBack_)
            deletePassportTree(store_->objectList.Back());
    }
    ParsedObject(const ParsedObject&) = delete;
    ParsedObject& operator=(const ParsedObject&) = delete;
    dmsPassport* get() const { return object_; }
    bool owned() const { return owned_; }

private:
    // Listed by the reading: it stands after the old last object.
    bool isNew(const dmsPassport* object) const
    {
        if (!store_ || !object->IsListed())
            return false;
        const auto& objects = store_->objectList.Objects();
        for (auto it = objects.rbegin(); it != objects.rend() && *it != oldBack_; ++it)
            if (*it == object)
                return true;
        return false;
    }

    dmsObjectStore* store_ = nullptr;
    dmsPassport* oldBack_ = nullptr;
    std::size_t oldSize_ = 0;
    dmsPassport* object_ = nullptr;
    bool owned_ = false;
};

}  // namespace vd::window
