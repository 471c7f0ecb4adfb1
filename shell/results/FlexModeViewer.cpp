/*
 * Lets a user pick a flexible body's form from a list of frequencies and has the mode-shape
 * display draw or animate it. OpenModeViewer checks the set of open bodies, builds the form list
 * and the display, and hands both to a dialog that deletes itself once closed. Choosing a row, by
 * hand or through the step buttons, ends in onCurrentFormChanged, which reads the form number at
 * the same index of forms_. Showing the dialog puts the body's address in the set; closing takes
 * it out and returns the display to the undeformed shape.
 */
#include "shell/results/FlexModeViewer.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>
#include <QVariant>

#include <set>

#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/tables/ModelString.h"
#include "base/TextCodec.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/ui/ModeShapeView.h"
#include "model/core/CoreServices.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "solver/atoms/AtomFlexData.h"

namespace vdresp {
namespace {

// The addresses serve as keys and are not dereferenced here. Lookup and insertion must use the
// same pointer type converted to void, since a pointer to a base class of the body can hold a
// different address.
std::set<const void*>& openViewers()
{
    static std::set<const void*> open;
    return open;
}

QPushButton* button(const char* name, const char* text, QWidget* parent)
{
    auto* made = new QPushButton(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// The project current when the viewer opened: when it closes (6025), or its store is replaced by a model read
// again (6024 with another store), the old objects go right after the broadcast, the viewer's body with them.
class ProjectWatch : public BroadcastListener {
public:
    // With no project current, manager_ stays null, nothing is registered and the watch remains
    // idle.
    explicit ProjectWatch(dlgViewMode& viewer)
        : viewer_(viewer), manager_(vdManager_5s::Current()), store_(manager_ ? manager_->Store() : nullptr)
    {
        if (vdShell_0E* shell = vdShell_0E::Instance(); shell && manager_)
            shell->AddBroadcastListener(this);
    }
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        // Broadcasts that arrive while another project is current do not concern this viewer. A
        // null manager_ also means the viewer has already been told to close.
        if (!manager_ || vdManager_5s::Current() != manager_)
            return;
        // The store pointer is only compared. A 6024 that finds the same store leaves the viewer
        // open, because the body still belongs to it.
        if (message == 6025 || (message == 6024 && manager_->Store() != store_)) {
            // Cleared before the close so that a later broadcast cannot trigger a second one.
            // close() runs closeEvent at once, which resets the display while the body still
            // exists.
            manager_ = nullptr;
            viewer_.close();
        }
    }

private:
    dlgViewMode& viewer_;
    const vdManager_5s* manager_;
    const dmsObjectStore* store_;
};

}  // namespace

// Both lists get modeCount entries, so one row index serves for either. With a modeCount of 3 and
// two stored frequencies, the third row shows 0 and still has form number 2.
FormList FormsOf(const dmsFlexBody& body)
{
    FormList forms;
    const AtomFlexData* data = body.ModalData();
    if (!data)
        return forms;
    for (std::int32_t i = 0; i < data->modeCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        forms.frequencies.push_back(k < data->frequencies.size() ? data->frequencies[k] : 0.0);
        forms.formNumbers.push_back(k);
    }
    return forms;
}

bool IsModeViewerOpen(const void* body) { return openViewers().count(body) != 0; }

// The watch gets a reference to a dialog still under construction, which is fine because its
// constructor only stores it. The body is not entered as open here but in showEvent.
dlgViewMode::dlgViewMode(const void* body, const std::string& bodyName, FormList forms,
                         std::unique_ptr<Mekvora::FlexBody::IModeShapeView> visualization, QWidget* parent)
    : QDialog(parent), visualization_(std::move(visualization)), projectWatch_(std::make_unique<ProjectWatch>(*this)),
      body_(body), forms_(std::move(forms))
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("dlgViewMode"));
    // The size is set before the centring below, which reads rect().
    setFixedSize(300, 420);
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("widget"));
    area->setGeometry(10, 10, 281, 401);
    auto* column = new QVBoxLayout(area);
    column->setObjectName(QStringLiteral("verticalLayout_4"));
    column->setContentsMargins(0, 0, 0, 0);

    auto* head = new QVBoxLayout;
    head->setObjectName(QStringLiteral("verticalLayout_3"));
    auto* titleRow = new QHBoxLayout;
    titleRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    auto* title = new QLabel(QStringLiteral("Расчетные формы"), area);
    title->setObjectName(QStringLiteral("label"));
    QFont bold;
    bold.setPointSize(10);
    bold.setBold(true);
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    titleRow->addWidget(title);
    titleRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    head->addLayout(titleRow);
    auto* controlRow = new QHBoxLayout;
    controlRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    auto* control = new QLabel(QStringLiteral("Управление просмотром:"), area);
    control->setObjectName(QStringLiteral("label_2"));
    QFont ten;
    ten.setPointSize(10);
    control->setFont(ten);
    controlRow->addWidget(control);
    auto* line = new QFrame(area);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    controlRow->addWidget(line);
    head->addLayout(controlRow);
    column->addLayout(head);

    auto* body2 = new QVBoxLayout;
    body2->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_3"));
    buttons->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* grid = new QVBoxLayout;
    grid->setObjectName(QStringLiteral("verticalLayout"));
    auto* top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    QPushButton* start = button("start_Button", "Старт", area);
    QPushButton* next = button("next_Button", "Следующая", area);
    top->addWidget(start);
    top->addWidget(next);
    auto* bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    QPushButton* stop = button("stop_Button", "Стоп", area);
    QPushButton* previous = button("prev_Button", "Предыдущая", area);
    bottom->addWidget(stop);
    bottom->addWidget(previous);
    grid->addLayout(top);
    grid->addLayout(bottom);
    buttons->addLayout(grid);
    buttons->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    body2->addLayout(buttons);
    table_ = new QTableView(area);
    table_->setObjectName(QStringLiteral("input"));
    body2->addWidget(table_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, area);
    box->setObjectName(QStringLiteral("buttonBox"));
    body2->addWidget(box);
    column->addLayout(body2);

    setWindowTitle(QStringLiteral("Просмотр форм упругого тела ") + QString::fromStdString(bodyName));

    // Centred on the screen that holds the centre of the main frame window.
    QScreen* screen = nullptr;
    // screenAt gives null when the frame's centre lies on no screen, for instance with the window
    // dragged partly off; the first screen is then used.
    if (QWidget* frame = vd::window::frameWidget())
        screen = QGuiApplication::screenAt(frame->mapToGlobal(frame->rect().center()));
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    // Half the dialog's size is taken from the screen's centre to get the top left corner. On a
    // 1920 by 1080 screen at the origin that is (959, 539) minus (149, 209), so (810, 330).
    if (screen)
        move(screen->geometry().center() - rect().center());

    model_ = new vd::window::ModelString(table_, QStringLiteral("Частота, Hz"));
    // Edits stay in the list's texts: the buttons find their form through the row number in
    // forms_, not through the text.
    model_->setEditable(true);
    vd::window::setupTableView(table_, model_);
    connect(start, &QPushButton::clicked, this, &dlgViewMode::startAnimation);
    connect(stop, &QPushButton::clicked, this, &dlgViewMode::stopAnimation);
    connect(next, &QPushButton::clicked, this, &dlgViewMode::selectNextForm);
    connect(previous, &QPushButton::clicked, this, &dlgViewMode::selectPreviousForm);
    // Connected after setupTableView because a Qt view gets a new selection model whenever a model
    // is set on it; a connection made earlier would be to the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &dlgViewMode::onCurrentFormChanged);
    // OK and Cancel do the same: there is no result to accept, and both go through closeEvent.
    connect(box, &QDialogButtonBox::accepted, this, &QWidget::close);
    connect(box, &QDialogButtonBox::rejected, this, &QWidget::close);
}

