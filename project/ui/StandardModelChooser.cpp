#include "project/ui/StandardModelChooser.h"

#include "PrePostUI/dlgs/DirTreeView.h"
#include "PrePostUI/dlgs/FileListView.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "project/library/ModelLibrary.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vd::window {

namespace {

QString fromLocal(const std::string& cp1251) { return QString::fromStdString(toUtf8(cp1251)); }
std::string toLocal(const QString& text) { return fromUtf8(text.toStdString()); }

QString defaultAskFolder(QWidget* parent, const QString& caption, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

QToolButton* toolButton(QWidget* parent, const char* name, const char* icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(28, 28);
    button->setIcon(QIcon(icon));
    return button;
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(28);
    return button;
}

// A stored start folder counts only while it names a library folder.
bool isLibraryFolder(const std::string& path)
{
    std::optional<ModelLibraryEntry> entry;
    if (path.starts_with("::"))
        entry = ModelLibrary::FindLibraryEntry(path);
    else if (path.starts_with(":"))
        entry = ModelLibrary::FindBuiltinEntry(path);
    return entry && entry->isFolder;
}

}  // namespace

QString (*StandardModelChooser::askFolder)(QWidget*, const QString&, const QString&) = defaultAskFolder;

StandardModelChooser::StandardModelChooser(bool canAdd, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<StandardModelChooserUi>())
{
    buildWidgets();
    ui->button_open->setEnabled(canAdd);
    ui->button_user_dir->hide();
    ui->dir->setCompleter(nullptr);
    const std::string& userDir = PathSettings::instance().user_model_dir;
    if (!userDir.empty())
        ui->button_user_dir->setText(fromLocal(userDir));

    connect(ui->tree, &DirTreeView::dirSelected, ui->list, qOverload<const QString&>(&FileListView::open));
    connect(ui->list, &FileListView::fileOpened, this, &StandardModelChooser::openFile);
    connect(ui->list, &FileListView::dirOpened, this, &StandardModelChooser::appendDir);
    connect(ui->list, &FileListView::spaceChanged, this, &StandardModelChooser::updateSpace);
    connect(ui->list, &FileListView::topDirChanged, ui->button_up, &QWidget::setDisabled);
    connect(ui->dir, &QComboBox::textActivated, this, qOverload<const QString&>(&StandardModelChooser::openDir));
    connect(ui->dir->lineEdit(), &QLineEdit::returnPressed, this, qOverload<>(&StandardModelChooser::openDir));
    connect(ui->button_back, &QToolButton::clicked, this, &StandardModelChooser::openPreviousDir);
    connect(ui->button_forward, &QToolButton::clicked, this, &StandardModelChooser::openNextDir);
    connect(ui->button_up, &QToolButton::clicked, ui->list, &FileListView::openParentDir);
    connect(ui->button_user_dir, &QPushButton::clicked, this, &StandardModelChooser::chooseUserLibrary);
    connect(ui->button_large, &QToolButton::toggled, ui->list, &FileListView::setLargePixmaps);
    connect(ui->button_user, &QToolButton::clicked, this, &StandardModelChooser::openLastDir);
    connect(ui->button_open, &QPushButton::clicked, ui->list, qOverload<>(&FileListView::open));
    connect(ui->button_view, &QPushButton::clicked, this, &StandardModelChooser::viewFile);

    const std::string& stored = PathSettings::instance().modelChooserDir;
    const std::string start = isLibraryFolder(stored) ? stored : std::string(1, ':');
    ui->button_up->setEnabled(start != ":" && start != "::");
    openDir(QString::fromStdString(start));
}

StandardModelChooser::~StandardModelChooser() = default;

void StandardModelChooser::buildWidgets()
{
    setObjectName("StandardModelChooser");
    resize(1100, 700);
    setWindowTitle(tr("Создать типовую модель"));
    auto* verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName("verticalLayout_2");

    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(3);
    ui->button_back = toolButton(this, "button_back", ":/icons/move_left.png");
    ui->button_forward = toolButton(this, "button_forward", ":/icons/move_right.png");
    ui->button_up = toolButton(this, "button_up", ":/icons/move_up.png");
    for (QToolButton* b : {ui->button_back, ui->button_forward, ui->button_up})
        b->setEnabled(false);
    ui->button_user_dir = pushButton(this, "button_user_dir", "...");
    ui->button_user_dir->setStyleSheet("QPushButton { text-align: left; }");
    ui->button_user_dir->setIcon(QIcon(":/icons/user_model_library.png"));
    ui->button_user_dir->setIconSize(QSize(24, 24));
    ui->button_user_dir->setAutoDefault(false);
    ui->dir = new QComboBox(this);
    ui->dir->setObjectName("dir");
    ui->dir->setMinimumHeight(28);
    QFont bold = ui->dir->font();
    bold.setWeight(QFont::Bold);
    ui->dir->setFont(bold);
    ui->dir->setEditable(true);
    ui->dir->setInsertPolicy(QComboBox::NoInsert);
    ui->button_small = toolButton(this, "button_small", ":/icons/small_icon_mode.png");
    ui->button_large = toolButton(this, "button_large", ":/icons/large_icon_mode.png");
    ui->button_user = toolButton(this, "button_user", ":/icons/computer.png");
    for (QToolButton* b : {ui->button_small, ui->button_large, ui->button_user}) {
        b->setIconSize(QSize(24, 24));
        b->setCheckable(true);
    }
    ui->button_small->setChecked(true);
    ui->button_small->setAutoExclusive(true);
    ui->button_large->setAutoExclusive(true);
    horizontalLayout->addWidget(ui->button_back);
    horizontalLayout->addWidget(ui->button_forward);
    horizontalLayout->addWidget(ui->button_up);
    horizontalLayout->addWidget(ui->button_user_dir);
    horizontalLayout->addWidget(ui->dir, 1);
    horizontalLayout->addWidget(ui->button_small);
    horizontalLayout->addWidget(ui->button_large);
    horizontalLayout->addWidget(ui->button_user);
    verticalLayout_2->addLayout(horizontalLayout);

    ui->splitter = new QSplitter(Qt::Horizontal, this);
    ui->splitter->setObjectName("splitter");
    ui->splitter->setChildrenCollapsible(false);
    ui->tree = new DirTreeView(ui->splitter);
    ui->tree->setObjectName("tree");
    ui->list = new FileListView(ui->splitter);
    ui->list->setObjectName("list");
    auto* side = new QWidget(ui->splitter);
    side->setObjectName("verticalLayoutWidget");
    auto* verticalLayout = new QVBoxLayout(side);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    ui->label_name = new QLabel(tr("Типовая модель"), side);
    ui->label_name->setObjectName("label_name");
    QFont nameFont = ui->label_name->font();
    nameFont.setPointSize(13);
    nameFont.setWeight(QFont::Bold);
    ui->label_name->setFont(nameFont);
    ui->label_name->setWordWrap(true);
    ui->label_description = new QLabel(tr("Краткая характеристика типовой модели"), side);
    ui->label_description->setObjectName("label_description");
    ui->label_description->setWordWrap(true);
    verticalLayout->addWidget(ui->label_name);
    verticalLayout->addWidget(ui->label_description);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ui->splitter->setStretchFactor(0, 1);
    ui->splitter->setStretchFactor(1, 2);
    ui->splitter->setStretchFactor(2, 1);
    verticalLayout_2->addWidget(ui->splitter, 1);

    auto* horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    horizontalLayout_2->setSpacing(3);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->button_open = pushButton(this, "button_open", tr("Добавить"));
    ui->button_view = pushButton(this, "button_view", tr("Открыть"));
    ui->button_doc = pushButton(this, "button_doc", tr("Открыть документацию"));
    horizontalLayout_2->addWidget(ui->button_open);
    horizontalLayout_2->addWidget(ui->button_view);
    horizontalLayout_2->addWidget(ui->button_doc);
    verticalLayout_2->addLayout(horizontalLayout_2);

    QWidget* order[] = {ui->button_back, ui->button_forward, ui->button_up,    ui->button_user_dir,
                        ui->dir,         ui->button_small,   ui->button_large, ui->button_user,
                        ui->tree,        ui->list,           ui->button_open,  ui->button_view,
                        ui->button_doc};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool StandardModelChooser::chooseUserLibrary()
{
    PathSettings& settings = PathSettings::instance();
    const std::string start = settings.user_model_dir.empty() ? defaultFileFolder() : settings.user_model_dir;
    const QString answer = askFolder(this, tr("Выбор библиотеки типовых моделей"), fromLocal(start));
    if (answer.isEmpty())
        return false;
    const std::string folder = toLocal(answer);
    if (!ModelLibrary::Load(folder))
        return false;
    settings.user_model_dir = folder;
    ui->button_user_dir->setText(fromLocal(folder));
    for (int i = ui->dir->count() - 1; i >= 0; --i)
        if (ui->dir->itemText(i).startsWith("::"))
            ui->dir->removeItem(i);
    ui->tree->setFileSpace(FileSpace::UserModel);
    openDir(QStringLiteral("::"));
    return true;
}

void StandardModelChooser::openFile(const QString& path)
{
    if (!ui->button_open->isEnabled())
        viewOnly = true;
    selectedPath = path;
    accept();
}

void StandardModelChooser::viewFile()
{
    viewOnly = true;
    ui->list->open();
}

void StandardModelChooser::appendDir(const QString& path)
{
    int index = -1;
    for (int i = 0; i < ui->dir->count(); ++i)
        if (ui->dir->itemText(i) == path) {
            index = i;
            break;
        }
    if (index < 0) {
        index = ui->dir->count();
        ui->dir->addItem(path);
    }
    ui->dir->setCurrentIndex(index);
    ui->button_back->setEnabled(index > 0);
    ui->button_forward->setEnabled(index < ui->dir->count() - 1);
    viewOnly = false;
    PathSettings::instance().modelChooserDir = path.toStdString();
}

void StandardModelChooser::openDir(const QString& path)
{
    // Reset before the list answers: a model name ends in openFile, whose view flag must stand.
    viewOnly = false;
    PathSettings::instance().modelChooserDir = path.toStdString();
    if (!ui->list->open(path))
        ui->list->clear();
}

void StandardModelChooser::openDir() { ui->list->open(ui->dir->currentText()); }

void StandardModelChooser::openPreviousDir()
{
    const int index = ui->dir->currentIndex() - 1;
    if (index >= 0 && index < ui->dir->count())
        openDir(ui->dir->itemText(index));
}

void StandardModelChooser::openNextDir()
{
    const int index = ui->dir->currentIndex() + 1;
    if (index >= 0 && index < ui->dir->count())
        openDir(ui->dir->itemText(index));
}

void StandardModelChooser::openLastDir(bool is_user_dir)
{
    if (!is_user_dir)
        openDir(ui->list->lastModelFolder);
    else if (!PathSettings::instance().user_model_dir.empty())
        openDir(ui->list->lastUserModelFolder);
    else if (!chooseUserLibrary())
        ui->button_user->setChecked(false);
}

void StandardModelChooser::updateSpace(FileSpace space)
{
    ui->tree->setFileSpace(space);
    const bool user = space == FileSpace::UserModel;
    ui->button_user->setChecked(user);
    ui->button_user_dir->setVisible(user);
}

}  // namespace vd::window
