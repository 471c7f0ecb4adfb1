// Qt Designer forms that an assembly brings beside its model file ("edit" and "calc"), found by the model
// file's name and loaded with a loader that makes only Qt's standard widgets and the file-name field.
#pragma once

#include <QFileInfo>
#include <QString>
#include <QUiLoader>

class QWidget;

namespace vd::window {

// Loads forms of a library: plugin paths are cleared, so a form file never brings code into the program.
class FormWidgetLoader : public QUiLoader {
    Q_OBJECT
public:
    FormWidgetLoader();
    // "vdFileSelect" becomes a QLineEdit with the property "select_mode" = 1; other classes go to QUiLoader.
    QWidget* createWidget(const QString& className, QWidget* parent = nullptr,
                          const QString& name = QString()) override;
};

// The parent of loaded forms: the frame's widget once the frame sets it; null until then.
void setFormParentWidget(QWidget* parent);

QFileInfo findFormFile(const QFileInfo& modelFile, const QString& mode);
bool hasCalcForm(const QString& modelFile);
bool hasEditForm(const QString& modelFile);
QWidget* loadForm(const QFileInfo& modelFile, const QString& mode);
QWidget* loadCalcForm(const QString& modelFile);
QWidget* loadEditForm(const QString& modelFile);

}  // namespace vd::window