// Covers a dialog destroyed without being closed, for instance along with its parent. Erasing an
// address that closeEvent already removed does nothing.
dlgViewMode::~dlgViewMode() { openViewers().erase(body_); }

// Qt can send this event more than once, for instance after the window was minimised. The set
// ignores the repeated address and the list is filled again from forms_.
void dlgViewMode::showEvent(QShowEvent* event)
{
    openViewers().insert(body_);
    fillFormList();
    QDialog::showEvent(event);
}

void dlgViewMode::fillFormList()
{
    std::vector<QString> texts;
    // QVariant writes the number with a decimal point whatever the locale.
    for (double f : forms_.frequencies)
        texts.push_back(QVariant(f).toString());
    model_->setTexts(std::move(texts));
}

// Returns -1 when no row is current or the index lies beyond the model's rows, so callers need
// only test the sign.
int dlgViewMode::currentRow() const
{
    const QModelIndex index = table_->currentIndex();
    return index.isValid() && index.row() < model_->rowCount() ? index.row() : -1;
}

// Changing the current index emits currentChanged, so the step buttons update the display through
// onCurrentFormChanged and need not call it themselves.
void dlgViewMode::selectRow(int row) { table_->setCurrentIndex(model_->index(row, 0)); }

void dlgViewMode::startAnimation()
{
    // Without a current row the button does nothing. The row is also checked against formNumbers,
    // because the model's row count is a separate number.
    const int row = currentRow();
    if (row < 0 || !visualization_ || static_cast<std::size_t>(row) >= forms_.formNumbers.size())
        return;
    visualization_->start(forms_.formNumbers[static_cast<std::size_t>(row)]);
}

