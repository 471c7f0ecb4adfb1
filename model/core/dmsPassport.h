// dmsPassport: the base of every model object: type and method codes, parameter slots, owner and
// children, users, name, binding links, marks and the place in the store's ordered object list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/core/ModelUnit.h"
#include "model/core/dmsNameTable.h"

class dmsPassport;
class dmsNameTable;
class dmsObjectStore;
class dmsShell;
class assembly;
class IFixable;
class dmsImage;
class BaseGeom;
class ModelObjectList;

// The parameter slots inside every passport; a null slot is an empty parameter. A single slot, the
// most common case, is held in place; more are held in an array of their own.
struct dmsParamArray {
    int count = 0;
    int capacity = 0;  // slots allocated; those past count are null

    dmsParamArray() = default;
    ~dmsParamArray() { Free(); }
    dmsParamArray(const dmsParamArray&) = delete;
    dmsParamArray& operator=(const dmsParamArray&) = delete;

    dmsPassport** Slots() { return capacity > 1 ? array_ : &single_; }
    dmsPassport* const* Slots() const { return capacity > 1 ? array_ : &single_; }
    void Resize(int n);
    // Adds n null slots after the existing ones; the storage grows geometrically so that lists built
    // one element at a time stay linear.
    void Append(int n);
    // Removes slot i and closes the gap (the later slots move down by one).
    void RemoveAt(int i);
    dmsPassport* Get(int i, bool resolveShell) const;
    void Set(int i, dmsPassport* object);
    void Free();

private:
    union {
        dmsPassport* single_ = nullptr;  // capacity 0 or 1
        dmsPassport** array_;            // capacity 2 or more, owned
    };
};

// The place of an object in the store's ordered list: the places of its neighbours there (the list's own
// end stands before the first and after the last); both null while the object is not listed.
struct dmsListPlace {
    dmsListPlace* previous = nullptr;
    dmsListPlace* next = nullptr;
};

using dmsObjectVector = std::vector<dmsPassport*>;
using dmsObjectSet = std::unordered_set<dmsPassport*>;

// The users of an object in the order they came, held in one word: none, one user in place, or a block
// of their own for two or more (most objects have one user at most). Users are never null. An object that
// many others use (a shared ground, axis or unit) gets an index of its users beside the block, so that
// adding, finding and taking out one user costs the same however many there are: a user taken out leaves
// an empty slot that iteration steps over, and the slots are closed up once the empty ones outnumber the
// users.
class dmsUserList {
public:
    using value_type = dmsPassport*;

    // Steps over the empty slots that taken-out users leave.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = dmsPassport*;
        using difference_type = std::ptrdiff_t;
        using pointer = dmsPassport* const*;
        using reference = dmsPassport* const&;

        const_iterator() = default;
        const_iterator(dmsPassport* const* at, dmsPassport* const* end) : at_(at), end_(end) {}
        reference operator*() const { return *at_; }
        const_iterator& operator++()
        {
            do
                ++at_;
            while (at_ != end_ && !*at_);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        dmsPassport* const* at_ = nullptr;
        dmsPassport* const* end_ = nullptr;
    };
    using iterator = const_iterator;

    dmsUserList() = default;
    ~dmsUserList() { clear(); }
    dmsUserList(const dmsUserList&) = delete;
    dmsUserList& operator=(const dmsUserList&) = delete;

    std::size_t size() const
    {
        if (!IsBlock())
            return word_ != nullptr;
        return BlockOf()->live;
    }
    bool empty() const { return word_ == nullptr; }
    // The first and the last slot in use always hold a user.
    const_iterator begin() const
    {
        if (!IsBlock())
            return {&word_, &word_ + (word_ != nullptr)};
        const Block* block = BlockOf();
        return {block->Items() + block->head, block->Items() + block->size};
    }
    const_iterator end() const
    {
        if (!IsBlock()) {
            dmsPassport* const* past = &word_ + (word_ != nullptr);
            return {past, past};
        }
        const Block* block = BlockOf();
        return {block->Items() + block->size, block->Items() + block->size};
    }
    dmsPassport* front() const { return *begin(); }
    dmsPassport* back() const { return IsBlock() ? BlockOf()->Items()[BlockOf()->size - 1] : word_; }
    dmsPassport* operator[](std::size_t i) const;
    bool Contains(const dmsPassport* user) const;
    // Appends the user (not null).
    void push_back(dmsPassport* user);
    // Takes every occurrence of the user out; the others keep their order.
    void Remove(const dmsPassport* user);
    void clear();

