// Saves a dialog's picture for review and checks that it fits the screen and that no label or button is
// narrower than its text.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

inline void SaveDialogPicture(QWidget* dialog, const QString& name, const QSize& screen)
{
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    QApplication::processEvents();
    EXPECT_LE(dialog->width(), screen.width());
    EXPECT_LE(dialog->height(), screen.height());
    // Shown labels only (hidden tabs are not laid out); the widest line of the text as shown.
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->wordWrap() || label->text().isEmpty() || !label->isVisible())
            continue;
        QString text = label->text();
        text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        EXPECT_GE(label->width(), widest) << name.toStdString() << " " << label->objectName().toStdString();
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
            << name.toStdString() << " " << button->objectName().toStdString();
    const QImage image = dialog->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QStringLiteral("/%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height())));
}
