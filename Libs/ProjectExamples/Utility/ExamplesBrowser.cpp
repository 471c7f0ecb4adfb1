// The examples window: construction, the tree, showing the selected example and fitting its parts.
#include "Libs/ProjectExamples/Utility/ExamplesBrowser.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "Libs/ProjectExamples/Utility/ExamplesBrowserForm.h"

namespace vd::window {

// Preview pictures loaded so far, by full path; the oldest is dropped first once 100 are held.
class PreviewCache {
public:
    // Both containers hold the same paths, each once. A lookup does not move a path in order, so
    // the picture dropped is the one stored first, not the one used least recently.
    std::unordered_map<QString, QPixmap> map;
    std::deque<QString> order;
    std::size_t capacity = 100;
};

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr int kAnnotationRole = Qt::UserRole + 1;
constexpr int kLargest = 16777215;

}  // namespace

ExamplesBrowser::ExamplesBrowser(QWidget* parent) : ExamplesBrowser(parent, false)
{
    populateTree(ui->treeWidget, getRootItems(), nullptr);
}

ExamplesBrowser::ExamplesBrowser(QWidget* parent, FromExamplesLibrary) : ExamplesBrowser(parent, true) {}

ExamplesBrowser::ExamplesBrowser(QWidget* parent, bool fromLibrary)
    : QDialog(parent), previewCache(std::make_unique<PreviewCache>()), ui(std::make_unique<ExamplesBrowserForm>()),
      fromLibrary_(fromLibrary)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    ui->rightPanelWidget->hide();
    ui->treeWidget->setHeaderLabel("Библиотека примеров");
    categoryIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    exampleIcon = windowIcon();

    connect(ui->treeWidget, &QTreeWidget::itemSelectionChanged, this, &ExamplesBrowser::onExampleSelected);
    connect(ui->docsButton, &QPushButton::clicked, this, &ExamplesBrowser::onOpenDocumentationClicked);
    connect(ui->downloadButton, &QPushButton::clicked, this, &ExamplesBrowser::onDownloadProjectClicked);
    QTreeWidget* tree = ui->treeWidget;
    // Expanding shows deeper, further indented names. The lambda captures only the tree, which is
    // also the sender, so these connections end with it.
    auto fitColumn = [tree] { tree->resizeColumnToContents(0); };
    connect(tree, &QTreeWidget::itemExpanded, fitColumn);
    connect(tree, &QTreeWidget::itemCollapsed, fitColumn);
    // Dragging the splitter changes the preview's width without resizing the dialog, so
    // resizeEvent would not notice it.
    connect(ui->splitter, &QSplitter::splitterMoved, this, &ExamplesBrowser::updatePreviewPixmap);
}

// Defined here because unique_ptr needs the complete PreviewCache and ExamplesBrowserForm to
// destroy them, and the header only declares both.
ExamplesBrowser::~ExamplesBrowser() = default;

std::span<const GeneratedExamples::ExampleNode> ExamplesBrowser::getRootItems()
{
    if (fromLibrary_)
        return GeneratedExamples::examplesLibrary().rootNodes();
    return GeneratedExamples::builtInExamples();
}

// Callers append a metadata path to this folder with no separator between, so one of the two has
// to bring the slash.
QString ExamplesBrowser::appDirPath() { return QCoreApplication::applicationDirPath(); }

// QDialog brings accept, reject and the close button here, and each ends the window's life, so it
// has to be created with new. deleteLater waits for the event loop, since the call may come from
// one of the window's own handlers.
void ExamplesBrowser::done(int)
{
    setParent(nullptr);
    hide();
    deleteLater();
}

void ExamplesBrowser::showLoadingProblems(const QStringList& problems, const QString& fallbackName)
{
    QTreeWidget* tree = ui->treeWidget;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->text(0).isEmpty()) {
            item->setText(0, fallbackName);
            item->setToolTip(0, problems.join('\n'));
        }
    }
    if (problems.isEmpty())
        return;
    QString text = problems.join("\n\n");
    // With examples in the tree the prompt to choose one still holds and stays above the problems;
    // with an empty tree the problems replace it.
    if (tree->topLevelItemCount() > 0)
        text = ui->placeholderLabel->text() + "\n\n" + text;
    ui->placeholderLabel->setWordWrap(true);
    ui->placeholderLabel->setText(text);
}