    friend bool operator==(const dmsUserList& list, const dmsObjectVector& objects)
    {
        return list.size() == objects.size() && std::equal(list.begin(), list.end(), objects.begin());
    }

private:
    struct Block {
        // Slots [head, size) hold the users and the empty slots between them; slots before head are empty.
        std::uint32_t size;
        std::uint32_t capacity;
        std::uint32_t live;
        std::uint32_t head;
        // Open addressing over the slots (slot + 1, 0 for a free place), made once the block is large; null
        // before that. Capacities are powers of two and the index has twice as many places.
        std::uint32_t* index;
        dmsPassport** Items() { return reinterpret_cast<dmsPassport**>(this + 1); }
        dmsPassport* const* Items() const { return reinterpret_cast<dmsPassport* const*>(this + 1); }
    };
    static constexpr std::uintptr_t kBlockTag = 1;
    // Blocks of at least this many slots are indexed; smaller ones are searched slot by slot.
    static constexpr std::uint32_t kIndexedCapacity = 16;

    bool IsBlock() const { return reinterpret_cast<std::uintptr_t>(word_) & kBlockTag; }
    Block* BlockOf() const { return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(word_) & ~kBlockTag); }
    static Block* NewBlock(std::uint32_t capacity);
    static void FreeBlock(Block* block);
    // The slot of the user in the block, or the block's size when it is not there.
    static std::uint32_t Find(const Block* block, const dmsPassport* user);
    static void IndexInsert(Block* block, std::uint32_t slot);
    static void IndexErase(Block* block, std::uint32_t slot);
    // Moves the users into a block of the given capacity (at least the users), in order, with no empty slots.
    void Rebuild(std::uint32_t capacity);

    dmsPassport* word_ = nullptr;
};

class dmsPassport {
public:
    dmsPassport(int typeCode, int methodCode);
    dmsPassport(int typeCode, int methodCode, int count, std::optional<std::string> name, dmsPassport* owner);
    virtual ~dmsPassport();
    dmsPassport(const dmsPassport&) = delete;
    dmsPassport& operator=(const dmsPassport&) = delete;

    // ---- virtual operations (in the order of the model's table) ----
    virtual void DeleteChildren();
    virtual bool IsUnnamed() const { return !hasName_; }
    virtual bool UpdateDependencies();
    virtual bool Update() { return true; }
    virtual bool Verify() { return true; }
    virtual bool Edit();
    virtual bool Fixation() { return true; }
    virtual void ReleaseFixation() {}
    virtual void SetOwner(dmsPassport* owner) { owner_ = owner; }
    virtual dmsPassport* GetTarget() { return RawTarget() ? RawTarget() : this; }
    virtual dmsPassport* GetResolvedTarget() { return RawTarget() ? RawTarget() : this; }
    virtual dmsPassport* FindChild(std::string_view name, dmsObjectVector* collectList = nullptr);
    virtual const dmsObjectVector& GetChildren() const { return children_ ? *children_ : NoChildren(); }
    // Makes the list of children on first need: most objects never have any.
    virtual dmsObjectVector& GetChildrenForEdit();
    virtual void AddChild(dmsPassport* child, bool append, bool takeOver);
    virtual void Detach();
    virtual void SetNameTable(dmsNameTable* /*table*/) {}
    virtual dmsNameTable* GetNameTable() const { return nameTable_.get(); }
    virtual void SetName(std::optional<std::string_view> text);
    virtual std::string GetRefText() const;
    virtual std::string GetValueText() const { return {}; }
    virtual int GetTargetType() const;
    virtual bool IsParameter() const;
    virtual bool BindTo(dmsPassport* partner, bool verify, bool force);
    virtual dmsPassport* CastTo(int typeCode);
    virtual bool IsKindOf(int family) const { return family == 1; }
    virtual bool FlagEquals(int index, int value);
    virtual void GetFileNames(std::vector<std::string>& names) const { names.clear(); }
    virtual dmsPassport* ReservedQuery() { return nullptr; }
    virtual void SaveState(std::vector<std::uint8_t>& /*buffer*/) const {}
    virtual void RestoreState(const std::vector<std::uint8_t>& /*buffer*/, std::size_t& /*offset*/) {}
    virtual void ReservedAction() {}
    virtual IFixable* GetFixable() { return nullptr; }
    virtual IFixable* GetResolvedFixable() { return nullptr; }
    virtual dmsImage* AsImage() { return nullptr; }
    virtual dmsImage* AsResolvedImage() { return nullptr; }
    virtual BaseGeom* AsBaseGeom() { return nullptr; }
    virtual BaseGeom* AsResolvedBaseGeom() { return nullptr; }
    virtual bool IsEditable(int accessKind = 0) const;
    virtual dmsPassport* GetKeyValue(int key, bool force);
    virtual int UpdateLevel() const { return 0; }
    virtual bool ReservedTest() const { return false; }
    // Units carried by value-like objects (values, variables, functions, spectra, references);
    // the base carries none. Used by GetUnit.
    virtual bool CarriedUnit(ModelUnit& /*out*/) const { return false; }

