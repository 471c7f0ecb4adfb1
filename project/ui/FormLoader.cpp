#include "project/ui/FormLoader.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace vd::window {

namespace {

QPointer<QWidget>& formParent()
{
    static QPointer<QWidget> parent;
    return parent;
}

}  // namespace

FormWidgetLoader::FormWidgetLoader() { clearPluginPaths(); }

QWidget* FormWidgetLoader::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    if (className == QLatin1String("vdFileSelect")) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(name);
        edit->setProperty("select_mode", 1);
        return edit;
    }
    return QUiLoader::createWidget(className, parent, name);
}

void setFormParentWidget(QWidget* parent) { formParent() = parent; }

QFileInfo findFormFile(const QFileInfo& modelFile, const QString& mode)
{
    const QString base = modelFile.completeBaseName();
    const QString folder = modelFile.absolutePath();
    const qsizetype at = base.indexOf(QLatin1Char('@'));
    const QString first = folder + QStringLiteral("/_forms/%1@_%2.frm").arg(at < 0 ? base : base.left(at), mode);
    const QFileInfo firstInfo(first);
    const bool firstIsFile = firstInfo.isFile();
    if (at >= 0) {
        const QFileInfo secondInfo(folder + QStringLiteral("/_forms@/%1@_%2.frm").arg(base.mid(at + 1), mode));
        if (secondInfo.isFile())
            return firstIsFile ? QFileInfo() : secondInfo;
    }
    return firstIsFile ? firstInfo : QFileInfo();
}

bool hasCalcForm(const QString& modelFile) { return findFormFile(QFileInfo(modelFile), "calc").isFile(); }
bool hasEditForm(const QString& modelFile) { return findFormFile(QFileInfo(modelFile), "edit").isFile(); }

QWidget* loadForm(const QFileInfo& modelFile, const QString& mode)
{
    const QFileInfo form = findFormFile(modelFile, mode);
    FormWidgetLoader loader;
    if (form.filePath().isEmpty())
        return nullptr;
    QFile file(form.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    loader.setWorkingDirectory(QDir(form.absolutePath()));
    QWidget* widget = loader.load(&file, formParent());
    file.close();
    if (widget) {
        widget->setWindowTitle(QStringLiteral("Параметры агрегата < %1 >").arg(modelFile.completeBaseName()));
        widget->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    }
    return widget;
}

QWidget* loadCalcForm(const QString& modelFile) { return loadForm(QFileInfo(modelFile), "calc"); }
QWidget* loadEditForm(const QString& modelFile) { return loadForm(QFileInfo(modelFile), "edit"); }

}  // namespace vd::window
