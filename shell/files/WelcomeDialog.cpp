#include "shell/files/WelcomeDialog.h"

#include <QDockWidget>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "project/PathText.h"
#include "shell/FrameProjects.h"
#include "shell/ProjectLife.h"
#include "shell/files/FileTypes.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

bool isRegularFile(const std::string& cp1251Path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(projectstorage::AnsiToPath(cp1251Path), error);
}

void openProjectWindows()
{
    if (vdFrameWindow* frame = vdFrameWindow::instance())
        frame->OpenNewProjectWindows();
}

// Centres the dialog on the screen that holds the centre of the frame. A width kept from a wider screen is
// narrowed to the room the screen has, so that the list and the buttons stay on it.
void centerOnFrameScreen(QWidget& dialog)
{
    QWidget* frame = frameWidget();
    const QPoint centre = frame ? frame->frameGeometry().center() : QPoint();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (!frame || screen->geometry().contains(centre)) {
            const QRect room = screen->availableGeometry();
            // The window's borders are known only once it is shown: room is left for them.
            const int borders = std::max(dialog.frameGeometry().width() - dialog.width(), 16);
            if (dialog.width() + borders > room.width())
                dialog.resize(std::max(dialog.minimumWidth(), room.width() - borders), dialog.height());
            dialog.move(screen->geometry().center() - dialog.rect().center());
            return;
        }
    }
}

}  // namespace

WelcomeDialog::WelcomeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WelcomeDialog"));
    resize(500, 95);
    setMinimumHeight(95);
    setMaximumHeight(95);
    ui_.verticalLayout = new QVBoxLayout(this);
    ui_.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui_.verticalLayout->setSpacing(4);
    ui_.horizontalLayout = new QHBoxLayout();
    ui_.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui_.horizontalLayout->setSpacing(2);
    ui_.file_list = new QComboBox(this);
    ui_.file_list->setObjectName(QStringLiteral("file_list"));
    ui_.file_list->setEditable(true);
    // Enter opens the typed path (below); it adds no entry to the list, which would choose it as well.
    ui_.file_list->setInsertPolicy(QComboBox::NoInsert);
    // A pressed key reaches the list, which has the focus and hands it to its text field past the field's
    // filters: both are watched.
    ui_.file_list->installEventFilter(this);
    ui_.file_list->lineEdit()->installEventFilter(this);
    ui_.file_list->setFixedHeight(26);
    // The list's width is the dialog's, not that of its longest path: a project deep in folders would
    // otherwise widen the dialog beyond the screen and take the buttons with it.
    ui_.file_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui_.file_list->setMinimumContentsLength(20);
    ui_.horizontalLayout->addWidget(ui_.file_list, 1);
    auto toolButton = [this](const char* name, const char* icon, const char* tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromUtf8(name));
        button->setFixedSize(28, 28);
        button->setIcon(QIcon(QString::fromUtf8(icon)));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(tr(tip));
        return button;
    };
    ui_.button_open = toolButton("button_open", ":/icons/open.png", "Открыть проект");
    ui_.button_browse = toolButton("button_browse", ":/icons/browse.png", "Открыть проект из файла");
    ui_.horizontalLayout->addWidget(ui_.button_open);
    ui_.horizontalLayout->addWidget(ui_.button_browse);
    ui_.verticalLayout->addLayout(ui_.horizontalLayout);
    ui_.verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    ui_.verticalLayout->addItem(ui_.verticalSpacer);
    ui_.horizontalLayout_2 = new QHBoxLayout();
    ui_.horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    ui_.horizontalLayout_2->setSpacing(2);
    ui_.do_show = new QCheckBox(tr("Показывать окно при запуске"), this);
    ui_.do_show->setObjectName(QStringLiteral("do_show"));
    ui_.do_show->setFixedHeight(28);
    ui_.horizontalLayout_2->addWidget(ui_.do_show, 1);
    ui_.button_create = new QPushButton(tr("Создать"), this);
    ui_.button_create->setObjectName(QStringLiteral("button_create"));
    ui_.button_create->setFixedHeight(28);
    ui_.button_create->setToolTip(tr("Создать проект"));
    ui_.button_create->setDefault(true);
    ui_.horizontalLayout_2->addWidget(ui_.button_create);
    ui_.verticalLayout->addLayout(ui_.horizontalLayout_2);
    setWindowTitle(tr("Добро пожаловать"));
    setTabOrder(ui_.file_list, ui_.button_open);
    setTabOrder(ui_.button_open, ui_.button_browse);
    setTabOrder(ui_.button_browse, ui_.do_show);
    setTabOrder(ui_.do_show, ui_.button_create);

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAcceptDrops(true);

    const VisualSettings& settings = VisualSettings::instance();
    const std::vector<std::string>& recent = PathSettings::instance().recent_files;
    filling_ = true;
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
        if (settings.welcome_check_exist && !isRegularFile(*it))
            continue;
        ui_.file_list->addItem(QString::fromStdString(toUtf8(*it)));
    }
    filling_ = false;
    ui_.do_show->setChecked(settings.welcome_show);
    ui_.button_create->setFocus();
    resize(settings.welcome_width, height());
    centerOnFrameScreen(*this);

    connect(ui_.button_create, &QPushButton::clicked, this, &WelcomeDialog::createProject);
    connect(ui_.button_open, &QToolButton::clicked, this, &WelcomeDialog::openCurrent);
    connect(ui_.file_list, &QComboBox::currentIndexChanged, this, &WelcomeDialog::openFromList);
    connect(ui_.button_browse, &QToolButton::clicked, this, &WelcomeDialog::browseProjects);
}

