/*
 * Builds the run window and links it to the host through a shared bridge. The constructor makes
 * the widgets and then installs two callbacks in the bridge; the host calls one to fill the lists
 * and the other when a run ends. Start, Stop and changed check marks go the other way, through
 * bridge functions that are tested before each call because the host may leave them unset. A
 * suppress flag keeps list changes made by code from reaching the host, and the destructor takes
 * the callbacks out again.
 */
#include "PrePostUI/dlgs/legacy/OptimizeSlideExecDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QToolBox>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/legacy/OptimizeSlideBridge.h"
#include "base/TextCodec.h"

namespace vd::window {

namespace {

QString text(const std::string& cp1251) { return QString::fromStdString(toUtf8(cp1251)); }
// Goes the opposite way to text(): graph names are read back from the list items, so both
// conversions must agree or the host would get a name it did not send.
std::string modelText(const QString& text) { return fromUtf8(text.toStdString()); }

// A native icon handle stands for a picture of the host's; here the handle is a QIcon the host owns.
QIcon iconOf(void* handle) { return handle ? *static_cast<QIcon*>(handle) : QIcon(); }

}  // namespace

OptimizeSlideExecDlg::OptimizeSlideExecDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setFont(QFont(QStringLiteral("Arial"), 10));
    setStyleSheet(QStringLiteral("QToolTip { border: 1px solid gray; }"));
    resize(800, 450);
    setMinimumHeight(300);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    header_ = new QLabel(this);
    header_->setContentsMargins(10, 0, 0, 0);
    start_ = new QPushButton(this);
    stop_ = new QPushButton(this);
    stop_->setEnabled(false);
    row->addWidget(header_);
    row->addStretch(1);
    row->addWidget(start_);
    row->addWidget(stop_);
    layout->addLayout(row);
    auto* splitter = new QSplitter(this);
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    auto* left = new QFrame(splitter);
    left->setFrameStyle(QFrame::Box | QFrame::Sunken);
    left->setMinimumWidth(200);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(1, 1, 1, 1);
    checkAll_ = new QPushButton(left);
    toolBox_ = new QToolBox(left);
    toolBox_->setStyleSheet(QStringLiteral("::tab { font: bold }"));
    for (QListWidget*& list : lists_) {
        list = new QListWidget(toolBox_);
        list->setIconSize(QSize(16, 16));
        // The page gets an empty title here; retranslate() sets the real one by page index, so the
        // order of lists_ and of its titles must match.
        toolBox_->addItem(list, QString());
        connect(list, &QListWidget::itemChanged, this, &OptimizeSlideExecDlg::changeGraphsNum);
    }
    leftLayout->addWidget(checkAll_);
    leftLayout->addWidget(toolBox_);
    auto* right = new QFrame(splitter);
    right->setFrameStyle(QFrame::Box | QFrame::Sunken);
    right->setMinimumWidth(300);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    graphs_ = new QWidget(right);
    rightLayout->addWidget(graphs_);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // The tool box has no minimum width set, so the left pane is asked for 0 and the right one for
    // the largest widget width. As panes cannot collapse, the left one starts at its minimum of
    // 200 and the graphs take the rest.
    splitter->setSizes({toolBox_->minimumWidth(), graphs_->maximumWidth()});
    layout->addWidget(splitter);
    retranslate();
    connect(start_, &QPushButton::clicked, this, &OptimizeSlideExecDlg::startCalc);
    connect(stop_, &QPushButton::clicked, this, &OptimizeSlideExecDlg::stopCalc);
    connect(checkAll_, &QPushButton::clicked, this, &OptimizeSlideExecDlg::checkAllItems);
    // Comes last, since a host that sees these callbacks may call them, and they use the widgets
    // made above.
    bridge_ = OptimizeSlideBridge::acquire();
    bridge_->fillRunDialog = [this](const OptimizeSlideRunData& data) { return fillRunDialog(data); };
    bridge_->runFinished = [this] { runFinished(); };
    bridge_->runDialog = this;
}

OptimizeSlideExecDlg::~OptimizeSlideExecDlg()
{
    // The host is told first, while the bridge still points to this window. The callbacks capture
    // this, so they must be cleared before the bridge is released, or a later call would reach a
    // destroyed dialog.
    if (bridge_->runDialogDestroyed)
        bridge_->runDialogDestroyed();
    bridge_->fillRunDialog = nullptr;
    bridge_->runFinished = nullptr;
    bridge_->runDialog = nullptr;
    OptimizeSlideBridge::release();
}

