// A user editing value objects through their dialogs in the real frame: a scalar typed in another unit moves
// the point built from it, refused names keep the dialog open, and an object or the whole project that goes
// while its dialog is open leaves nothing behind that the dialog or its runner would still reach.
#include <gtest/gtest.h>

#include <QtTest/QtTest>

#include <QColorDialog>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "analysis/frequency/OmegaSpectrum.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/construction/Point.h"
#include "model/core/EditingServices.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/FrameProjects.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProjectLife.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ReferenceObjects.h"
#include "model/values/dmsColor.h"
#include "shell/objmenu/ValueEditDialogs.h"
#include "shell/platform/QtBridge.h"
#include "shell/objmenu/BoolObjDialog.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ExpressionDialog.h"
#include "shell/objmenu/FunctionDialog.h"
#include "shell/objmenu/ObjectEditorDialog.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ScaleEditDialogs.h"
#include "shell/objmenu/TimeMachine.h"
#include "shell/objmenu/UnitMenu.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/objmenu/ExpressionEditFixture.h"

namespace {

constexpr const char* kModel = R"(set modelName = "edits";
set units = SI;
scalar M = 0.2 [m];
scalar L = 0.75 [m];
scalar n = 3;
scalar k = 2 * n;
point tip = point(L, 0 [m], 0 [m]);
sensor s1 = 10 [N];
sensor e = s1 * 2;
function f(x[m]) = #x * 2;
body arm = body();
)";

int NoUnit(QWidget*, QPoint) { return 0; }

// The dialog shows the expression's source text as the reader kept it, blanks or not.
std::string NoBlanks(QString text) { return text.remove(QLatin1Char(' ')).toStdString(); }

// The object editor or band-scale dialog shown, if one is.
QDialog* ShownEditorDialog()
{
    QDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->isVisible() &&
            (dynamic_cast<objmenu::ObjectEditorDialog*>(d) || dynamic_cast<objmenu::BandScaleDialog*>(d)))
            dialog = d;
    return dialog;
}

// The dialog's Cancel as a user presses it: an object editor's own, which reaches what it edits, else reject.
void Cancel(QDialog& dialog)
{
    if (auto* editor = dynamic_cast<objmenu::ObjectEditorDialog*>(&dialog))
        editor->Cancel();
    else
        dialog.reject();
}

class ValueEdits : public ExpressionEditFixture {
protected:
    void Open(const std::string& model = kModel)
    {
        MakeFrame();
        objmenu::InstallObjectMenuCommands();
        objmenu::SetUnitMenuChooser(&NoUnit);
        const auto path = dir.path() / "edits.mlr";
        std::ofstream(path) << model;
        OpenThroughMenu(fromUtf8(path.string()));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        ASSERT_NE(Object("tip"), nullptr) << OutputText();
        shell->AddBroadcastListener(&listener);
    }
    void TearDown() override
    {
        objmenu::SetUnitMenuChooser(nullptr);
        objmenu::UnitMenuArmed() = true;
        ExpressionEditFixture::TearDown();
    }
    // The object a dialog is opened on: one of the model, or made first: "cond" a logical object made through its
    // own dialog, "bands" a linear band scale of 5 bands over 0..10.
    dmsPassport* EditedObject(const char* name)
    {
        if (std::string(name) == "cond") {
            QTimer::singleShot(0, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = dynamic_cast<objmenu::BoolObjDialog*>(w); d && d->isVisible()) {
                        QTest::keyClicks(d->editor(), QStringLiteral("s1 > e"));
                        QTest::mouseClick(d->findChild<QPushButton*>("c300"), Qt::LeftButton);
                        return;
                    }
            });
            dmsPassport* made = NewObject(*store, 151, 6);
            return made && made->Rename("cond") ? made : nullptr;
        }
        if (std::string(name) == "bands") {
            auto* scale = static_cast<OmegaSpectrumT1*>(CreateFrequencyScale(kLinearScaleMethod));
            store->Root()->AddChild(scale, false, true);
            store->objectList.Insert(scale);
            scale->SetDefaults(0, 10, 5, true);
            return scale->Rename("bands") ? scale : nullptr;
        }
        return Object(name);
    }
    // Opens the object's editor through the "edit" row of its menu and works the dialog.
    bool EditWith(dmsPassport* object, std::function<void(objmenu::ExpressionDialog&)> act)
    {
        return WorkEditor([object] { return objmenu::RunObjectCommandFor(10006, object); }, act);
    }
    static void Type(objmenu::ExpressionDialog& d, const char* text)
    {
        d.editor()->selectAll();
        QTest::keyClick(d.editor(), Qt::Key_Delete);
        QTest::keyClicks(d.editor(), QString::fromUtf8(text));
    }
};

