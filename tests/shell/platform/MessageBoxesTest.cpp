// The boxes of logged messages on the real frame, offscreen: the prefix stays and chooses the icon, a name in
// angle brackets is shown as written and kept on one line, the buttons answer as the callers compare them; and
// Qt's own texts speak the program's language.
#include "FrameFixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPushButton>

#include "base/MessageLog.h"

namespace {

struct ShownBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
};

class MessageBoxes : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdwin::setModalHook([this](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box)
                return int(QDialog::Rejected);
            shown.push_back(
                {box->text(), box->windowTitle(), box->icon(), box->textFormat(), int(box->standardButtons())});
            return int(answer);
        });
    }
    std::vector<ShownBox> shown;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

TEST_F(MessageBoxes, ALoggedMessageKeepsItsPrefixWhichChoosesTheIcon)
{
    const QChar noBreak(0x00A0);
    const struct {
        const char* logged;
        QMessageBox::Icon icon;
        QString text;
    } cases[] = {
        {"E: Объект <кривошип 2> нельзя удалить", QMessageBox::Warning,
         QStringLiteral("E: Объект <кривошип") + noBreak + QStringLiteral("2> нельзя удалить")},
        {"I: Готово", QMessageBox::Information, QStringLiteral("I: Готово")},
        {"W: Шаг <a b", QMessageBox::NoIcon, QStringLiteral("W: Шаг <a") + noBreak + QStringLiteral("b")},
        {"E", QMessageBox::NoIcon, QStringLiteral("E")},
    };
    for (const auto& c : cases) {
        shown.clear();
        logUtf8Message(c.logged);
        EXPECT_EQ(showMessageBox(0, nullptr), kAnswerOk) << c.logged;
        flushMessages();
        ASSERT_EQ(shown.size(), 1u) << c.logged;
        EXPECT_EQ(shown[0].text, c.text) << c.logged;
        EXPECT_EQ(shown[0].icon, c.icon) << c.logged;
        EXPECT_EQ(shown[0].title, QStringLiteral("Mekvora")) << c.logged;
        // "<" and ">" are characters of the text, never markup that would swallow the name.
        EXPECT_EQ(shown[0].format, Qt::PlainText) << c.logged;
    }
}

TEST_F(MessageBoxes, YesNoBoxesAnswerAsTheCallersCompare)
{
    logUtf8Message("I: Выполнение команды приведет к удалению результатов расчета. Вы согласны?");
    answer = QMessageBox::Yes;
    EXPECT_EQ(showMessageBox(kBoxYesNo | kBoxIconQuestion, nullptr), kAnswerYes);
    answer = QMessageBox::No;
    EXPECT_EQ(showMessageBox(kBoxYesNo | kBoxIconQuestion, nullptr), kAnswerNo);
    flushMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].buttons, int(QMessageBox::Yes | QMessageBox::No));
    EXPECT_EQ(shown[0].icon, QMessageBox::Information);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("I: ")));
}

// The questions the program asks in its own words also show "<name>" as it is.
TEST_F(MessageBoxes, QuestionsShowBracketedNamesAsWritten)
{
    answer = QMessageBox::Yes;
    EXPECT_TRUE(vdShell_0E::AskYesNo(fromUtf8("Удалить объект <holder>?")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].format, Qt::PlainText);
    EXPECT_EQ(shown[0].text, QStringLiteral("Удалить объект <holder>?"));
}

TEST_F(MessageBoxes, QtsOwnTextsAreRussian)
{
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
}

}  // namespace
