// IFixable: the part of a model object that can be fixed rigidly on a body: construction objects,
// object lists and composite CAD file objects. A body keeps the fixables fixed on it directly; members
// of a composite are fixed through their parent, which hands its body down to them.
#pragma once

#include <functional>
#include <string>
#include <vector>

class dmsPassport;
class dmsImage;
class BaseGeom;

class IFixable {
public:
    virtual ~IFixable() = default;
    virtual dmsPassport* Owner() = 0;
    virtual const dmsPassport* Owner() const = 0;
    virtual dmsImage* Image() = 0;
    virtual const dmsImage* Image() const = 0;
    // The owning object as a construction object; null for lists and composites.
    virtual BaseGeom* Geom() { return nullptr; }
    virtual const BaseGeom* Geom() const { return nullptr; }
    virtual bool CanBeFixed() const = 0;
    virtual void ForEachFixable(const std::function<void(IFixable*)>& function) = 0;
    virtual dmsPassport* CollectByType(int typeCode, std::vector<dmsPassport*>& out) = 0;
    // Called by the body (or the parent fixable) right after body and parent were set or cleared.
    virtual void OnFixationChanged() = 0;
    // Detaching a member of a composite ends at the root of its chain. An object list attached for
    // the time of a run drops that attachment here and answers true: it is then not unfixed.
    virtual bool DropRunAttachment() { return false; }

    // Takes the object off its body: directly fixed objects leave their body's list (forced); a
    // member of a composite unfixes the whole composite. Does nothing while the whole model is
    // being deleted, so that destructors never touch bodies that are going too.
    void DetachFromBody();

    dmsPassport* body = nullptr;  // the body (or node) the object is fixed to; null when free
    IFixable* parent = nullptr;   // the fixable through which it is fixed; null at the top of a chain
    // The model whose text fixed the object while it was read ('body B < (p);'); null when the fixing was
    // made otherwise. A sub-model's own fixings come back when its file is read again.
    const dmsPassport* fixedIn = nullptr;
    // The included file whose text held that statement, as its inline statement names it; empty for the
    // model's own text. Read only together with fixedIn: the statement is written back where it was read.
    std::string fixedInFile;
    // The body that statement named: the sub-model's own body, which may stand for another by its binding.
    // Read only together with fixedIn, and null when the fixing was read before this was kept.
    const dmsPassport* fixedThrough = nullptr;
};

// The objects that a sub-model's text fixed on `from` through the sub-model's body `standIn` (the body its
// statement named: `from` itself, or the body `from` that it stood for by its binding) go onto `to`, where
// the same statement fixes them when the text is read now; they stay marked as read there. Objects fixed by
// hand, by another text or through another of the model's bodies stay; so do those of a model with another
// body standing for `from` too whose statement is not known.
void MoveFixingsMadeThrough(const dmsPassport* standIn, dmsPassport* from, dmsPassport* to);