// Adds one item per node and calls itself for the children; a null parentItem marks the outermost
// call, which also sets the tree's width. Each item carries a copy of its node, but the metadata
// is reached through a pointer, so the records have to outlive the tree.
void ExamplesBrowser::populateTree(QTreeWidget* tree, std::span<const GeneratedExamples::ExampleNode> nodes,
                                   QTreeWidgetItem* parentItem)
{
    for (const GeneratedExamples::ExampleNode& node : nodes) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree);
        item->setData(0, Qt::UserRole, QVariant::fromValue(node));
        if (node.isCategory) {
            item->setText(0, fromView(node.name));
            item->setIcon(0, categoryIcon);
        } else if (node.metadata) {
            item->setText(0, fromView(node.metadata->name));
            item->setIcon(0, exampleIcon);
        }
        if (!node.children.empty())
            populateTree(tree, node.children, item);
    }
    // The list is never narrower than its longest name (within half the window, leaving the details their room):
    // at the splitter's first place a long name was cut off ("Кривошипно-ползунный механи...") at any size of the
    // window.
    if (!parentItem && tree == ui->treeWidget) {
        const QFontMetrics metrics(tree->font());
        const int icon = tree->iconSize().isValid() ? tree->iconSize().width()
                                                    : tree->style()->pixelMetric(QStyle::PM_SmallIconSize);
        int widest = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(tree->topLevelItem(i)->text(0)));
        const int need = widest + icon + tree->indentation() + 16 + 2 * tree->frameWidth() +
                         tree->verticalScrollBar()->sizeHint().width();
        // At a width of 1043 and a right panel minimum of 394 the limits are 521 and 589, so 521
        // holds; at 800 they are 400 and 346, and the panel's minimum decides.
        const int room = std::min(width() / 2, width() - ui->rightPanelWidget->minimumWidth() - 60);
        if (need > tree->minimumWidth())
            tree->setMinimumWidth(std::max(tree->minimumWidth(), std::min(need, room)));
    }
}

// Shows the prompt for no selection or a category, otherwise fills the details from the item's
// node. Heights are not final when it ends: the posted event makes resizeEvent size the annotation
// and schedule another scaling.
void ExamplesBrowser::onExampleSelected()
{
    const QList<QTreeWidgetItem*> selected = ui->treeWidget->selectedItems();
    if (selected.isEmpty()) {
        ui->placeholderWidget->show();
        ui->rightPanelWidget->hide();
        return;
    }
    QTreeWidgetItem* item = selected.first();
    const auto node = item->data(0, Qt::UserRole).value<GeneratedExamples::ExampleNode>();
    if (node.isCategory) {
        ui->placeholderWidget->show();
        ui->rightPanelWidget->hide();
        return;
    }
    ui->placeholderWidget->hide();
    ui->rightPanelWidget->show();

    if (const GeneratedExamples::ExampleMetadata* m = node.metadata) {
        if (!m->previewImage.empty()) {
            const QString path = appDirPath() + fromView(m->previewImage);
            auto cached = previewCache->map.find(path);
            QPixmap picture;
            // cachePreview refuses null pictures, so a file that failed to load is tried again at
            // the next selection.
            if (cached != previewCache->map.end()) {
                picture = cached->second;
            } else {
                picture.load(path);
                cachePreview(path, picture);
            }
            preview = picture;
            // updatePreviewPixmap compares sizes only. Without this clearing, a new picture that
            // scales to the same size as the last one would leave the old one on show.
            ui->previewLabel->setPixmap(QPixmap());
            if (preview.isNull()) {
                ui->previewLabel->setFixedHeight(20);
                ui->previewLabel->setText("Не удалось загрузить превью");
            } else {
                // An eighth of the picture, but within a quarter of the screen: a tall picture asked for more
                // than the screen holds, and the window, held to the screen, laid the picture under the
                // annotation, the details and the buttons.
                int least = preview.height() / 8;
                // A picture 4000 high asks for 500; on a screen with 1040 available that drops to
                // 260.
                if (const QScreen* shownOn = screen())
                    least = std::min(least, shownOn->availableGeometry().height() / 4);
                ui->previewLabel->setMinimumHeight(least);
                updatePreviewPixmap();
            }
        } else {
            preview = QPixmap();
            ui->previewLabel->setPixmap(preview);
            ui->previewLabel->setFixedHeight(0);
        }

        if (!m->annotation.empty()) {
            // Only text that was read is stored in the item, so an error message is not kept and
            // the file is looked for again next time.
            const QVariant stored = item->data(0, kAnnotationRole);
            if (stored.isValid()) {
                ui->descriptionText->setText(stored.toString());
            } else {
                const QString path = appDirPath() + fromView(m->annotation);
                QFile file(path);
                if (!QFileInfo::exists(path)) {
                    ui->descriptionText->setText("Ошибка: Не удалось найти файл аннотации");
                } else if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                    ui->descriptionText->setText("Ошибка: Не удалось открыть файл аннотации");
                } else {
                    const QString text = QString::fromUtf8(file.readAll());
                    file.close();
                    ui->descriptionText->setText(text);
                    item->setData(0, kAnnotationRole, text);
                }
            }
            ui->scrollArea->verticalScrollBar()->setValue(0);
        } else {
            ui->descriptionText->clear();
            ui->scrollArea->setFixedHeight(0);
        }

        ui->docsButton->setEnabled(!m->documentation.empty());
        ui->downloadButton->setEnabled(!m->project.empty());
        if (m->name.empty())
            ui->exampleTitle->clear();
        else
            ui->exampleTitle->setText(fromView(m->name));
        ui->l_dirName->setText(fromView(m->project).split('/').last());
        ui->l_autor->setText(m->autor.empty() ? QString("«Валдрин»") : fromView(m->autor));
        ui->l_createDate->setText(fromView(m->creationDate));
        ui->l_editDate->setText(fromView(m->modificationDate));
        ui->l_version->setText(fromView(m->version));
        ui->l_modules->setText(fromView(m->modules));
        ui->l_time->setText(fromView(m->time));
    }

    // Laid out anew once the new contents have their sizes.
    QCoreApplication::postEvent(this, new QResizeEvent(size(), size()));
}