// 500 mm are 0.5 m: the scalar keeps the typed text, its value is in metres and the point built on it moves.
TEST_F(ValueEdits, AScalarTypedInMillimetresMovesThePointBuiltOnIt)
{
    Open();
    dmsPassport* L = Object("L");
    EXPECT_DOUBLE_EQ(Value("L"), 0.75);
    const bool changed = EditWith(L, [&](objmenu::ExpressionDialog& d) {
        EXPECT_EQ(NoBlanks(d.editor()->toPlainText()), "0.75[m]");
        Type(d, "500 [mm]");
        Click(d, 300);
        if (d.isVisible()) {
            ADD_FAILURE() << OutputText();
            Click(d, 301);
        }
    });
    EXPECT_TRUE(changed) << OutputText();
    EXPECT_DOUBLE_EQ(Value("L"), 0.5);
    const std::string text = Dump();
    EXPECT_NE(text.find("scalar L = 500 [mm];"), std::string::npos) << text;
    auto* tip = dynamic_cast<BasePoint*>(Object("tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->PositionRef().x, 0.5, 1e-12);
    // The dialog opened again shows what was saved; Cancel changes nothing.
    EditWith(L, [&](objmenu::ExpressionDialog& d) {
        EXPECT_EQ(NoBlanks(d.editor()->toPlainText()), "500[mm]");
        Type(d, "2 [m]");
        Click(d, 301);
    });
    EXPECT_DOUBLE_EQ(Value("L"), 0.5);
    EXPECT_EQ(Dump(), text);
    EXPECT_NEAR(tip->PositionRef().x, 0.5, 1e-12);
}

// The name of an earlier scalar typed for L makes L a reference to it: the point follows that scalar, and a
// later edit of the scalar moves the point again through the reference.
TEST_F(ValueEdits, ANamedScalarTypedForAScalarIsFollowedByThePointBuiltOnIt)
{
    Open();
    auto* tip = dynamic_cast<BasePoint*>(Object("tip"));
    ASSERT_NE(tip, nullptr);
    auto edit = [&](const char* name, const char* text) {
        const bool changed = EditWith(Object(name), [&](objmenu::ExpressionDialog& d) {
            Type(d, text);
            Click(d, 300);
            if (d.isVisible()) {
                ADD_FAILURE() << OutputText();
                Click(d, 301);
            }
        });
        EXPECT_TRUE(changed) << name << " " << text;
    };
    edit("L", "M");
    EXPECT_NE(dynamic_cast<dmsScalarRef*>(Object("L")->GetParamRaw(0)), nullptr);
    EXPECT_DOUBLE_EQ(Value("L"), 0.2);
    EXPECT_NEAR(tip->PositionRef().x, 0.2, 1e-12);
    EXPECT_NE(Dump().find("scalar L = M;"), std::string::npos) << Dump();
    edit("M", "40 [cm]");
    EXPECT_DOUBLE_EQ(Value("M"), 0.4);
    EXPECT_DOUBLE_EQ(Value("L"), 0.4);
    EXPECT_NEAR(tip->PositionRef().x, 0.4, 1e-12);
    // An expression of both: k = 2 n becomes n + L / M (dimensionless), 3 + 1.
    edit("k", "n + L / M");
    EXPECT_DOUBLE_EQ(Value("k"), 4.0);
}

// In a model kept in centimetres the point's coordinate is still held in metres: 0.3 m typed for the scalar
// are 30 cm in the model's own units and move the point to 0.3 m.
TEST_F(ValueEdits, AScalarTypedInMetresInACentimetreModelMovesThePoint)
{
    std::string model = kModel;
    model.replace(model.find("set units = SI;"), 15, "set units = CGS;");
    model.replace(model.find("scalar L = 0.75 [m];"), 20, "scalar L = 75 [cm];");
    Open(model);
    auto* tip = dynamic_cast<BasePoint*>(Object("tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->PositionRef().x, 0.75, 1e-12);
    const bool changed = EditWith(Object("L"), [&](objmenu::ExpressionDialog& d) {
        EXPECT_EQ(NoBlanks(d.editor()->toPlainText()), "75[cm]");
        // A bare number has no length: the point built on L refuses it, and the dialog stays open.
        Type(d, "30");
        Click(d, 300);
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(OutputText().find("должен иметь размерность"), std::string::npos) << OutputText();
        Type(d, "0.3 [m]");
        Click(d, 300);
        if (d.isVisible()) {
            ADD_FAILURE() << OutputText();
            Click(d, 301);
        }
    });
    EXPECT_TRUE(changed) << OutputText();
    EXPECT_DOUBLE_EQ(Value("L"), 0.3);
    EXPECT_NEAR(tip->PositionRef().x, 0.3, 1e-12);
    const std::string text = Dump();
    EXPECT_NE(text.find("scalar L = 0.3 [m];"), std::string::npos) << text;
}

// A name another object has, or a text that is no name, is refused with the dialog kept open; Cancel puts the
// name back.
TEST_F(ValueEdits, ANameInUseOrNoNameAtAllIsRefusedAndTheDialogStaysOpen)
{
    Open();
    dmsPassport* L = Object("L");
    const std::string before = Dump();
    for (const char* name : {"n", "1x", "a-b"}) {
        SCOPED_TRACE(name);
        const std::size_t shown = OutputText().size();
        const bool changed = EditWith(L, [&](objmenu::ExpressionDialog& d) {
            d.nameField()->setText(QString::fromUtf8(name));
            Click(d, 300);
            EXPECT_TRUE(d.isVisible());
            EXPECT_GT(OutputText().size(), shown);
            Click(d, 301);
        });
        EXPECT_FALSE(changed);
        EXPECT_EQ(L->GetName(), "L");
        EXPECT_EQ(Object("n") != nullptr && Object("n") != L, true);
        EXPECT_EQ(Dump(), before);
    }
}

// The function dialog refuses a name in use or no name and stays open; a free name is taken with OK and the
// model text calls the function by it.
TEST_F(ValueEdits, TheFunctionDialogRefusesANameInUseAndTakesAFreeOne)
{
    Open();
    dmsPassport* f = Object("f");
    const std::string before = Dump();
    auto work = [&](std::function<void(objmenu::FunctionDialog&)> act) {
        bool acted = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<objmenu::FunctionDialog*>(w); d && d->isVisible()) {
                    acted = true;
                    act(*d);
                    return;
                }
        });
        const bool changed = objmenu::RunObjectCommandFor(10006, f);
        EXPECT_TRUE(acted);
        return changed;
    };
    for (const char* name : {"L", "1x", "a-b"}) {
        SCOPED_TRACE(name);
        const bool changed = work([&](objmenu::FunctionDialog& d) {
            d.nameField()->setText(QString::fromUtf8(name));
            QTest::mouseClick(d.findChild<QPushButton*>("c300"), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            QTest::mouseClick(d.findChild<QPushButton*>("c301"), Qt::LeftButton);
        });
        EXPECT_FALSE(changed);
        EXPECT_EQ(f->GetName(), "f");
        EXPECT_EQ(Dump(), before);
    }
    const bool changed = work([&](objmenu::FunctionDialog& d) {
        d.nameField()->setText(QStringLiteral("twice"));
        QTest::mouseClick(d.findChild<QPushButton*>("c300"), Qt::LeftButton);
        if (d.isVisible()) {
            ADD_FAILURE() << OutputText();
            QTest::mouseClick(d.findChild<QPushButton*>("c301"), Qt::LeftButton);
        }
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(f->GetName(), "twice");
    EXPECT_NE(Dump().find("function twice("), std::string::npos) << Dump();
    EXPECT_EQ(Object("f"), nullptr);
}

// Bodies the reader refuses keep the function dialog open with a message; Cancel then leaves the function and
// the model text as they were.
TEST_F(ValueEdits, RefusedFunctionBodiesKeepTheDialogAndCancelRestoresTheFunction)
{
    Open();
    dmsPassport* f = Object("f");
    const std::string before = Dump();
    for (const char* body : {"#x +", "#x * (2", "#y * 2", ""}) {
        SCOPED_TRACE(body);
        bool acted = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<objmenu::FunctionDialog*>(w); d && d->isVisible()) {
                    acted = true;
                    d->body()->selectAll();
                    QTest::keyClick(d->body(), Qt::Key_Delete);
                    QTest::keyClicks(d->body(), QString::fromUtf8(body));
                    const std::size_t shown = OutputText().size();
                    QTest::mouseClick(d->findChild<QPushButton*>("c300"), Qt::LeftButton);
                    EXPECT_TRUE(d->isVisible());
                    EXPECT_GT(OutputText().size(), shown);
                    if (d->isVisible())
                        QTest::mouseClick(d->findChild<QPushButton*>("c301"), Qt::LeftButton);
                    return;
                }
        });
        EXPECT_FALSE(objmenu::RunObjectCommandFor(10006, f));
        EXPECT_TRUE(acted);
        EXPECT_EQ(Object("f"), f);
        EXPECT_EQ(Dump(), before);
    }
}

// Pictures of the function dialog, the logical object's dialog, the colour chooser with its name panel and the
// band-scale dialog on a 1366x768 screen: each dialog fits the screen and shows every one of its parts whole.
TEST_F(ValueEdits, PicturesOfTheValueDialogsOnASmallScreen)
{
    Open();
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const std::filesystem::path folder = review && *review ? review : MEKVORA_SCREENS_DIR;
    std::filesystem::create_directories(folder);
    const QRect screen(0, 0, 1366, 768);
    frame->showNormal();
    frame->resize(screen.size());
    auto check = [&](QDialog& d, const char* name) {
        d.show();
        QApplication::processEvents();
        EXPECT_LE(d.frameGeometry().width(), screen.width()) << name;
        EXPECT_LE(d.frameGeometry().height(), screen.height()) << name;
        for (QWidget* w : d.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&d) || w->isWindow() || w->parentWidget() != &d)
                continue;
            EXPECT_TRUE(d.rect().contains(w->geometry())) << name << " " << w->objectName().toStdString();
        }
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->isVisibleTo(&d)) {
                EXPECT_GE(b->width(), b->minimumSizeHint().width()) << name << " " << b->objectName().toStdString();
            }
        QImage picture = frame->grab().toImage();
        {
            QPainter painter(&picture);
            painter.drawImage(QPoint(40, 40), d.grab().toImage());
        }
        EXPECT_TRUE(picture.save(QString::fromStdString((folder / (std::string(name) + "-1366x768.png")).string())));
    };
    bool seen = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<objmenu::ObjectEditorDialog*>(w); d && d->isVisible()) {
                seen = true;
                check(*d, "function-dialog");
                d->Cancel();
                return;
            }
    });
    objmenu::RunObjectCommandFor(10006, Object("f"));
    EXPECT_TRUE(seen);
    seen = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<objmenu::BoolObjDialog*>(w); d && d->isVisible()) {
                seen = true;
                QTest::keyClicks(d->editor(), QStringLiteral("s1 > e"));
                check(*d, "logical-dialog");
                d->Cancel();
                return;
            }
    });
    NewObject(*store, 151, 6);
    EXPECT_TRUE(seen);
    seen = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        seen = qobject_cast<QColorDialog*>(&dialog) != nullptr;
        check(dialog, "colour-chooser");
        return int(QDialog::Rejected);
    });
    auto* colour = new dmsColorRGB();
    objmenu::EditRgbColour(colour);
    EXPECT_TRUE(seen);
    vdwin::setModalHook(nullptr);
    auto* scale = static_cast<OmegaSpectrumT1*>(CreateFrequencyScale(kLinearScaleMethod));
    store->Root()->AddChild(scale, false, true);
    store->objectList.Insert(scale);
    scale->SetDefaults(0, 10, 5, true);
    seen = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<objmenu::BandScaleDialog*>(w); d && d->isVisible()) {
                seen = true;
                check(*d, "band-scale-dialog");
                static_cast<QDialog*>(d)->reject();
                return;
            }
    });
    objmenu::RunObjectCommandFor(10006, scale);
    EXPECT_TRUE(seen);
}