    // ---- codes and parameters ----
    int TypeCode() const { return typeCode_; }
    int MethodCode() const { return methodCode_; }
    int SlotCount() const { return parameters_.count; }
    dmsPassport* GetParamRaw(int i) const;
    dmsPassport* GetParam(int i) const;
    dmsPassport* GetParamAt(int i, bool resolved) const { return resolved ? GetParam(i) : GetParamRaw(i); }
    // Stores an object into slot i; false when the store was refused (an index beyond the count).
    // Slot indices are full ints: lists and operand lists may hold far more than 32,767 entries.
    bool SetParam(int i, dmsPassport* object);
    int GetParamCount() const;
    // Adds n empty slots after the existing ones: n is how many to add, not the new slot count
    // (GrowParameters(k - SlotCount()) makes k slots). n <= 0 does nothing.
    void GrowParameters(int n);

    // ---- owner, children, users ----
    dmsPassport* GetOwner() const { return owner_; }
    const dmsUserList& Users() const { return users_; }
    bool HasUsers() const { return !users_.empty(); }
    // Everything that uses the object, through any number of users and the users of their named children,
    // the object itself left out; `follows` chooses the users taken (and walked on from).
    std::vector<dmsPassport*> TransitiveUsers(const std::function<bool(dmsPassport*)>& follows) const;

    // ---- marks ----
    bool IsInternal() const { return isInternal_; }
    void MarkInternal() { isInternal_ = true; }
    void ClearInternal() { isInternal_ = false; }
    bool IsVerified() const { return isVerified_; }
    void ClearVerified() { isVerified_ = false; }
    bool IsLocked() const { return isLocked_; }
    void SetLocked(bool value);
    bool IsInlineMember() const { return isInlineMember_; }
    void SetInlineMember(bool value) { isInlineMember_ = value; }
    bool IsMarkedForDeletion() const { return isMarkedForDeletion_; }
    static bool AreUsersVerified(dmsPassport* object);

    // ---- queries ----
    assembly* GetAssembly(bool orRoot) const;
    bool IsAncestorOf(const dmsPassport* object) const;
    bool HasOwner(const dmsPassport* ancestor) const;  // ancestor is among the owners (object excluded)
    bool IsModifiable() const;
    static bool CollectUsers(const dmsPassport* object, dmsObjectSet& result, int typeCode, int methodCode,
                             bool skipBound);
    static void CollectByType(const dmsPassport* container, dmsObjectVector& result, int typeCode, bool useDictionary,
                              bool searchStore);

    // ---- names (lookup and renaming) ----
    std::string GetName() const;
    // The object's own name, none for an unnamed object (an empty name is a name).
    std::optional<std::string> RawName() const { return hasName_ ? std::optional<std::string>(name_) : std::nullopt; }
    // The object's own name without a copy (empty for an unnamed object).
    std::string_view OwnName() const { return name_; }
    void GetFullName(std::string& out, char separator, const dmsPassport* ancestor) const;
    std::string GetDottedName(const dmsPassport* ancestor = nullptr) const;
    void ClearName(bool markInternal);
    void AdoptNameTable(std::unique_ptr<dmsNameTable> table);
    // Gives the object its own name table when it has none, so that it can name sub-objects.
    dmsNameTable* EnsureNameTable();
    bool Rename(std::string_view newName);
    dmsPassport* GetAliasShell(dmsPassport* alias);
    std::string ResolvePath(std::string_view text) const;
    const std::string& Caption() const;
    void SetCaption(std::string text);

    // ---- binding ----
    dmsPassport* Partner() const { return links_ ? links_->partner : nullptr; }
    dmsPassport* RawTarget() const { return links_ ? links_->target : nullptr; }
    bool IsAssemblyParameter() const;
    bool DeclareParameter(bool check);
    bool TryBind(dmsPassport* partner, bool verify);
    void SetBinding(dmsPassport* partner);
    void BindDirect(dmsPassport* object);
    void SetTarget(dmsPassport* object);
    void Unbind();
    bool GetUnit(ModelUnit& out) const;
    static bool VerifyDependents(dmsPassport* object);
    static bool VerifyDependentsOfTypes(dmsPassport* object, const std::vector<int>& typeCodes);
    bool DependsOnParameters() const;
    bool HasExternalBinding() const;
    static bool BindAsParameter(dmsPassport* object, dmsPassport* partner, assembly* model, bool check);
    static bool ClearBinding(dmsPassport* object, bool check);

