// The new-monitor dialog: values and argument picked from the model tree, title, pens and options.
#include "shell/monitors/window/Monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cctype>
#include <filesystem>
#include <optional>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/saFile.h"
#include "model/variables/dmsSensor.h"
#include "project/ResultsHistory.h"
#include "shell/monitors/core/CurveSet.h"
#include "shell/journal/TableEditor.h"
#include "shell/monitors/window/CurveTransfer.h"
#include "shell/monitors/window/FunctionMonitor.h"
#include "shell/monitors/window/MonitorSettings.h"
#include "shell/monitors/window/PictureExport.h"
#include "shell/monitors/window/PlotterHooks.h"
#include "plotter/Window.h"
#include "shell/journal/JournalFrames.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ObjectNames.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/ShellRunServices.h"
#include "shell/StoreHistoryModel.h"
#include "shell/vdManager_5s.h"
#include "shell/monitors/window/MonitorInternal.h"

namespace vdmon {
using namespace monitors;
using namespace monitor_internal;

namespace {

// One kind code goes to the filling, the expanding and the adding calls alike, so that the trees
// show and the lists accept by the same rule.
constexpr int kSensorKind = 1049;

// "MonitorDialog": the values (tree 103, list 110) and the argument (tree 111, list 112) picked from the model
// tree, the title, the pens, the option byte and the plotting-window flag.
class MonitorDialog : public QDialog {
public:
    // Builds the controls first, then connects them, fills the trees and sets the mode last.
    // SetArgumentMode uses both trees and both lists, so these must exist before a mode button can
    // report a change.
    explicit MonitorDialog(QWidget* parent) : QDialog(parent)
    {
        setObjectName("MonitorDialog");
        setWindowTitle(qt(resourceText(18, "Монитор")));
        // Done at each opening, so that the first default colour follows the background of the
        // moment. White (255, 255, 255) gives black; a grey of 128 lies within 117 to 137 and
        // leaves the colour as it was.
        AdaptFirstCurveColour();
        // Paired with ReleaseUser in the destructor; it comes before the first Icon call below.
        vdtree::ObjectImages::instance().AddUser();
        auto* layout = new QVBoxLayout(this);
        // The title field with its caption, the one the monitor's curve list gives its title field.
        auto* titleRow = new QHBoxLayout;
        auto* titleCaption = new QLabel(qt(resourceText(262, "Заголовок")) + ":", this);
        titleCaption->setObjectName("c102caption");
        title_ = new QLineEdit(this);
        // A control's name is "c" and its number, the number by which the comments on the methods
        // below call it: c108 is 108.
        title_->setObjectName("c102");
        titleCaption->setBuddy(title_);
        titleRow->addWidget(titleCaption);
        titleRow->addWidget(title_, 1);
        layout->addLayout(titleRow);
        auto* modes = new QHBoxLayout;
        valuesMode_ = new QRadioButton(QString::fromUtf8("Значения"), this);
        valuesMode_->setObjectName("c104");
        argumentMode_ = new QRadioButton(QString::fromUtf8("Аргумент"), this);
        argumentMode_->setObjectName("c105");
        modes->addWidget(valuesMode_);
        modes->addWidget(argumentMode_);
        // A picture of what the dialog chooses, a sensor (it has no command); a blank button said nothing.
        auto* picture = new QPushButton(this);
        picture->setObjectName("c106");
        picture->setFixedSize(75, 23);
        picture->setIcon(vdtree::ObjectImages::instance().Icon(vdtree::TypeImageIndex(1015)));
        // Without a click handler the button has nothing to do with the focus, so Tab passes it
        // by.
        picture->setFocusPolicy(Qt::NoFocus);
        modes->addWidget(picture);
        layout->addLayout(modes);
        auto* panes = new QHBoxLayout;
        valueTree_ = makeTree("c103");
        argumentTree_ = makeTree("c111");
        values_ = makeList("c110");
        argument_ = makeList("c112");
        auto* buttons = new QVBoxLayout;
        auto* add = new QPushButton(">>", this);
        add->setObjectName("c108");
        auto* remove = new QPushButton("<<", this);
        remove->setObjectName("c109");
        auto* pens = new QPushButton(QString::fromUtf8("Перья..."), this);
        pens->setObjectName("c107");
        buttons->addStretch();
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addWidget(pens);
        buttons->addStretch();
        panes->addWidget(valueTree_);
        panes->addWidget(argumentTree_);
        panes->addLayout(buttons);
        panes->addWidget(values_);
        panes->addWidget(argument_);
        layout->addLayout(panes);
        options_ = new QCheckBox(QString::fromUtf8("Прореживать точки"), this);
        options_->setObjectName("c400");
        // The box starts from the shared colour record, and accept writes it back there, so the
        // last confirmed choice is offered at the next opening.
        options_->setChecked(CurveColours().options != 0);
        layout->addWidget(options_);
        graph_ = new QCheckBox(QString::fromUtf8("В окне графиков"), this);
        graph_->setObjectName("c500");
        layout->addWidget(graph_);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        box->button(QDialogButtonBox::Ok)->setObjectName("c1");
        box->button(QDialogButtonBox::Cancel)->setObjectName("c2");
        layout->addWidget(box);
        QObject::connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
        QObject::connect(add, &QPushButton::clicked, this, [this] { Add(); });
        QObject::connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
        QObject::connect(pens, &QPushButton::clicked, this, [this] { Pens(); });
        // One connection serves both buttons: radio buttons of one parent exclude each other, so
        // checking the argument button unchecks this one and toggled arrives with false.
        QObject::connect(valuesMode_, &QRadioButton::toggled, this, [this](bool on) { SetArgumentMode(!on); });
        // The mode is read at the double click, not here. The tree of the other mode is hidden, so
        // the tree that was clicked is the one the mode selects. The argument list is emptied
        // first because a new argument replaces the old one.
        for (QTreeWidget* tree : {valueTree_, argumentTree_})
            QObject::connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
                if (argumentMode())
                    argument_->clear();
                objmenu::AddSelectedTreeObjectToList(argumentMode() ? argumentTree_ : valueTree_,
                                                     argumentMode() ? argument_ : values_, kSensorKind);
            });
        dmsObjectStore* store = dmsObjectStore::Current();
        dmsPassport* root = store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
        objmenu::FillObjectTree(valueTree_, root, kSensorKind);
        objmenu::FillObjectTree(argumentTree_, root, kSensorKind);
        // The expand handler gives tips to the children of an item being opened; the root and its
        // first level are there from the start and get theirs here.
        tipTree(valueTree_);
        tipTree(argumentTree_);
        // The button was unchecked until now, so this already calls SetArgumentMode(false) through
        // toggled; the direct call after it keeps the first state independent of the signal.
        valuesMode_->setChecked(true);
        SetArgumentMode(false);
        resize(720, 440);
    }
    ~MonitorDialog() override { vdtree::ObjectImages::instance().ReleaseUser(); }

