/*
 * Lets the user set up a sliding tolerance optimisation and passes the settings to and from the
 * host through the shared bridge. The constructor builds the widgets and then binds two operations
 * to the bridge: one fills the dialog from the host's record, the other reads it back. Objects
 * picked in the tree go into the current tab, and the OK button reads the record, asks the host to
 * judge it and closes only on its consent. Tab order, label order and the table array are tied
 * together by index, so a change to one needs a change to the others.
 */
#include "PrePostUI/dlgs/legacy/OptimizeSlideDlg.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "PrePostUI/dlgs/legacy/ObjectTree.h"
#include "PrePostUI/dlgs/legacy/OptimizeSlideBridge.h"
#include "base/TextCodec.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

// Used both to fill the tree and to filter its selection, so the two must agree on the kind.
constexpr int kSensorKind = 1015;

QString shown(const std::string& cp1251) { return QString::fromStdString(toUtf8(cp1251)); }
// The reverse of shown: what goes out to the host is turned back into the model's 8-bit text.
std::string native(const QString& text) { return fromUtf8(text.toStdString()); }
// A null handle gives an empty icon, whose pixmap is null too, so a label that receives it is
// cleared.
QIcon iconOf(void* handle) { return handle ? *static_cast<QIcon*>(handle) : QIcon(); }

QLineEdit* cellEdit(QTableWidget* table, int row, int column)
{
    // Gives null when the cell has no widget or lies outside the table, since qobject_cast passes
    // null through.
    return qobject_cast<QLineEdit*>(table->cellWidget(row, column));
}

// The cells are line edit widgets and not table items, so their text has to be reached through
// cellEdit; item() would find nothing. The table owns the edits and deletes them with their rows.
void addRow(QTableWidget* table)
{
    const int row = table->rowCount();
    table->insertRow(row);
    for (int c = 0; c < table->columnCount(); ++c) {
        auto* edit = new QLineEdit(table);
        edit->setFrame(false);
        table->setCellWidget(row, c, edit);
    }
}

QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& headers, int width)
{
    // The number of headers fixes the number of columns, and the loops that fill and read the
    // table rely on that: three for the targets, two for each kind of constraint.
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setFrameShape(QFrame::NoFrame);
    t->setEditTriggers(QAbstractItemView::AllEditTriggers);
    t->horizontalHeader()->setMinimumSectionSize(100);
    t->horizontalHeader()->setDefaultSectionSize(width);
    t->verticalHeader()->hide();
    return t;
}

}  // namespace

