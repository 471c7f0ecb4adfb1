// The program's file types and the file dialogs built on them: one table of types keyed by a small id
// (ids 1-6 and 8-10 are also the kinds of project-file paths), the name filters of Qt file dialogs, the
// chooser with its "relative path" box, and the frame's file dialog by kind.
#pragma once

#include <QDir>
#include <QFileDialog>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;

struct FileTypeInfo {
    QString caption;
    QString pattern;
};

// The row of an id; an id outside the table throws std::out_of_range.
const FileTypeInfo& fileTypeInfo(std::uint32_t id);
// The number of rows (17).
int fileTypeCount();

// (name filter for QFileDialog::setNameFilter, filter to select). No id: the all-files entry twice; one id:
// the all-files entry and that type's row, which is selected; more: the all-files entry, the entry of all
// supported files (selected), then each type's row in the given order.
std::pair<QString, QString> fileTypeFilter(const std::vector<std::uint32_t>& ids);
void setFileTypeFilter(QFileDialog& dialog, const std::vector<std::uint32_t>& ids);

namespace vd::window {

// A Qt-drawn file dialog with a box that makes the chosen path relative to the folder the dialog opened in.
class FileChooser : public QFileDialog {
    Q_OBJECT
public:
    FileChooser(bool relativeAllowed, QWidget* parent);
    // The chosen path; empty when nothing was chosen.
    QString chosenPath() const { return chosen_; }
    QCheckBox* relativeBox() const { return relative_; }
    QDir startFolder() const { return start_; }

public slots:
    void chooseFile(const QString& path);

private:
    QCheckBox* relative_ = nullptr;
    QString chosen_;
    QDir start_;
};

}  // namespace vd::window

// The frame's file dialog by kind (1 open a project, 2 any file through the chooser, 3 save a project, 4 save
// results, 5 save a standard model's parameters at the proposed name, 6 save an mct file, 7 save an RGK XML
// file; any other kind shows nothing). The interface is disabled around it. The name is the proposed file
// (kind 5) in the core's code page; so is the answer, empty when nothing was chosen. Dialogs run through the
// modal hook (vdwin::runModal).
std::string ChooseFileByKind(std::string_view name, int kind);
// A path from the window system in the core's code page. The core keeps paths in Windows-1251, which holds
// every Cyrillic letter; a path with a character it lacks would lose that character and name another file,
// so such a path is refused (empty, with a message in the log) instead.
std::string CorePathOf(const QString& path);
// As CorePathOf, without the message: for questions asked again and again (a drag over a window).
std::string QuietCorePathOf(const QString& path);

// Whether the chooser of kind 2 offers relative paths: the current model has a file of its own.
bool RelativePathsAllowed();
// The title and the file-type ids of a dialog kind (empty ids for kind 2 means all 17; kinds outside 1-7 give
// an empty title and no ids).
std::pair<QString, std::vector<std::uint32_t>> fileDialogKind(int kind);
