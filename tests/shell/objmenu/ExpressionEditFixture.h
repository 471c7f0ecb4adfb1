// The real frame offscreen with a model open, whose objects are edited through their expression dialogs as a user
// works them.
#pragma once

#include <gtest/gtest.h>

#include <QtTest/QtTest>

#include <cmath>
#include <functional>
#include <string>

#include "model/variables/dmsBaseVariable.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ExpressionDialog.h"
#include "tests/shell/tree/TreeFixture.h"

class ExpressionEditFixture : public TreeFixture {
protected:
    // The open model as the writer puts it.
    std::string Dump() const
    {
        std::string text;
        modeltext::WriteModelText(text, *store->Root(), false);
        return text;
    }
    // The named variable's value; NaN, with a failure, where there is no such variable.
    double Value(const char* name) const
    {
        double v = NAN;
        auto* variable = dynamic_cast<dmsBaseVariable*>(Object(name));
        EXPECT_NE(variable, nullptr) << name;
        if (variable) {
            EXPECT_TRUE(variable->Value(v));
        }
        return v;
    }
    // Runs `open`, which shows an object's editor and waits for it; `act` works the dialog meanwhile. What `open`
    // answers; a failure where no dialog came.
    static bool WorkEditor(const std::function<bool()>& open,
                           const std::function<void(objmenu::ExpressionDialog&)>& act)
    {
        bool acted = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<objmenu::ExpressionDialog*>(objmenu::CurrentEditDialog());
            if (!dialog)
                return;
            acted = true;
            act(*dialog);
        });
        const bool result = open();
        EXPECT_TRUE(acted) << "no dialog";
        return result;
    }
    static void Click(objmenu::ExpressionDialog& d, int id)
    {
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("c%1").arg(id)), Qt::LeftButton);
    }
};