void dlgViewMode::stopAnimation()
{
    if (visualization_)
        visualization_->stop();
}

void dlgViewMode::selectNextForm()
{
    const int row = currentRow();
    // With nothing selected yet the first step goes to row 0. At the last row the selection stays
    // where it is and does not wrap.
    if (row < 0) {
        if (model_->rowCount() > 0)
            selectRow(0);
        return;
    }
    if (row + 1 < model_->rowCount())
        selectRow(row + 1);
}

void dlgViewMode::selectPreviousForm()
{
    // Row 0 and the -1 of no selection both fail the test, so stepping back neither wraps nor
    // selects anything by itself.
    const int row = currentRow();
    if (row > 0)
        selectRow(row - 1);
}

void dlgViewMode::onCurrentFormChanged()
{
    if (!visualization_)
        return;
    // Qt has already stored the new current index when this slot runs, so startAnimation reads the
    // newly chosen row. If no row is current, the animation stays stopped.
    if (visualization_->isRunning()) {
        // The animation follows the selection.
        visualization_->stop();
        startAnimation();
        return;
    }
    const int row = currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < forms_.formNumbers.size())
        visualization_->showStill(forms_.formNumbers[static_cast<std::size_t>(row)]);
}

void dlgViewMode::closeEvent(QCloseEvent* event)
{
    if (visualization_) {
        // Stopped first, so that the undeformed shape is the last one asked of the display.
        visualization_->stop();
        visualization_->showUndeformed();
    }
    // Deletion on close is deferred to the event loop, so the address is released here and the
    // body can be opened again at once.
    openViewers().erase(body_);
    QDialog::closeEvent(event);
}

bool OpenModeViewer(dmsFlexBody* body)
{
    // The test comes before the display is made, so a refused call leaves the open viewer's
    // display alone.
    if (!body || IsModeViewerOpen(body))
        return false;
    std::unique_ptr<Mekvora::FlexBody::IModeShapeView> visualization = Mekvora::FlexBody::MakeModeShapeView(*body);
    auto* dialog = new dlgViewMode(body, toUtf8(FullDottedName(body)), FormsOf(*body), std::move(visualization),
                                   vd::window::frameWidget());
    // No pointer to the dialog is kept: it frees itself, and the display it owns, after closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return true;
}

}  // namespace vdresp