OptimizeSlideDlg::OptimizeSlideDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OptimizeSlideDialog"));
    setFont(QFont(QStringLiteral("Arial"), 10));
    setFixedSize(805, 521);
    // Qt honours the removal of single title bar buttons only when CustomizeWindowHint is set.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) &
                   ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));
    setStyleSheet(QStringLiteral("QToolTip { border: 1px solid gray; }"));
    auto* outer = new QHBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("objectsGB"));
    group->setFixedWidth(200);
    auto* groupLayout = new QVBoxLayout(group);
    tree_ = new QMekvoraTree;
    tree_->setFont(font());
    tree_->root = nullptr;
    tree_->mode = 0;
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    groupLayout->insertWidget(0, tree_);
    add_ = new QPushButton(group);
    add_->setObjectName(QStringLiteral("addObjBtn"));
    // A push button in a dialog is an auto-default one, so Enter in a line edit would otherwise
    // press it and add an object.
    add_->setAutoDefault(false);
    groupLayout->addWidget(add_);
    outer->addWidget(group);

    auto* column = new QVBoxLayout;
    auto* grid = new QGridLayout;
    const auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // Made before any layout because they are placed by index: 0 to 3 go to the upper grid, 4 and
    // 5 to the criterion page, 6 to 9 to the options page.
    for (QLabel*& l : labels_)
        l = new QLabel(this);
    const char* const buttonNames[] = {"remarkTB", "okTB", "cancelTB", "helpTB", "chooseComTB"};
    for (int i = 0; i < 5; ++i) {
        buttons_[i] = new QToolButton(this);
        buttons_[i]->setObjectName(QString::fromLatin1(buttonNames[i]));
        buttons_[i]->setFixedSize(32, 32);
        buttons_[i]->setIconSize(QSize(24, 24));
        buttons_[i]->setAutoRaise(true);
        // An icon-only tool button shows its text while it has no icon, so this stands in until
        // fillSetupDialog supplies one.
        buttons_[i]->setText(QStringLiteral("later\n(%1)").arg(i + 1));
    }
    com_ = line("comLE");
    compCom_ = line("compComLE");
    eps_ = line("epsLE");
    iters_ = line("itersLE");
    grid->addWidget(labels_[0], 0, 0);
    grid->addWidget(com_, 0, 1, 1, 2);
    for (int i = 0; i < 4; ++i)
        grid->addWidget(buttons_[i], 0, 3 + i);
    grid->addWidget(labels_[1], 1, 0);
    grid->addWidget(compCom_, 1, 1, 1, 5);
    grid->addWidget(buttons_[4], 1, 6);
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed), 2, 0, 1, 7);
    grid->addWidget(labels_[2], 3, 0);
    grid->addWidget(eps_, 3, 1);
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 2);
    grid->addWidget(labels_[3], 3, 3, 1, 2);
    grid->addWidget(iters_, 3, 5, 1, 2);
    column->addLayout(grid);
    column->addSpacing(10);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabWidget"));
    tabs_->setElideMode(Qt::ElideRight);
    auto* criterion = new QWidget;
    auto* critLayout = new QGridLayout(criterion);
    critLayout->setContentsMargins(9, 20, 9, 9);
    auto* frame = new QFrame(criterion);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumHeight(24);
    frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    critIco_ = new QLabel(frame);
    critIco_->setObjectName(QStringLiteral("critIco"));
    critIco_->setFixedSize(24, 24);
    critName_ = new QLabel(frame);
    critName_->setObjectName(QStringLiteral("critName"));
    // The ignored height keeps the label's text from stretching the frame.
    critName_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    frameLayout->addWidget(critIco_);
    frameLayout->addWidget(critName_, 1);
    critMin_ = new QRadioButton(criterion);
    critMin_->setObjectName(QStringLiteral("critMinRB"));
    critMax_ = new QRadioButton(criterion);
    critMax_->setObjectName(QStringLiteral("critMaxRB"));
    // The two radio buttons share a parent and so exclude each other; checking one is enough to
    // clear the other, which fillSetupDialog relies on.
    critMax_->setChecked(true);
    critLayout->addWidget(labels_[4], 0, 0);
    critLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 1);
    critLayout->addWidget(frame, 0, 2);
    critLayout->addItem(new QSpacerItem(200, 10, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 3);
    critLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed), 1, 0);
    critLayout->addWidget(labels_[5], 2, 0, 2, 2);
    critLayout->addWidget(critMin_, 2, 2);
    critLayout->addWidget(critMax_, 3, 2);
    critLayout->setRowStretch(4, 1);
    tabs_->addTab(criterion, QString());
    tables_[0] = makeTable(nullptr, "targetsTable", {QString(), QString(), QString()}, 190);
    tables_[1] = makeTable(nullptr, "eqConstrTable", {QString(), QString()}, 285);
    tables_[2] = makeTable(nullptr, "nonEqConstrTable", {QString(), QString()}, 285);
    tables_[2]->verticalHeader()->setHighlightSections(false);
    // The criterion page is already tab 0, so tables_[0] to tables_[2] become tabs 1 to 3 and the
    // options page becomes tab 4. The table lookup, the tab titles and selectObject depend on this
    // order.
    for (QTableWidget* t : tables_) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(t);
        tabs_->addTab(page, QString());
    }
    auto* optionsPage = new QWidget;
    auto* options = new QGridLayout(optionsPage);
    options->setVerticalSpacing(10);
    options->setContentsMargins(9, 15, 9, 9);
    const char* const optionNames[] = {"tLE", "alphaLE", "betaLE", "gammaLE"};
    for (int i = 0; i < 4; ++i) {
        options_[i] = line(optionNames[i]);
        labels_[6 + i]->setTextFormat(Qt::RichText);
        options->addWidget(labels_[6 + i], i, 0);
        options->addWidget(options_[i], i, 1);
    }
    options_[0]->setMaximumWidth(200);
    options->setRowStretch(4, 1);
    tabs_->addTab(optionsPage, QString());
    tabs_->setCurrentIndex(0);
    column->addWidget(tabs_);
    outer->addLayout(column);
    // Has to wait until here, as it sets texts on the group box, labels, tables and all five tabs.
    retranslate();

    connect(add_, &QPushButton::clicked, this, &OptimizeSlideDlg::selectObject);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &OptimizeSlideDlg::selectObject);
    connect(buttons_[0], &QToolButton::clicked, this, &OptimizeSlideDlg::showRemarkDlg);
    connect(buttons_[1], &QToolButton::clicked, this, &OptimizeSlideDlg::tryAccept);
    connect(buttons_[2], &QToolButton::clicked, this, &QDialog::reject);
    connect(buttons_[3], &QToolButton::clicked, this, &OptimizeSlideDlg::showHelp);
    connect(buttons_[4], &QToolButton::clicked, this, &OptimizeSlideDlg::chooseCommand);
    // Bound last, when every widget exists, so that a call from the host finds a complete dialog.
    // Both operations capture this pointer and must not outlive the dialog.
    bridge_ = OptimizeSlideBridge::acquire();
    bridge_->fillSetupDialog = [this](const OptimizeSlideSetupData& data) { fillSetupDialog(data); };
    bridge_->readSetupDialog = [this](OptimizeSlideSettings& settings) { return readSetupDialog(settings); };
    bridge_->setupDialog = this;
}

