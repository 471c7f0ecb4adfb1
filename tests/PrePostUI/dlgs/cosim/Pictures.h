// Saves a dialog's picture for review and checks that it fits the screen and that no label or button is
// narrower than its text.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

inline void SaveDialogPicture(QWidget* dialog, const QString& name, const QSize& screen)
{
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    QApplication::processEvents();
    EXPECT_LE(dialog->width(), screen.width());
    EXPECT_LE(dialog->height(), screen.height());
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->wordWrap() && !label->text().isEmpty())
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << name.toStdString() << " " << label->objectName().toStdString();
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
            << name.toStdString() << " " << button->objectName().toStdString();
    const QImage image = dialog->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QStringLiteral("/%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height())));
}
