// What an object carries decides whether the body worker may fix it on another body.
#include <gtest/gtest.h>

#include "mechanics/bodies/dmsBody.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/desktop/BodyWorker.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

class BodyWorkerPick : public DesktopFixture {
protected:
    // An object of the type put under anchor (named when a name is given).
    dmsPassport* Carry(int type, int method, const char* name)
    {
        dmsPassport* anchor = Object("anchor");
        dmsPassport* x = CreateModelObject(type, method);
        if (!x)
            return nullptr;
        anchor->AddChild(x, false, true);
        if (name)
            EXPECT_EQ(dmsNameTable::Register(anchor->EnsureNameTable(), name, x, false), 0);
        else
            x->ClearName(false);
        return x;
    }
    void PickAnchorOnCrank()
    {
        auto* worker = vddesk::BodyWorkerDialog::Instance();
        worker->SelectBody(dynamic_cast<dmsBodyClassic*>(Object("crank")));
        shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("anchor")));
    }
};

TEST_F(BodyWorkerPick, ANamedObjectThatCannotBeFixedKeepsItsCarrierWhereItIs)
{
    Open();
    const dmsDictionary* d = dmsDictionary::Instance();
    ASSERT_FALSE(d->IsParameterType(typecode::FORCE));
    dmsPassport* force = Carry(typecode::FORCE, Object("holder")->MethodCode(), "hinge");
    ASSERT_NE(force, nullptr);
    ASSERT_EQ(force->GetFixable(), nullptr);
    vddesk::OpenBodyWorkerDialog(nullptr);
    ASSERT_NE(vddesk::BodyWorkerDialog::Instance(), nullptr);
    auto* base = dynamic_cast<dmsBodyClassic*>(Object("base"));
    boxes.clear();
    PickAnchorOnCrank();
    EXPECT_NE(
        OutputText().find("В объекте < crank > встречен прикрепленный объект < anchor.hinge > недопустимого типа"),
        std::string::npos)
        << OutputText();
    EXPECT_TRUE(boxes.empty()) << boxes.front();  // refused before anything is asked
    EXPECT_TRUE(base->HoldsFixable(Object("anchor")->GetFixable()));

    // Unnamed, it does not count: the pick goes on to the question of moving the point (answered No).
    force->ClearName(false);
    Answer(QMessageBox::No, true);
    PickAnchorOnCrank();
    Answer(QMessageBox::Ok, true);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.front().find("Вы хотите его перезакрепить?"), std::string::npos) << boxes.front();
    EXPECT_TRUE(base->HoldsFixable(Object("anchor")->GetFixable()));
    vddesk::BodyWorkerDialog::Instance()->close();
    QApplication::processEvents();
}

TEST_F(BodyWorkerPick, AnAliasUnderAFixedObjectKeepsItOnItsBody)
{
    Open();
    dmsPassport* alias = Carry(typecode::DMS_ALIAS, methodcode::VOIDdms, "viaB");
    ASSERT_NE(alias, nullptr);
    alias->SetParam(0, Object("B"));
    vddesk::OpenBodyWorkerDialog(nullptr);
    ASSERT_NE(vddesk::BodyWorkerDialog::Instance(), nullptr);
    auto* base = dynamic_cast<dmsBodyClassic*>(Object("base"));
    auto* crank = dynamic_cast<dmsBodyClassic*>(Object("crank"));
    boxes.clear();
    Answer(QMessageBox::Yes, true);
    PickAnchorOnCrank();
    Answer(QMessageBox::Ok, true);
    ASSERT_EQ(boxes.size(), 1u);
    // The box shows the logged entry with its prefix; the names in brackets do not break across lines.
    EXPECT_EQ(boxes[0], "E: Объект <\u00A0anchor\u00A0> прикреплен к другому звену через какой-то из этих объектов: "
                        "<\u00A0anchor.viaB\u00A0>")
        << boxes[0];
    EXPECT_TRUE(base->HoldsFixable(Object("anchor")->GetFixable()));
    EXPECT_FALSE(crank->HoldsFixable(Object("anchor")->GetFixable()));
    vddesk::BodyWorkerDialog::Instance()->close();
    QApplication::processEvents();
}

}  // namespace