WelcomeDialog::~WelcomeDialog() = default;

void WelcomeDialog::openProject(const QString& input_path)
{
    const QString text = input_path.trimmed();
    if (text.isEmpty()) {
        createProject();
        return;
    }
    const std::string path = CorePathOf(text);
    if (path.empty()) {
        reject();
        return;
    }
    // A failed open leaves no document behind (the open removes it and gives the previous project back);
    // nothing here touches the manager it had made.
    if (OpenProjectFile(path)) {
        openProjectWindows();
        accept();
    } else {
        reject();
    }
}

void WelcomeDialog::createProject()
{
    if (NewProjectFromMenu()) {
        openProjectWindows();
        accept();
    }
}

void WelcomeDialog::openCurrent() { openProject(ui_.file_list->currentText()); }

void WelcomeDialog::openFromList()
{
    // Filling the list at construction chooses its first entry; that is no choice of the user's.
    if (filling_ || !VisualSettings::instance().welcome_open_on_select)
        return;
    openProject(ui_.file_list->currentText());
}

void WelcomeDialog::browseProjects()
{
    const std::string chosen = ChooseFileByKind({}, 1);
    if (!chosen.empty())
        openProject(QString::fromStdString(toUtf8(chosen)));
}

void WelcomeDialog::done(int result)
{
    VisualSettings& settings = VisualSettings::instance();
    settings.welcome_width = width();
    settings.welcome_show = ui_.do_show->isChecked();
    setResult(result);
    setParent(nullptr);
    deleteLater();
    // Hiding ends the modal loop.
    hide();
}

bool WelcomeDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the list's text opens what was typed there, as the open button does; the default button (a new
    // project) does not see it.
    if ((watched == ui_.file_list || watched == ui_.file_list->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !ui_.file_list->view()->isVisible()) {
            openCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WelcomeDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WelcomeDialog::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    if (urls.isEmpty())
        return;
    const QString path = urls.front().toLocalFile().trimmed();
    if (!path.isEmpty())
        openProject(path);
}

}  // namespace vd::window

bool ShowWelcomeDialog()
{
    if (!VisualSettings::instance().welcome_show)
        return false;
    auto* dialog = new vd::window::WelcomeDialog(vd::window::frameWidget());
    vdwin::runModal(*dialog);
    return true;
}