// The record survives this dialog if another user still holds a reference, so the operations that
// point here are cleared first. They must be cleared before the release, which may free the record
// and leave bridge_ dangling.
OptimizeSlideDlg::~OptimizeSlideDlg()
{
    bridge_->fillSetupDialog = nullptr;
    bridge_->readSetupDialog = nullptr;
    bridge_->setupDialog = nullptr;
    OptimizeSlideBridge::release();
}

// Sets only fixed captions and leaves typed text alone, so it can run again at a language change
// while the dialog is in use.
void OptimizeSlideDlg::retranslate()
{
    setWindowTitle(tr("Settings for sliding tolerance optimization"));
    findChild<QGroupBox*>(QStringLiteral("objectsGB"))->setTitle(tr(" Project objects "));
    add_->setText(tr("Add ->"));
    const char* const texts[] = {"Command name:",
                                 "To do:",
                                 "Absolute\ntolerance:",
                                 "Number of\niterations:",
                                 "Sensor:",
                                 "Type:",
                                 "Distance from vertexes of<br>polytope to initial point (<i><b>t</b></i>):",
                                 "Reflection factor (<i><b>alpha</b></i>):",
                                 "Contraction factor (<i><b>beta</b></i>):",
                                 "Expansion factor (<i><b>gamma</b></i>):"};
    // Text i belongs to labels_[i], so a new label needs its place in both arrays. The breaks and
    // bold marks in the last four need the rich text format set in the constructor.
    for (int i = 0; i < 10; ++i)
        labels_[i]->setText(tr(texts[i]));
    critMin_->setText(tr("minimum"));
    critMax_->setText(tr("maximum"));
    const char* const tabTitles[] = {"Criterion", "Targets", "\"Equal\" constraints", "\"Not equal\" constraints",
                                     "Options"};
    for (int i = 0; i < 5; ++i)
        tabs_->setTabText(i, tr(tabTitles[i]));
    tables_[0]->setHorizontalHeaderLabels({tr("Scalar"), tr("Minimum"), tr("Maximum")});
    tables_[1]->setHorizontalHeaderLabels({tr("Sensor"), tr("Weight")});
    tables_[2]->setHorizontalHeaderLabels({tr("Sensor"), tr("Weight")});
}

// The criterion tab (0) and the options tab (4) have no table and give null; tab 2, for example,
// gives tables_[1].
QTableWidget* OptimizeSlideDlg::table(int tab) const { return tab >= 1 && tab <= 3 ? tables_[tab - 1] : nullptr; }

