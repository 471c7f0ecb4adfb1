/*
 * Implements the pair literal: its text form, its check, its drawing and its registration with the
 * dictionary and the object factory. The check records the two members, and the drawing, the
 * aliases and the test of member types all work from that record. It therefore has to run again
 * after a parameter changes, before the members are used.
 */
#include "model/values/dmsPair.h"

#include <memory>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/lists/dmsAlias.h"
#include "model/values/PairDrawObject.h"
#include "model/values/dmsImage.h"
#include "model/vocabulary/dmsDictionary.h"

dmsPair::dmsPair() : dmsPassport(typecode::PAIR, methodcode::DEFINE, 2, std::nullopt, nullptr) {}

std::string dmsPair::GetRefText() const
{
    // Works from the raw slots, so the text does not depend on a check; the numbers 1 and 2 give
    // "( 1 , 2 )", and a missing member leaves its place blank.
    auto text = [](const dmsPassport* p) { return p ? p->GetRefText() : std::string(); };
    return "( " + text(GetParamRaw(0)) + " , " + text(GetParamRaw(1)) + " )";
}

// The alias parameter is a reference to the pair's own field, so the alias made by the first call
// is found again by later ones.
bool dmsPair::MakeAlias(dmsAlias*& alias, dmsPassport* member, const char* name)
{
    // Each check points the one alias of each name at the current member: new aliases at every check
    // would pile up in the model as internal objects nobody names.
    if (!alias) {
        alias = new dmsAlias();
        alias->MarkInternal();
        AddChild(alias, false, true);
        // An entry already holding this name gives way, so that the name leads to the alias.
        dmsNameTable::Remove(EnsureNameTable(), std::string_view(name));
        dmsNameTable::Register(EnsureNameTable(), name, alias, false);
        if (auto* store = dmsObjectStore::Current())
            store->objectList.Append(alias);
    }
    alias->SetParam(0, member);
    return alias->Update();
}

bool dmsPair::Verify()
{
    first_ = GetParam(0);
    second_ = GetParam(1);
    // Comes after both members are recorded, which it reads, and before the aliases, so a failing
    // alias does not keep the drawing from following the members.
    UpdateDrawing();
    return MakeAlias(firstAlias_, first_, "first") && MakeAlias(secondAlias_, second_, "second");
}

void dmsPair::UpdateDrawing()
{
    // The drawing reads the members when it is highlighted, so a kept drawing follows new members; it stays
    // registered (and highlighted) across checks.
    auto drawn = [](dmsPassport* member) {
        dmsImage* image = member ? member->AsImage() : nullptr;
        return image && image->GetDrawObjectCreator();
    };
    // One drawable member is enough: a node paired with a number has a drawing, two numbers have
    // none, and a drawing left from earlier members is dropped.
    if (!drawn(first_) && !drawn(second_)) {
        drawing_.reset();
        return;
    }
    if (drawing_)
        return;
    drawing_.reset(new Mekvora::Graphics::DrawObject<Mekvora::Graphics::Pair_tag>(*this));
    if (auto* workbench = Mekvora::Graphics::CurrentWorkbench())
        workbench->register_draw_object(drawing_.get());
}

bool dmsPair::CheckMemberKinds(int t1, int t2, const dmsPassport* f, bool report) const
{
    dmsDictionary* dictionary = dmsDictionary::Instance();
    // The first member that fails ends the loop, so at most one message is logged. A pair not yet
    // checked has null members and fails as incomplete.
    for (auto [member, type] : {std::pair{first_, t1}, std::pair{second_, t2}}) {
        if (!member) {
            logErrorArg(26, 99, FullDottedName(f));
            return false;
        }
        // Without a dictionary no type can be confirmed, so the member is refused.
        if (!dictionary || !dictionary->IsCompatible(type, member->TypeCode(), member)) {
            if (report)
                logErrorArg(26, 99, FullDottedName(f));
            return false;
        }
    }
    return true;
}

namespace {

void AddPairClass(dmsClassInfoList& list)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->typeCode = typecode::PAIR;
    c->methodCode = methodcode::DEFINE;
    c->declaredParamCount = 2;
    // Either slot accepts any type; a function that needs particular ones asks through
    // CheckMemberKinds.
    c->paramKinds[0] = typecode::ANY;
    c->paramKinds[1] = typecode::ANY;
    c->paramDescriptions[0] = "Первый объект пары";
    c->paramDescriptions[1] = "Второй объект пары";
    c->captionId = 11085;
    c->inClassMenu = true;
    list.push_back(std::move(c));
}

dmsPassport* MakePair(int type, int method)
{
    return type == typecode::PAIR && method == methodcode::DEFINE ? new dmsPair() : nullptr;
}

}  // namespace

void RegisterPairFamily()
{
    RegisterClassFamily(dmsClassFamily::Pair, &AddPairClass);
    RegisterObjectCreator(typecode::PAIR, &MakePair);
}