// The sensor that e is built on deleted while e's dialog is open: e goes with it, and so does its dialog.
TEST_F(ValueEdits, ADialogClosesWhenItsObjectGoesWithWhatItIsBuiltOn)
{
    Open();
    Answer(QMessageBox::Yes, true);
    bool stillOpen = true;
    const bool changed = EditWith(Object("e"), [&](objmenu::ExpressionDialog& d) {
        QPointer<QDialog> watched = &d;
        EXPECT_TRUE(vdtree::DeleteObjectByUser(Object("s1"), nullptr));
        stillOpen = watched && watched->isVisible();
        if (stillOpen)
            Click(d, 301);
    });
    EXPECT_FALSE(changed);
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(Object("e"), nullptr);
    EXPECT_EQ(Object("s1"), nullptr);
    EXPECT_FALSE(IsModalActive());
}

// A new colour cancelled in its chooser leaves the model as it was: no colour and none of its values stay.
TEST_F(ValueEdits, ANewColourCancelledLeavesNothingInTheModel)
{
    Open();
    dmsPassport* arm = Object("arm");
    ASSERT_NE(arm, nullptr);
    const std::string before = Dump();
    const std::size_t objects = store->objectList.Size();
    for (const int command : {10037, 10036}) {
        SCOPED_TRACE(command);
        int asked = 0;
        vdwin::setModalHook([&](QDialog&) {
            ++asked;
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(objmenu::RunObjectCommandFor(command, arm));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(store->objectList.Size(), objects);
        EXPECT_EQ(Dump(), before);
    }
}

// A new logical object whose dialog is cancelled is no object: the command answers false and the model's list
// is as it was; one given a condition is listed once.
TEST_F(ValueEdits, ANewLogicalObjectCancelledInItsDialogIsNotMade)
{
    Open();
    const std::size_t objects = store->objectList.Size();
    const std::string before = Dump();
    auto work = [&](bool give) {
        bool seen = false;
        QTimer::singleShot(0, [&, give] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<objmenu::BoolObjDialog*>(w); d && d->isVisible()) {
                    seen = true;
                    if (give) {
                        QTest::keyClicks(d->editor(), QStringLiteral("s1 > e"));
                        QTest::mouseClick(d->findChild<QPushButton*>("c300"), Qt::LeftButton);
                    }
                    if (d->isVisible())
                        d->Cancel();
                    return;
                }
        });
        dmsPassport* made = NewObject(*store, 151, 6);
        EXPECT_TRUE(seen);
        return made;
    };
    EXPECT_EQ(work(false), nullptr);
    EXPECT_EQ(store->objectList.Size(), objects);
    EXPECT_EQ(Dump(), before);
    dmsPassport* made = work(true);
    ASSERT_NE(made, nullptr);
    const auto listed = store->objectList.ToVector();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), made), 1);
    auto* condition = dynamic_cast<dmsString*>(made->GetParamRaw(0));
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->Text(), "s1 > e");
}