    bool argumentMode() const { return argumentMode_->isChecked(); }
    // Switching hides controls but empties no list: values and argument both survive it, and
    // accept reads both whatever the mode. Just the selection of the tree coming into view is
    // dropped.
    void SetArgumentMode(bool on)
    {
        valueTree_->setVisible(!on);
        values_->setVisible(!on);
        argumentTree_->setVisible(on);
        argument_->setVisible(on);
        (on ? argumentTree_ : valueTree_)->clearSelection();
    }
    // 108: the tree's selection into the active list; an object with sub-objects gives its sensors in value mode;
    // the argument is one object only.
    void Add()
    {
        if (argumentMode()) {
            // Emptied before adding, so a press that adds nothing leaves no argument, which Pens
            // then names as time.
            argument_->clear();
            objmenu::AddTreeSelectionToList(argumentTree_, argument_, kSensorKind, false, false, false);
            // A branch is no argument.
            if (argument_->count() > 0 && !dynamic_cast<dmsSensor*>(objmenu::ListItemObject(argument_->item(0))))
                argument_->clear();
        } else {
            objmenu::AddTreeSelectionToList(valueTree_, values_, kSensorKind, false, true, false);
        }
    }
    // 109 and the Delete key.
    void Remove() { objmenu::RemoveSelectedListItems(argumentMode() ? argument_ : values_); }
    // 107: the shared pens, one per value and the argument's last.
    void Pens()
    {
        // The pens are laid out by list position: with two values, slots 0 and 1 are theirs and
        // slot 2 is the argument's. The arrays stay shared after the pen dialog until accept or
        // reject frees them.
        const int m = values_->count();
        if (m == 0)
            return;
        // Makes room for the names before they are written by index below; the extra slot is the
        // argument's.
        AllocatePenArrays(m + 1);
        PenArrays& shared = SharedPens();
        for (int i = 0; i < m; ++i)
            shared.names[std::size_t(i)] = toUtf8(FullDottedName(objmenu::ListItemObject(values_->item(i))));
        shared.names[std::size_t(m)] = argument_->count() > 0
                                           ? toUtf8(FullDottedName(objmenu::ListItemObject(argument_->item(0))))
                                           : toUtf8(resourceText(36, "Время"));
        RunSelectMonitorPen(this);
        setFocus();
    }
    void accept() override
    {
        MonitorRequest& request = SharedMonitorRequest();
        // Without values there is nothing to show: done(0) ends the dialog with the Rejected
        // result, so RunMonitorDialog opens no window.
        const int m = values_->count();
        if (m == 0) {
            done(0);
            return;
        }
        request.names.clear();
        for (int i = 0; i < m; ++i)
            request.names.push_back(FullDottedName(objmenu::ListItemObject(values_->item(i))));
        // An empty name stands for no chosen argument.
        request.argumentName =
            argument_->count() > 0 ? FullDottedName(objmenu::ListItemObject(argument_->item(0))) : std::string();
        request.title = fromUtf8(title_->text().trimmed().toStdString());
        PenArrays& shared = SharedPens();
        request.pens.clear();
        // The pens count only if they were set for the present number of values. Set for two
        // values there are three; if a third value is added afterwards four are expected, and the
        // request goes out without pens.
        if (shared.pens.size() == std::size_t(m) + 1) {
            // The order changes here: the shared arrays keep the argument last, the request wants
            // it first, as column 0 of the diagram. Shared pens A, B, argument become argument, A,
            // B.
            request.pens.push_back(shared.pens[std::size_t(m)]);
            for (int i = 0; i < m; ++i)
                request.pens.push_back(shared.pens[std::size_t(i)]);
        }
        // Freed once copied. The openers of table and result monitors take shared pens whenever
        // they find two or more, so pens left here would turn up in a monitor they were not chosen
        // for.
        FreePenArrays();
        // The one box has two uses: the shared record keeps it as the next default, the request
        // applies it to this monitor.
        EditableCurveColours().options = options_->isChecked() ? 1 : 0;
        request.thinning = options_->isChecked();
        request.plotter = graph_->isChecked();
        QDialog::accept();
    }
    // Cancel, Escape and the window's close button come through here. RunMonitorDialog returns at
    // once after a rejection, so the shared request is emptied here.
    void reject() override
    {
        FreePenArrays();
        SharedMonitorRequest().Reset();
        QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QListWidget* active = argumentMode() ? argument_ : values_;
        // The focus test ties Delete to the active list; pressed in a tree, it goes on to QDialog
        // and removes nothing.
        if (event->key() == Qt::Key_Delete && active->hasFocus()) {
            Remove();
            return;
        }
        // Needed for the keys QDialog handles itself, such as Enter and Escape.
        QDialog::keyPressEvent(event);
    }

private:
    QTreeWidget* makeTree(const char* name)
    {
        auto* tree = new QTreeWidget(this);
        tree->setObjectName(name);
        tree->setHeaderHidden(true);
        // The expansion runs before the tips, since it may change the children that tipChildren
        // walks over.
        QObject::connect(tree, &QTreeWidget::itemExpanded, this, [tree](QTreeWidgetItem* item) {
            objmenu::OnTreeItemExpand(tree, item, kSensorKind);
            tipChildren(item);
        });
        QObject::connect(tree, &QTreeWidget::itemCollapsed, this,
                         [tree](QTreeWidgetItem* item) { objmenu::OnTreeItemCollapse(tree, item); });
        return tree;
    }
    // The tip of a tree item is its object's name.
    static void tipChildren(QTreeWidgetItem* item)
    {
        // The item is tested in the loop condition, so a null item simply gives no tips; a child
        // without an object keeps none.
        for (int i = 0; item && i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            if (dmsPassport* object = objmenu::TreeItemObject(child))
                child->setToolTip(0, qt(object->GetName()));
        }
    }
    static void tipTree(QTreeWidget* tree)
    {
        // An empty tree, as when there is no model root to fill it from, has no item 0 to use
        // below.
        if (tree->topLevelItemCount() == 0)
            return;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        root->setToolTip(0, root->text(0));
        tipChildren(root);
    }
    QListWidget* makeList(const char* name)
    {
        auto* list = new QListWidget(this);
        list->setObjectName(name);
        // Several rows can be marked at once, and Remove takes them together.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return list;
    }