    // ---- creation journal ----
    // While a journal is set, every object constructed is appended to it; the model reader keeps one per
    // statement so that a refused statement can free what it made. Answers the journal set before.
    static dmsObjectVector* SetCreationJournal(dmsObjectVector* journal);
    static dmsObjectVector* CreationJournal();

    // ---- place in the object list ----
    bool IsListed() const { return isListed_; }
    int ListOrdinal() const { return listOrdinal_; }
    void SetListOrdinal(int ordinal) { listOrdinal_ = ordinal; }
    // The object whose place in the ordered list this is.
    static dmsPassport* FromListPlace(const dmsListPlace* place);

protected:
    // The list every childless object answers.
    static const dmsObjectVector& NoChildren();

    dmsParamArray parameters_;
    std::unique_ptr<dmsObjectVector> children_;  // made on the first child
    std::unique_ptr<dmsNameTable> nameTable_;
    dmsUserList users_;

private:
    friend class ModelObjectList;
    friend class ObjectChain;
    friend class dmsObjectStore;
    friend void ClearAssembly(assembly* model, bool wholesale, bool deferParents);
    friend void ObjectRemoved(dmsPassport* object);

    void AddUser(dmsPassport* user);
    void RemoveUser(dmsPassport* user);
    bool RefersTo(const dmsPassport* object) const;  // a slot or the partner holds it
    void DropReferenceTo(dmsPassport* object);       // leave its users unless still referred to
    void RegisterInGraph();
    void ForgetInUsers(const std::function<bool(const dmsPassport*)>& alive);
    // Tells the store that the users and the dependents of this object (going) are to be checked again,
    // and lets the object lists among them drop it.
    void LeaveDependents(dmsObjectStore& store, std::vector<dmsPassport*>& dependents);

    // The target, the partner and the caption, held apart: few objects have any of them.
    struct Links {
        dmsPassport* target = nullptr;
        dmsPassport* partner = nullptr;
        std::string caption;
    };
    // The record, made on first need; given back once it holds nothing.
    Links& EnsureLinks();
    void DropEmptyLinks();
    void SetTargetField(dmsPassport* object);
    void SetPartnerField(dmsPassport* object);

    // The fields are ordered so that the codes, the ordinal and the marks share words: every model
    // object carries them. Whether the object has a name is a mark, so the name itself is a plain
    // string.
    int typeCode_ = 0;
    int methodCode_ = 0;
    int listOrdinal_ = -1;
    bool isInternal_ = false;
    bool isVerified_ = false;
    bool isLocked_ = false;
    bool isInlineMember_ = false;
    bool isMarkedForDeletion_ = false;
    bool removalAnnounced_ = false;  // the manager was told already; the destructor does not repeat it
    bool isListed_ = false;
    bool hasName_ = false;
    dmsPassport* owner_ = nullptr;
    std::unique_ptr<Links> links_;
    std::string name_;        // meaningful only with hasName_
    dmsListPlace listPlace_;  // linked while isListed_
};

inline std::string_view dmsNameTable::Entry::name() const { return object->OwnName(); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline dmsPassport* dmsPassport::FromListPlace(const dmsListPlace* place)
{
    // The place is a member of the passport itself (no virtual base lies between), so its offset is fixed.
    constexpr std::size_t offset = offsetof(dmsPassport, listPlace_);
    return reinterpret_cast<dmsPassport*>(reinterpret_cast<char*>(const_cast<dmsListPlace*>(place)) - offset);
}
#pragma GCC diagnostic pop

// Installs the maker of default key-parameter objects (the construction-geometry layer provides it).
void SetDefaultParameterMaker(dmsPassport* (*maker)(dmsObjectStore*, dmsPassport*, int, bool));

// Flag objects answer their flag value through this interface (FlagEquals reads it).
class dmsFlagHolder {
public:
    virtual ~dmsFlagHolder() = default;
    virtual int FlagValue() const = 0;
};

// A placeholder object that stands for its first parameter when stored into a slot.
class NullPassport : public dmsPassport {
public:
    using dmsPassport::dmsPassport;
    bool IsKindOf(int family) const override { return family == 1 || family == 3; }
};