// A reference read from "scalar R = M;" or "sensor S = s1;": OK on the unchanged name changes nothing and makes
// nothing, and the reopened dialog still shows the name; another earlier name makes the reference refer to that
// object itself, shown by its name when the dialog opens again.
TEST_F(ValueEdits, AReferenceKeepsReferringToTheNamedObjectItself)
{
    std::string model = kModel;
    model += "scalar R = M;\nsensor S = s1;\n";
    Open(model);
    struct Case {
        const char* object;
        const char* named;
        const char* other;
        const char* written;
    };
    for (const Case& c : {Case{"R", "M", "L", "scalar R = L;"}, Case{"S", "s1", "e", "sensor S = e;"}}) {
        SCOPED_TRACE(c.object);
        dmsPassport* reference = Object(c.object);
        ASSERT_NE(reference, nullptr);
        ASSERT_EQ(reference->MethodCode(), methodcode::REFERENCE);
        const std::size_t objects = store->objectList.Size();
        const std::string before = Dump();
        auto ok = [&](const char* text) {
            std::string shown;
            const bool changed = EditWith(reference, [&](objmenu::ExpressionDialog& d) {
                shown = d.editor()->toPlainText().toStdString();
                if (text)
                    Type(d, text);
                Click(d, 300);
                if (d.isVisible()) {
                    ADD_FAILURE() << OutputText();
                    Click(d, 301);
                }
            });
            return std::make_pair(changed, shown);
        };
        for (int round = 0; round < 2; ++round) {
            const auto [changed, shown] = ok(nullptr);
            EXPECT_FALSE(changed) << round;
            EXPECT_EQ(shown, c.named) << round;
            EXPECT_EQ(reference->GetParamRaw(0), Object(c.named));
            EXPECT_EQ(store->objectList.Size(), objects);
            EXPECT_EQ(Dump(), before);
        }
        EXPECT_TRUE(ok(c.other).first);
        EXPECT_EQ(reference->GetParamRaw(0), Object(c.other));
        EXPECT_EQ(store->objectList.Size(), objects);
        EXPECT_NE(Dump().find(c.written), std::string::npos) << Dump();
        EXPECT_EQ(ok(nullptr).second, c.other);
    }
    EXPECT_DOUBLE_EQ(Value("R"), 0.75);
    // Given an expression, the reference opens on its text, and OK on that text adds nothing.
    dmsPassport* reference = Object("R");
    const bool changed = EditWith(reference, [&](objmenu::ExpressionDialog& d) {
        Type(d, "M * 2");
        Click(d, 300);
    });
    EXPECT_TRUE(changed) << OutputText();
    EXPECT_DOUBLE_EQ(Value("R"), 0.4);
    const std::size_t objects = store->objectList.Size();
    const std::string text = Dump();
    EXPECT_NE(text.find("scalar R = M * 2;"), std::string::npos) << text;
    for (int round = 0; round < 2; ++round) {
        std::string shown;
        EXPECT_FALSE(EditWith(reference, [&](objmenu::ExpressionDialog& d) {
            shown = d.editor()->toPlainText().toStdString();
            Click(d, 300);
        }));
        EXPECT_EQ(shown, "M * 2");
        EXPECT_EQ(store->objectList.Size(), objects);
        EXPECT_EQ(Dump(), text);
    }
    // Another expression replaces the former one, which goes with its parts: the model holds as many objects.
    EXPECT_TRUE(EditWith(reference, [&](objmenu::ExpressionDialog& d) {
        Type(d, "M * 3");
        Click(d, 300);
    }));
    EXPECT_DOUBLE_EQ(Value("R"), 0.6);
    EXPECT_EQ(store->objectList.Size(), objects);
    EXPECT_NE(Dump().find("scalar R = M * 3;"), std::string::npos) << Dump();
    // Back to a name: the reference holds the named object, and the expression goes.
    EXPECT_TRUE(EditWith(reference, [&](objmenu::ExpressionDialog& d) {
        Type(d, "L");
        Click(d, 300);
    }));
    EXPECT_EQ(reference->GetParamRaw(0), Object("L"));
    EXPECT_EQ(store->objectList.Size(), objects - 3);
}

