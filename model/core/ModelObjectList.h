// The store's ordered list of every model object, in model-text order. Does not own the objects.
#pragma once

#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "model/core/SmallBlockPool.h"
#include "model/core/dmsPassport.h"

class dmsObjectStore;

// Objects in order, linked through the places the objects themselves hold (a model has millions of
// entries, and an entry of its own would cost more than the place). A circular chain around the list's
// own end: an object leaves whichever chain holds it through its own place. Not copyable.
class ObjectChain {
public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = dmsPassport*;
        using difference_type = std::ptrdiff_t;
        using pointer = dmsPassport* const*;
        using reference = dmsPassport*;

        const_iterator() = default;
        dmsPassport* operator*() const { return dmsPassport::FromListPlace(at_); }
        const_iterator& operator++()
        {
            at_ = at_->next;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            at_ = at_->next;
            return was;
        }
        const_iterator& operator--()
        {
            at_ = at_->previous;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            at_ = at_->previous;
            return was;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        friend class ObjectChain;
        explicit const_iterator(const dmsListPlace* at) : at_(at) {}
        const dmsListPlace* at_ = nullptr;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;
    using value_type = dmsPassport*;

    ObjectChain() { end_.previous = end_.next = &end_; }
    ObjectChain(const ObjectChain&) = delete;
    ObjectChain& operator=(const ObjectChain&) = delete;

    const_iterator begin() const { return const_iterator(end_.next); }
    const_iterator end() const { return const_iterator(&end_); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    dmsPassport* front() const { return dmsPassport::FromListPlace(end_.next); }
    dmsPassport* back() const { return dmsPassport::FromListPlace(end_.previous); }

private:
    friend class ModelObjectList;

    // The object's place, linked before the given object (null: at the end).
    void LinkBefore(dmsPassport* before, dmsPassport* object);
    // The object's place, linked after the given listed object.
    void LinkAfter(dmsPassport* after, dmsPassport* object);
    void Unlink(dmsPassport* object);
    // Every object of other moves into this chain, before the first or after the last.
    void TakeAll(ObjectChain& other, bool toFront);
    // Unlinks every object (their places become null).
    void Clear();
    void LinkAt(dmsListPlace* at, dmsPassport* object);

    dmsListPlace end_;
    std::size_t size_ = 0;
};

class ModelObjectList {
public:
    // The objects link themselves: a model has one entry per object.
    using Nodes = ObjectChain;

    explicit ModelObjectList(dmsObjectStore* store = nullptr) : store_(store) {}
    ModelObjectList(const ModelObjectList&) = delete;
    ModelObjectList& operator=(const ModelObjectList&) = delete;
    ~ModelObjectList();

    void Append(dmsPassport* object);
    // Answers whether the object was linked before the anchor (false: appended, diverted or left).
    bool Insert(dmsPassport* object);
    void InsertBefore(dmsPassport* anchor, dmsPassport* object);
    void InsertAfter(dmsPassport* anchor, dmsPassport* object);
    void InsertSeveralBefore(dmsPassport* anchor, const std::vector<dmsPassport*>& objects);
    void Remove(dmsPassport* object);
    void Renumber();
    void SetInsertionAnchor(dmsPassport* anchor) { insertionAnchor_ = anchor; }
    dmsPassport* InsertionAnchor() const { return insertionAnchor_; }
    void SetLoading(bool value) { loading_ = value; }
    bool Loading() const { return loading_; }
    int CollectByType(int typeCode, const dmsPassport* container, bool deep, std::vector<dmsPassport*>& out) const;
    int CountContainingInlineOperators(const dmsPassport* object) const;
    void NumberForAssembly(const dmsPassport* model);
    // (the single GRAVITY object of the root or none, ok); logs (24,1) for a second one.
    std::pair<dmsPassport*, bool> FindRootGravity() const;
    // Moves every object out into a fresh list, leaving this one empty; nodes keep their identity.
    void MoveAllTo(ModelObjectList& other, bool toFront);
    // Unlinks every node (objects lose their place) without touching the objects otherwise.
    void UnlinkAll();

    // The answers that walk or count the list make the children left to their first need first
    // (DeferredChildren); the emptiness, the first object and whether an object is listed do not depend
    // on them.
    bool Empty() const { return nodes_.empty(); }
    std::size_t Size() const
    {
        SettleDeferred();
        return nodes_.size();
    }
    const Nodes& Objects() const
    {
        SettleDeferred();
        return nodes_;
    }
    std::vector<dmsPassport*> ToVector() const
    {
        SettleDeferred();
        return {nodes_.begin(), nodes_.end()};
    }
    // The size the list has once the children left to their need are made, without making them.
    std::size_t SizeWithDeferred() const;
    dmsPassport* Front() const { return nodes_.empty() ? nullptr : nodes_.front(); }
    dmsPassport* Back() const
    {
        SettleDeferred();
        return nodes_.empty() ? nullptr : nodes_.back();
    }
    // Whether the object is the last listed, children left to their need not counted.
    bool IsLast(const dmsPassport* object) const { return object && !nodes_.empty() && nodes_.back() == object; }
    bool Contains(const dmsPassport* object) const;

private:
    // The store's children left to their first need are made (not while the store clears).
    void SettleDeferred() const;
    void InsertBeside(dmsPassport* anchor, dmsPassport* object, bool after);
    // Links the object before the given one (null: at the end).
    void Link(dmsPassport* before, dmsPassport* object);
    void TakeOut(dmsPassport* object);
    void IndexName(dmsPassport* object);
    bool Diverting() const;

    dmsObjectStore* store_ = nullptr;
    Nodes nodes_;
    dmsPassport* insertionAnchor_ = nullptr;
    bool loading_ = false;
};

int RemoveObjectsOfMethods(std::vector<dmsPassport*>& objects, const std::vector<int>& methodCodes);
int KeepObjectsOfMethods(std::vector<dmsPassport*>& objects, const std::vector<int>& methodCodes);