QLineEdit* OptimizeSlideDlg::field(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

int OptimizeSlideDlg::exec()
{
    // The command name is focused and selected, so the first typed character replaces it.
    com_->setFocus(Qt::OtherFocusReason);
    com_->selectAll();
    return QDialog::exec();
}

// Replaces the whole content of the dialog: the rows of the three tables are dropped and rebuilt
// from the record.
void OptimizeSlideDlg::fillSetupDialog(const OptimizeSlideSetupData& data)
{
    com_->setText(shown(data.commandName));
    compCom_->setText(shown(data.commandToRun));
    eps_->setText(shown(data.tolerance));
    iters_->setText(shown(data.iterations));
    for (int i = 0; i < 5; ++i) {
        buttons_[i]->setIcon(iconOf(data.buttons[i].icon));
        buttons_[i]->setToolTip(shown(data.buttons[i].toolTip));
    }
    critIco_->setPixmap(iconOf(data.criterionIcon).pixmap(24, 24));
    // Escaped so that a name such as a<b is not taken for a tag once the bold mark is put around
    // it. readSetupDialog undoes both by parsing the label as HTML.
    const QString name = shown(data.criterionName).toHtmlEscaped();
    critName_->setText(data.criterionBold ? QStringLiteral("<b>") + name + QStringLiteral("</b>") : name);
    (data.minimise ? critMin_ : critMax_)->setChecked(true);
    // One line per table and one entry per column, in the order of tables_. readSetupDialog uses
    // the same arrangement, so the two must change together.
    const std::vector<std::string>* columns[3][3] = {{&data.targetScalars, &data.targetMinimums, &data.targetMaximums},
                                                     {&data.equalitySensors, &data.equalityWeights, nullptr},
                                                     {&data.inequalitySensors, &data.inequalityWeights, nullptr}};
    for (int t = 0; t < 3; ++t) {
        QTableWidget* table = tables_[t];
        table->setRowCount(0);
        // The first column decides the number of rows. With three sensors and two weights, the
        // third row gets an empty weight; surplus entries in a later column are not shown.
        const std::size_t rows = columns[t][0]->size();
        for (std::size_t r = 0; r < rows; ++r) {
            addRow(table);
            for (int c = 0; c < table->columnCount(); ++c) {
                const std::vector<std::string>* values = columns[t][c];
                if (values && r < values->size())
                    cellEdit(table, static_cast<int>(r), c)->setText(shown((*values)[r]));
            }
        }
    }
    const std::string* optionTexts[] = {&data.t, &data.alpha, &data.beta, &data.gamma};
    for (int i = 0; i < 4; ++i)
        options_[i]->setText(shown(*optionTexts[i]));
    tree_->Fill(kSensorKind, data.treeLevel, nullptr, 1);
}

// Collects the dialog's content into the record and stops at the first row that is only partly
// filled. On false the record holds just what was read up to that row, so the caller must not use
// it.
bool OptimizeSlideDlg::readSetupDialog(OptimizeSlideSettings& s)
{
    // Trims the ends and reduces inner runs of white space to one blank: "  run   all " is read as
    // "run all". The numeric fields below are passed on as typed.
    s.commandName = native(com_->text().simplified());
    s.commandToRun = native(compCom_->text().simplified());
    s.tolerance = native(eps_->text());
    s.iterations = native(iters_->text());
    QTextDocument document;
    // The label holds escaped text, perhaps inside a bold tag. Parsing it gives the bare name, so
    // <b>a&lt;b</b> is read as a<b.
    document.setHtml(critName_->text());
    s.criterionName = native(document.toPlainText());
    s.minimise = critMin_->isChecked();
    std::vector<std::string>* lists[3][3] = {{&s.targetScalars, &s.targetMinimums, &s.targetMaximums},
                                             {&s.equalitySensors, &s.equalityWeights, nullptr},
                                             {&s.inequalitySensors, &s.inequalityWeights, nullptr}};
    for (int t = 0; t < 3; ++t) {
        QTableWidget* table = tables_[t];
        // Bounds the column loops, so the null third entry of the two-column tables is never
        // dereferenced.
        const int columns = table->columnCount();
        // The lists are emptied first, so a record that is passed in already filled is replaced
        // and not extended.
        for (int c = 0; c < columns; ++c)
            lists[t][c]->clear();
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList texts;
            int filled = 0;
            for (int c = 0; c < columns; ++c) {
                QLineEdit* edit = cellEdit(table, r, c);
                texts << (edit ? edit->text() : QString());
                filled += texts.back().isEmpty() ? 0 : 1;
            }
            // A wholly blank row is skipped, which keeps the lists of one table equally long and
            // without gaps.
            if (filled == 0)
                continue;
            if (filled != columns) {
                tabs_->setCurrentIndex(t + 1);
                QMessageBox box(QMessageBox::Critical, windowTitle(),
                                QCoreApplication::translate("OptimizeSlideDlg", "Line %1 is incomplete").arg(r + 1),
                                QMessageBox::Ok, this);
                vdwin::runModal(box);
                return false;
            }
            for (int c = 0; c < columns; ++c)
                lists[t][c]->push_back(native(texts[c]));
        }
    }
    std::string* optionTexts[] = {&s.t, &s.alpha, &s.beta, &s.gamma};
    for (int i = 0; i < 4; ++i)
        *optionTexts[i] = native(options_[i]->text());
    return true;
}