// The scale field of the time machine takes a number of the model language: what the C library would read as
// a number but the model's reader refuses (no NaN, no infinity, no hexadecimal, no overflow) is no scale, so
// that no replay waits for an infinite or undefined time.
TEST_F(ValueEdits, TheTimeScaleTakesOnlyFiniteNumbersOfTheModelLanguage)
{
    Open();
    double scale = -7;
    EXPECT_EQ(vdtime::ReadScaleText("2.5", scale), vdtime::ScaleReading::Taken);
    EXPECT_EQ(scale, 2.5);
    EXPECT_EQ(vdtime::ReadScaleText(" 4e-1 ", scale), vdtime::ScaleReading::Taken);
    EXPECT_EQ(scale, 0.4);
    for (const char* text : {"nan", "NAN", "inf", "-inf", "infinity", "1e999", "0x10", "0x1p3"}) {
        SCOPED_TRACE(text);
        scale = -7;
        EXPECT_NE(vdtime::ReadScaleText(text, scale), vdtime::ScaleReading::Taken);
        EXPECT_EQ(scale, -7);
    }
}

// What takes the edited object away while its dialog is open, and the dialogs that must then close without
// touching it again: the expression dialog of a scalar, the function dialog, the logical object's dialog and
// the dialog of a band scale.
enum class Goes { Deleted, ProjectClosed };