    // The dialog is the Qt parent of these controls and deletes them; the pointers do not own.
    QLineEdit* title_ = nullptr;
    QRadioButton* valuesMode_ = nullptr;
    QRadioButton* argumentMode_ = nullptr;
    QTreeWidget* valueTree_ = nullptr;
    QTreeWidget* argumentTree_ = nullptr;
    // The row order matters: it becomes the order of the request's names and pens, and so of the
    // curves.
    QListWidget* values_ = nullptr;
    QListWidget* argument_ = nullptr;
    QCheckBox* options_ = nullptr;
    QCheckBox* graph_ = nullptr;
};

}  // namespace

// Runs the dialog and opens what it left in the shared request. The result is null without a model
// store, after a cancel or an empty value list, and when the window cannot be opened or gets no
// graphs.
MonitorWindow* RunMonitorDialog()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return nullptr;
    MonitorRequest& request = SharedMonitorRequest();
    // Clears what an earlier opener may have left, since the dialog sets some of the fields only.
    request.Reset();
    MonitorWindow* window = nullptr;
    {
        // The inner block destroys the dialog, and so releases its images, before the monitor
        // window is made.
        MonitorDialog dialog(vd::window::frameWidget());
        if (vdwin::runModal(dialog) != QDialog::Accepted)
            return nullptr;
    }
    window = openRequested(request, false);
    // Emptied only now, because openRequested works on this same object by reference.
    request.Reset();
    return window;
}

void InstallMonitorCommands()
{
    // The returned window is not needed: its sub-window in the frame holds it and is deleted on
    // closing.
    InstallFrameCommandHandler(1311, [](vdFrameWindow&) { RunMonitorDialog(); });
    // Closes the monitors of the current project and those that have no manager; monitors of other
    // projects stay open.
    InstallFrameCommandHandler(2320, [](vdFrameWindow&) { CloseProjectMonitors(); });
}

}  // namespace vdmon