void OptimizeSlideDlg::tryAccept()
{
    OptimizeSlideSettings settings;
    // An incomplete line has been shown: the host is not asked to judge a record read only in part.
    if (!readSetupDialog(settings))
        return;
    // Without a host operation, or when the host refuses, the dialog stays open with its content
    // untouched.
    if (bridge_->acceptSettings && bridge_->acceptSettings(settings))
        accept();
}

void OptimizeSlideDlg::chooseCommand()
{
    std::string command;
    if (bridge_->pickCommand)
        bridge_->pickCommand(static_cast<std::uintptr_t>(winId()), command);
    // An empty command leaves the field as it was; any other replaces its text.
    if (!command.empty())
        compCom_->setText(shown(command));
}

void OptimizeSlideDlg::showRemarkDlg()
{
    if (bridge_->openRemark)
        bridge_->openRemark(static_cast<std::uintptr_t>(winId()));
}

void OptimizeSlideDlg::showHelp()
{
    if (bridge_->openHelp)
        bridge_->openHelp();
}

// Puts the name of the object selected in the tree into the current tab. It serves both the Add
// button and a double click in the tree.
void OptimizeSlideDlg::selectObject()
{
    std::vector<dmsMekvoraTreeItem*> items;
    tree_->GetSelectedObjects(items, kSensorKind);
    // The tree allows one selected item, so the list is empty when nothing is selected or the item
    // is not of the sensor kind; nothing changes then.
    if (items.size() != 1)
        return;
    ObjectCaption caption;
    // Set before the call because the describer receives the caption and may read this request
    // from it.
    caption.fullName = true;
    // Without the host's describer the plain one serves.
    const auto describe =
        nativeCallbacks().DescribeObjectHook ? nativeCallbacks().DescribeObjectHook : nativeCallbacks().DescribeObject;
    if (describe)
        describe(items.front()->object, caption);
    // The unit in the caption is freed here, as only the text, icon and bold mark are used below.
    // Deleting null does nothing.
    delete caption.unit;
    const QString name = shown(caption.text);
    const int tab = tabs_->currentIndex();
    if (tab == 0) {
        const QString escaped = name.toHtmlEscaped();
        critName_->setText(caption.bold ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped);
        critIco_->setPixmap(iconOf(caption.icon).pixmap(24, 24));
    } else if (tab == 4) {
        // The name goes into the first empty option field. When all four are filled it is appended
        // to the text of the first.
        for (QLineEdit* option : options_)
            if (option->text().isEmpty()) {
                option->setText(name);
                return;
            }
        options_[0]->setText(options_[0]->text() + name);
    } else if (QTableWidget* t = table(tab)) {
        // Searches row by row from the left, so gaps are filled before the table grows. If row 1
        // is full and row 2 has only its first cell filled, the name goes into the second cell of
        // row 2.
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (QLineEdit* edit = cellEdit(t, r, c); edit && edit->text().isEmpty()) {
                    edit->setText(name);
                    return;
                }
        // Reached when the table has no rows or no empty cell. addRow puts an edit into each cell,
        // so the lookup of the new row's first cell cannot give null.
        addRow(t);
        cellEdit(t, t->rowCount() - 1, 0)->setText(name);
    }
}

void OptimizeSlideDlg::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed, so an open dialog changes its
    // captions at once.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else
        QWidget::changeEvent(event);
}

}  // namespace vd::window