struct GoneCase {
    const char* object;
    Goes goes;
};

void PrintTo(const GoneCase& c, std::ostream* os)
{
    *os << c.object << (c.goes == Goes::Deleted ? " deleted" : " with its project closed");
}

class ValueEditsGone : public ValueEdits, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(ValueEditsGone, TheDialogClosesAndNothingFreedIsReached)
{
    const GoneCase c = GetParam();
    Open();
    dmsPassport* object = EditedObject(c.object);
    ASSERT_NE(object, nullptr) << OutputText();
    Answer(c.goes == Goes::Deleted ? QMessageBox::Yes : QMessageBox::No, true);
    bool acted = false;
    bool stillOpen = true;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = ShownEditorDialog();
        if (!dialog)
            return;
        acted = true;
        QPointer<QDialog> watched = dialog;
        if (c.goes == Goes::Deleted)
            EXPECT_TRUE(vdtree::DeleteObjectByUser(object, nullptr)) << OutputText();
        else
            EXPECT_TRUE(CloseCurrentProjectAsking()) << OutputText();
        stillOpen = watched && watched->isVisible();
        // A dialog left open is worked as a user would: Cancel reaches what it edits.
        if (stillOpen)
            Cancel(*watched);
    });
    const bool changed = objmenu::RunObjectCommandFor(10006, object);
    ASSERT_TRUE(acted) << "no dialog";
    EXPECT_FALSE(changed);
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(objmenu::CurrentEditDialog(), nullptr);
    EXPECT_FALSE(IsModalActive());
    if (c.goes == Goes::Deleted) {
        EXPECT_EQ(Object(c.object), nullptr);
        EXPECT_EQ(dmsObjectStore::Current(), store);
        EXPECT_EQ(Dump().find(std::string(" ") + c.object + " ="), std::string::npos) << Dump();
    } else {
        EXPECT_EQ(dmsObjectStore::Current(), nullptr);
        store = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ValueEditsGone,
                         ::testing::Values(GoneCase{"L", Goes::Deleted}, GoneCase{"L", Goes::ProjectClosed},
                                           GoneCase{"f", Goes::Deleted}, GoneCase{"f", Goes::ProjectClosed},
                                           GoneCase{"cond", Goes::Deleted}, GoneCase{"cond", Goes::ProjectClosed},
                                           GoneCase{"bands", Goes::Deleted}, GoneCase{"bands", Goes::ProjectClosed}));