void OptimizeSlideExecDlg::retranslate()
{
    setWindowTitle(QCoreApplication::translate("OptimizeSlideExecDlg", "Sliding tolerance optimization"));
    start_->setText(QCoreApplication::translate("OptimizeSlideExecDlg", "Start calculation"));
    stop_->setText(QCoreApplication::translate("OptimizeSlideExecDlg", "Stop calculation"));
    checkAll_->setText(QCoreApplication::translate("OptimizeSlideExecDlg", "Check all"));
    const char* const pages[] = {"Criterion", "Targets", "\"Equal\" constraints", "\"Not equal\" constraints"};
    for (int i = 0; i < 4; ++i)
        toolBox_->setItemText(i, QCoreApplication::translate("OptimizeSlideDialog", pages[i]));
}

// Fills the four lists and lets the host create its graphs, returning the host's result, or 0
// without a createGraphs function. The criterion starts checked and the other entries unchecked,
// so one graph is selected at the start.
std::uint64_t OptimizeSlideExecDlg::fillRunDialog(const OptimizeSlideRunData& data)
{
    header_->setPixmap(iconOf(data.headerIcon).pixmap(24, 24));
    const auto add = [](QListWidget* list, const std::string& name, void* icon, bool checked) {
        auto* item = new QListWidgetItem(iconOf(icon), text(name), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    add(lists_[0], data.criterionName, data.criterionIcon, true);
    // Page 0 is the criterion, so page 1 reads entries[0], page 2 entries[1] and page 3
    // entries[2].
    const std::vector<OptimizeSlideRunItem>* entries[] = {&data.targets, &data.equality, &data.inequality};
    for (int page = 0; page < 4; ++page)
        lists_[page]->setSelectionMode(QAbstractItemView::NoSelection);
    for (int page = 1; page < 4; ++page)
        for (const OptimizeSlideRunItem& entry : *entries[page - 1])
            add(lists_[page], entry.name, entry.icon, false);
    // winId() makes Qt create a native window for the area if it has none; the host receives its
    // handle as a plain integer.
    const std::uint64_t result =
        bridge_->createGraphs ? bridge_->createGraphs(static_cast<std::uintptr_t>(graphs_->winId())) : 0;
    // The flag starts as true, so adding and checking the items above sent nothing to setGraphs.
    // From here on a change of an item is reported.
    suppress_ = false;
    return result;
}

void OptimizeSlideExecDlg::runFinished() { stop_->setEnabled(false); }

// Sends the host the full list of checked names, in page order, after a change in one item. "Check
// all" is enabled while something is left unchecked.
void OptimizeSlideExecDlg::changeGraphsNum(QListWidgetItem* item)
{
    if (suppress_)
        return;
    std::vector<std::string> names;
    bool unchecked = false;
    for (QListWidget* list : lists_)
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                names.push_back(modelText(list->item(i)->text()));
            else
                unchecked = true;
        }
    checkAll_->setEnabled(unchecked);
    if (names.empty() && item) {
        // One graph always stays.
        suppress_ = true;
        // Checking the item emits itemChanged and would enter this slot again, hence the flag
        // around it.
        item->setCheckState(Qt::Checked);
        suppress_ = false;
        names.push_back(modelText(item->text()));
        // The item just changed back, so the earlier result is out of date. With a single item in
        // all lists nothing is unchecked now and the button goes off again; with three items two
        // are still unchecked and it stays on.
        bool stillUnchecked = false;
        for (QListWidget* list : lists_)
            for (int i = 0; i < list->count(); ++i)
                stillUnchecked = stillUnchecked || list->item(i)->checkState() != Qt::Checked;
        checkAll_->setEnabled(stillUnchecked);
    }
    if (bridge_->setGraphs)
        bridge_->setGraphs(names);
}

void OptimizeSlideExecDlg::checkAllItems()
{
    // With the flag set, checking ten items leads to one setGraphs call at the end instead of ten.
    // The old value is put back rather than false, so a call before the lists are filled stays
    // silent.
    const bool saved = suppress_;
    suppress_ = true;
    QListWidgetItem* last = nullptr;
    for (QListWidget* list : lists_)
        for (int i = 0; i < list->count(); ++i) {
            list->item(i)->setCheckState(Qt::Checked);
            last = list->item(i);
        }
    suppress_ = saved;
    if (last)
        changeGraphsNum(last);
}

void OptimizeSlideExecDlg::startCalc()
{
    // No method of this class enables Start again, neither after Stop nor when the run finishes.
    start_->setEnabled(false);
    stop_->setEnabled(true);
    if (bridge_->startRun)
        bridge_->startRun();
}

void OptimizeSlideExecDlg::stopCalc()
{
    stop_->setEnabled(false);
    if (bridge_->stopRun)
        bridge_->stopRun();
}

void OptimizeSlideExecDlg::closeEvent(QCloseEvent* event)
{
    // Closing asks the host to stop whether or not a run was started, so stopRun has to accept a
    // call with no run in progress.
    if (bridge_->stopRun)
        bridge_->stopRun();
    QDialog::closeEvent(event);
}

void OptimizeSlideExecDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else
        QWidget::changeEvent(event);
}

}  // namespace vd::window
