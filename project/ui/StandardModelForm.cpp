/*
 * Builds a dialog whose rows are generated from a list of parameters and write each edit straight
 * back into that list. Setting a model text refills the list and creates the rows; a changed
 * search text starts a timer that creates them again with a filter. Each row's widgets carry the
 * index of their entry as a property, and the edit slots use it to find what to change. Because
 * the list and not the widgets holds the values, rows can be thrown away and rebuilt at any moment
 * without losing input.
 */
#include "project/ui/StandardModelForm.h"

#include "project/ui/StandardModelChooser.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vd::window {

namespace {

// Shows nesting as leading spaces: indent 3 with "Mass" gives three spaces and "Mass". A negative
// indent counts as 0. The text is taken as UTF-8.
QString indented(int indent, const std::string& text)
{
    return QString(std::max(indent, 0), QLatin1Char(' ')) + QString::fromStdString(text);
}

// Model texts are shown literally; with QLabel's default format, a text that looks like HTML would
// be rendered as rich text.
QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The layout that receives the spacer takes ownership of it.
QSpacerItem* fixedSpacer(int w, int h) { return new QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Fixed); }

// Case-insensitive search in name, description and unit; the value is not searched. An empty text
// would match everything, but the caller filters only with a non-empty one.
bool matches(const StandardModelParameter& entry, const QString& text)
{
    for (const std::string* field : {&entry.name, &entry.description, &entry.unit})
        if (QString::fromStdString(*field).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

StandardModelForm::StandardModelForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<StandardModelFormUi>())
{
    setObjectName("StandardModelForm");
    resize(700, 700);
    setMinimumSize(500, 300);
    setWindowTitle(tr("Параметры типовой модели"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    ui->frame = new QFrame(this);
    ui->frame->setObjectName("frame");
    ui->frame->setFrameShape(QFrame::StyledPanel);
    ui->frame->setFrameShadow(QFrame::Sunken);
    auto* verticalLayout_2 = new QVBoxLayout(ui->frame);
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setSpacing(4);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    ui->frame_2 = new QFrame(ui->frame);
    ui->frame_2->setObjectName("frame_2");
    ui->frame_2->setFrameShape(QFrame::Panel);
    ui->frame_2->setFrameShadow(QFrame::Raised);
    auto* horizontalLayout_2 = new QHBoxLayout(ui->frame_2);
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    horizontalLayout_2->setSpacing(4);
    horizontalLayout_2->setContentsMargins(4, 4, 4, 4);
    ui->label = new QLabel(ui->frame_2);
    ui->label->setObjectName("label");
    ui->label->setPixmap(QPixmap(":/icons/assembly_parameter.png"));
    ui->label_2 = new QLabel(tr("Перевод внутреннего параметра во входной"), ui->frame_2);
    ui->label_2->setObjectName("label_2");
    horizontalLayout_2->addWidget(ui->label);
    horizontalLayout_2->addWidget(ui->label_2);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->parameters = new QScrollArea(ui->frame);
    ui->parameters->setObjectName("parameters");
    ui->parameters->setFrameShape(QFrame::NoFrame);
    ui->parameters->setWidgetResizable(true);
    // Empty placeholder, replaced by the first createWidgets.
    auto* contents = new QWidget();
    contents->setObjectName("scrollAreaWidgetContents");
    contents->setGeometry(0, 0, 680, 606);
    ui->parameters->setWidget(contents);
    verticalLayout_2->addWidget(ui->frame_2);
    verticalLayout_2->addWidget(ui->parameters);
    verticalLayout->addWidget(ui->frame);

    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(2);
    ui->search = new QLineEdit(this);
    ui->search->setObjectName("search");
    ui->search->setMinimumHeight(28);
    ui->search->setMaximumHeight(28);
    ui->search->setClearButtonEnabled(true);
    ui->search->setPlaceholderText(tr("Имя или описание параметра для поиска"));
    ui->button_accept = new QPushButton(tr("Подтвердить"), this);
    ui->button_accept->setObjectName("button_accept");
    ui->button_reject = new QPushButton(tr("Отмена"), this);
    ui->button_reject->setObjectName("button_reject");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the search
    // field would then press one and close the dialog.
    for (QPushButton* b : {ui->button_accept, ui->button_reject}) {
        b->setMinimumHeight(28);
        b->setMaximumHeight(28);
        b->setAutoDefault(false);
    }
    horizontalLayout->addWidget(ui->search);
    horizontalLayout->addItem(new QSpacerItem(16, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    horizontalLayout->addWidget(ui->button_accept);
    horizontalLayout->addWidget(ui->button_reject);
    verticalLayout->addLayout(horizontalLayout);
    setTabOrder(ui->search, ui->button_accept);
    setTabOrder(ui->button_accept, ui->button_reject);
    // Both buttons just close the dialog with a result. Edits already stand in parameters by then,
    // and neither button copies or restores them.
    connect(ui->button_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->button_reject, &QPushButton::clicked, this, &QDialog::reject);

    searchTimer = new QTimer(this);
    searchTimer->setSingleShot(true);
    searchTimer->setInterval(1000);
    connect(searchTimer, &QTimer::timeout, this, &StandardModelForm::createWidgets);
    connect(ui->search, &QLineEdit::textChanged, this, &StandardModelForm::searchText);
}

// Frees only the struct of pointers; the widgets belong to their Qt parents.
StandardModelForm::~StandardModelForm() = default;

// Rows refer to entries by index, so they are rebuilt as soon as the list is replaced. A search
// text still in the field filters the new list too.
void StandardModelForm::setModelText(std::string_view cp1251Text)
{
    parameters.clear();
    ReadStandardModelParameters(cp1251Text, parameters);
    createWidgets();
}

void StandardModelForm::searchText()
{
    // A running timer is not restarted, so the rows follow at most one second after the first
    // change, even during steady typing. The text is read when the timer fires, so later
    // keystrokes within that second are included.
    if (!searchTimer->isActive())
        searchTimer->start();
}

void StandardModelForm::createWidgets()
{
    const QFont font = this->font();
    // Field widths follow the dialog's font: with a W 12 pixels wide, a kind 2 field gets 120
    // pixels and the others 240.
    const int width = 10 * QFontMetrics(font).boundingRect(QLatin1Char('W')).width();
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QString text = ui->search->text().trimmed();

    std::vector<bool> visible(parameters.size(), true);
    if (!text.isEmpty()) {
        bool match = false;
        // Walks backwards so that a heading (kind 1) already knows whether an entry below it, up
        // to the next heading, matched. For heading A, x, heading B, y with only x matching: y and
        // B are hidden, x sets match, A is shown and match is cleared for the group above.
        for (std::size_t i = parameters.size(); i-- > 0;) {
            if (parameters[i].kind == 1) {
                visible[i] = match;
                if (match)
                    match = false;
            } else {
                visible[i] = matches(parameters[i], text);
                match = match || visible[i];
            }
        }
    }

    auto* container = new QWidget();
    auto* grid = new QGridLayout(container);
    grid->setSpacing(0);
    int r = 0;
    bool heading = false;
    // Created at the first call, when the application object already exists, and shared by later
    // rebuilds.
    static const QIcon browseIcon(":/icons/browse_small.png");
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (!visible[i])
            continue;
        const StandardModelParameter& entry = parameters[i];
        if (entry.kind == 1) {
            QLabel* label = plainLabel(indented(entry.indent, entry.description));
            label->setFont(bold);
            // Only the first of several consecutive headings gets the wider gap above it; a
            // parameter row resets the flag.
            if (!heading) {
                heading = true;
                grid->addItem(fixedSpacer(40, 10), r, 0);
                ++r;
            }
            grid->addWidget(label, r, 1, 1, 4);
            grid->addItem(fixedSpacer(40, 4), r + 1, 0);
            r += 2;
            continue;
        }
        heading = false;
        // A description takes a line of its own above the field, so such an entry uses three grid
        // rows: gap, description, field.
        if (!entry.description.empty()) {
            grid->addItem(fixedSpacer(40, 4), r, 0);
            grid->addWidget(plainLabel(indented(entry.indent, entry.description)), r + 1, 1, 1, 4);
            r += 2;
        }
        auto* check = new QCheckBox();
        // The index counts in parameters, not in visible rows, so it stays right when the filter
        // hides entries.
        check->setProperty("parameterIndex", int(i));
        check->setChecked(entry.isAssemblyParameter);
        grid->addWidget(check, r, 0);
        grid->addWidget(plainLabel(indented(entry.indent, entry.name) + ": "), r, 1);
        auto* edit = new QLineEdit(QString::fromStdString(entry.value));
        edit->setProperty("parameterIndex", int(i));
        edit->setMinimumHeight(24);
        if (entry.kind == 2) {
            edit->setMinimumWidth(width);
            edit->setMaximumWidth(width);
            grid->addWidget(edit, r, 2);
            grid->addWidget(plainLabel(" " + QString::fromStdString(entry.unit)), r, 3);
        } else {
            edit->setMinimumWidth(2 * width);
            edit->setMaximumWidth(2 * width);
            auto* box = new QHBoxLayout();
            box->setSpacing(0);
            box->addWidget(edit, 0, Qt::AlignLeft);
            box->addItem(fixedSpacer(3, 30));
            auto* button = new QToolButton();
            button->setFixedSize(24, 24);
            button->setIcon(browseIcon);
            button->setIconSize(QSize(18, 18));
            // Lets chooseModel find the field beside the clicked button.
            button->setProperty("parameterWidget", QVariant::fromValue<QObject*>(edit));
            box->addWidget(button, 0, Qt::AlignLeft);
            box->addStretch(1);
            // Spans the field and unit columns, as these entries show no unit.
            grid->addLayout(box, r, 2, 1, 2);
            connect(button, &QToolButton::clicked, this, &StandardModelForm::chooseModel);
        }
        // Connected after the initial text and check state are set, so building rows does not call
        // the slots.
        connect(edit, &QLineEdit::textChanged, this, &StandardModelForm::updateParameter);
        connect(check, &QCheckBox::toggled, this, &StandardModelForm::checkParameter);
        ++r;
    }
    // The last row and column 4 absorb spare space, keeping the rows packed at the top left.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Expanding), r, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Fixed), r, 4);
    // The scroll area deletes its previous widget here, and with it the old rows and their
    // connections.
    ui->parameters->setWidget(container);
}

// Works only inside a slot called by a signal, since sender() is null otherwise. A missing
// property or an index outside the list also gives null, which callers treat as nothing to do. The
// pointer is valid until parameters is refilled.
StandardModelParameter* StandardModelForm::senderEntry()
{
    const QObject* from = sender();
    if (!from)
        return nullptr;
    bool ok = false;
    const int index = from->property("parameterIndex").toInt(&ok);
    if (!ok || index < 0 || std::size_t(index) >= parameters.size())
        return nullptr;
    return &parameters[std::size_t(index)];
}

void StandardModelForm::updateParameter(const QString& value)
{
    // The entry gets the trimmed text in UTF-8, while the field keeps the spaces as typed.
    if (StandardModelParameter* entry = senderEntry())
        entry->value = value.trimmed().toStdString();
}

void StandardModelForm::checkParameter(bool is_assembly_parameter)
{
    if (StandardModelParameter* entry = senderEntry())
        entry->isAssemblyParameter = is_assembly_parameter;
}

void StandardModelForm::chooseModel()
{
    const QObject* from = sender();
    if (!from)
        return;
    auto* edit = qobject_cast<QLineEdit*>(from->property("parameterWidget").value<QObject*>());
    if (!edit)
        return;
    auto* chooser = new StandardModelChooser(false, this);
    chooser->exec();
    // Setting the text emits textChanged from the field, so updateParameter stores the path as if
    // it had been typed. An empty path leaves the old value.
    if (!chooser->selectedPath.isEmpty())
        edit->setText(chooser->selectedPath);
}

}  // namespace vd::window