// Another project closing while an edit dialog is open over an object of the first one: the dialog does not end
// with it (the frame shows it again with its project), and its Cancel still reaches the object it edits.
class ValueEditsOtherProject : public ValueEdits, public ::testing::WithParamInterface<const char*> {};

TEST_P(ValueEditsOtherProject, TheDialogStaysOpenWhenAnotherProjectCloses)
{
    const std::string name = GetParam();
    Open();
    vdManager_5s* first = vdManager_5s::Current();
    dmsPassport* object = EditedObject(name.c_str());
    ASSERT_NE(object, nullptr) << OutputText();
    const auto other = dir.path() / "other.mlr";
    std::ofstream(other) << kModel;
    ASSERT_TRUE(OpenProjectFile(other.string())) << OutputText();
    vdManager_5s* second = vdManager_5s::Current();
    ASSERT_NE(second, first);
    ASSERT_TRUE(ActivateProject(shell->FindDocument(first)->Number()));
    ASSERT_EQ(dmsObjectStore::Current(), store);
    Answer(QMessageBox::No, true);
    bool acted = false;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = ShownEditorDialog();
        if (!dialog)
            return;
        acted = true;
        QPointer<QDialog> watched = dialog;
        EXPECT_TRUE(ActivateProject(shell->FindDocument(second)->Number()));
        EXPECT_TRUE(CloseCurrentProjectAsking()) << OutputText();
        EXPECT_EQ(dmsObjectStore::Current(), store);
        // A dialog that ended has asked to be deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stillOpen = watched && watched->isVisible();
        if (watched)
            Cancel(*watched);
    });
    objmenu::RunObjectCommandFor(10006, object);
    ASSERT_TRUE(acted) << "no dialog";
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(objmenu::CurrentEditDialog(), nullptr);
    EXPECT_FALSE(IsModalActive());
    EXPECT_EQ(dmsObjectStore::Current(), store);
    EXPECT_EQ(Object(name.c_str()), object);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ValueEditsOtherProject, ::testing::Values("L", "f", "cond", "bands"));

}  // namespace
