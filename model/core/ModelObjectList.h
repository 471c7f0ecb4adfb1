// The store's ordered list of every model object, in model-text order. Does not own the objects.
#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "model/core/SmallBlockPool.h"

class dmsPassport;
class dmsObjectStore;

class ModelObjectList {
public:
    // The entries come from the pool of small blocks: a model has one per object. The list's iterator is
    // the plain list's, which every object keeps as its place.
    using Nodes = std::list<dmsPassport*, SmallBlockPool::Allocator<dmsPassport*>>;
    static_assert(std::is_same_v<Nodes::iterator, std::list<dmsPassport*>::iterator>);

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

    bool Empty() const { return nodes_.empty(); }
    std::size_t Size() const { return nodes_.size(); }
    const Nodes& Objects() const { return nodes_; }
    std::vector<dmsPassport*> ToVector() const { return {nodes_.begin(), nodes_.end()}; }
    dmsPassport* Front() const { return nodes_.empty() ? nullptr : nodes_.front(); }
    dmsPassport* Back() const { return nodes_.empty() ? nullptr : nodes_.back(); }
    bool Contains(const dmsPassport* object) const;

private:
    void InsertBeside(dmsPassport* anchor, dmsPassport* object, bool after);
    void Link(Nodes::iterator before, dmsPassport* object);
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
