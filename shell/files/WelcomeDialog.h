// The start dialog of a start without a file: the recent projects in an editable list, buttons to open the
// chosen or typed path, to browse for a project and to create one, and a box that keeps the dialog away at
// the next start. A project file dropped on it opens.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

namespace vd::window {

struct WelcomeDialogUi {
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QComboBox* file_list = nullptr;
    QToolButton* button_open = nullptr;
    QToolButton* button_browse = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCheckBox* do_show = nullptr;
    QPushButton* button_create = nullptr;
};

class WelcomeDialog : public QDialog {
    Q_OBJECT
public:
    explicit WelcomeDialog(QWidget* parent);
    ~WelcomeDialog() override;
    const WelcomeDialogUi& form() const { return ui_; }

public slots:
    void done(int result) override;
    void createProject();
    void openProject(const QString& input_path);
    void openCurrent();
    void openFromList();
    void browseProjects();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    WelcomeDialogUi ui_;
    bool filling_ = false;
};

}  // namespace vd::window

// Shows the welcome dialog modally when the visual settings say so ("welcome" "show"); false at once
// otherwise.
bool ShowWelcomeDialog();