void ExamplesBrowser::cachePreview(const QString& path, const QPixmap& picture)
{
    if (picture.isNull())
        return;
    // A path entered twice in order would outlive its picture in the map and throw the count off.
    if (previewCache->map.count(path))
        return;
    if (previewCache->order.size() >= previewCache->capacity) {
        previewCache->map.erase(previewCache->order.front());
        previewCache->order.pop_front();
    }
    previewCache->map.emplace(path, picture);
    previewCache->order.push_back(path);
}

// Fits the picture to the space the layout gives the label, then shrinks the label to the picture.
// A 1600 x 800 picture in a 700 x 500 label becomes 700 x 350, and the label's maximum height
// drops from 800 to 350.
bool ExamplesBrowser::updatePreviewPixmap()
{
    if (preview.isNull())
        return false;
    QLabel* label = ui->previewLabel;
    // Lifts the limit left by the last run or by setFixedHeight, so the label can grow again;
    // activate then settles the layout at once, so that size() below is current.
    label->setMaximumHeight(preview.height());
    ui->rightPanelWidget->layout()->activate();
    QPixmap scaled = preview.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Pictures are never enlarged.
    if (preview.height() < label->height())
        scaled = preview;
    const QPixmap shown = label->pixmap();
    if (shown.size() != scaled.size())
        label->setPixmap(scaled);
    if (scaled.height() < label->height()) {
        label->setMaximumHeight(scaled.height());
        ui->rightPanelWidget->layout()->activate();
    }
    return true;
}

// Gives the scroll area the height of its wrapped text, at most 200. With no margins or frame,
// text 90 high gets 96, while text 400 high gets 200 and scrolls. Empty text folds the area away.
void ExamplesBrowser::updateAnnotation(QString text)
{
    QScrollArea* area = ui->scrollArea;
    if (text.isEmpty()) {
        area->setFixedHeight(0);
        return;
    }
    area->setMinimumHeight(0);
    area->setMaximumHeight(200);
    const QMargins margins = ui->descriptionText->contentsMargins();
    const int width = area->width() - margins.left() - margins.right() - 2 * area->frameWidth();
    const QRect bounds =
        QFontMetrics(ui->descriptionText->font()).boundingRect(QRect(0, 0, width, kLargest), Qt::TextWordWrap, text);
    const int height = margins.top() + bounds.height() + 6 + margins.bottom() + 2 * area->frameWidth();
    area->setFixedHeight(std::min(height, 200));
}

// Compares the panel's height with what its parts take. When it is too low, the minimum grows by 5
// over 100 milliseconds; if that resizes the window, resizeEvent calls this again, and so the
// panel grows in steps until the parts fit.
void ExamplesBrowser::adjustRightPanel()
{
    QWidget* panel = ui->rightPanelWidget;
    int need = 0;
    // Parts that stand side by side count once: the value labels stand for the grid rows and
    // docsButton for both buttons.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->exampleTitle, ui->previewLabel, ui->line, ui->scrollArea, ui->line_2, ui->l_dirName, ui->l_autor,
             ui->l_createDate, ui->l_editDate, ui->l_version, ui->l_modules, ui->l_time, ui->docsButton})
        need += w->height();
    need += 6 * ui->verticalLayout->spacing() + 2 * ui->verticalLayout->contentsMargins().bottom() + 14;

    const int h = panel->height();
    if (h < need) {
        auto* animation = new QPropertyAnimation(panel, "minimumHeight", panel);
        animation->setDuration(100);
        animation->setStartValue(h);
        animation->setEndValue(h + 5);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        // Without this release, the minimum from earlier steps would keep the user from making the
        // window lower again.
        panel->setMinimumHeight(0);
    }
}

void ExamplesBrowser::resizeEvent(QResizeEvent* event)
{
    ui->exampleTitle->updateGeometry();
    QDialog::resizeEvent(event);
    adjustRightPanel();
    updateAnnotation(ui->descriptionText->text());
    // At most one rescale waits at a time, so a drag that sends many events scales the picture
    // about every 100 milliseconds. Passing this as context drops the timer if the window is
    // destroyed first.
    if (!previewRescalePending && !preview.isNull()) {
        previewRescalePending = true;
        QTimer::singleShot(100, this, [this] {
            previewRescalePending = false;
            updatePreviewPixmap();
        });
    }
}

// Null when nothing is selected or the node has no metadata. The node copy is temporary, but the
// pointer in it refers to the record itself.
const GeneratedExamples::ExampleMetadata* ExamplesBrowser::selectedMetadata() const
{
    const QList<QTreeWidgetItem*> selected = ui->treeWidget->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    return selected.first()->data(0, Qt::UserRole).value<GeneratedExamples::ExampleNode>().metadata;
}

}  // namespace vd::window
