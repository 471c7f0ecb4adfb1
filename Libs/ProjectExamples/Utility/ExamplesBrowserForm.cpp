// Layout of the examples window: tree | (placeholder or title, preview, annotation, details, buttons).
#include "Libs/ProjectExamples/Utility/ExamplesBrowserForm.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vd::window {

namespace {

constexpr int kLargest = 16777215;  // Qt's largest widget size

// A policy built fresh has height-for-width off, so the widget's own flag is copied over;
// otherwise setting the policy would switch it off.
QSizePolicy policy(QSizePolicy::Policy h, QSizePolicy::Policy v, QWidget* widget, int horizontalStretch = 0)
{
    QSizePolicy p(h, v);
    p.setHorizontalStretch(horizontalStretch);
    p.setVerticalStretch(0);
    p.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    return p;
}

QFrame* separator(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setStyleSheet("border-top: 1px solid #e0e0e0;");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The least height of 18 also holds the grid row open while its value label is empty. The text
// comes later, from retranslateUi.
QLabel* caption(QWidget* parent, const char* name, QSizePolicy::Policy vertical = QSizePolicy::Fixed)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setSizePolicy(policy(QSizePolicy::Fixed, vertical, label));
    label->setMinimumSize(0, 18);
    QFont font;
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    label->setFont(font);
    return label;
}

// A wrapping label needs a vertical policy other than Fixed, which would hold it at its hinted
// height when the text runs over several lines.
QLabel* value(QWidget* parent, const char* name, bool wrapping = false)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setSizePolicy(policy(QSizePolicy::Preferred, wrapping ? QSizePolicy::Preferred : QSizePolicy::Fixed, label));
    label->setStyleSheet("line-height: 50%");
    label->setWordWrap(wrapping);
    return label;
}

// The stated size where it fits; inside the screen's available area (less room for the window frame)
// where it does not, so that no button opens off-screen.
void fitIntoScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the window keeps the stated size.
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    constexpr QSize kFrame(16, 48);
    // With 1920 x 1040 available the limit is 1904 x 992, so a window of 1043 x 1111 becomes 1043
    // x 992.
    window->resize(window->size().boundedTo(room.size() - kFrame));
    // A window with a parent is left to QDialog's own placement. One without goes to the top edge,
    // centred across: (1920 - 1043 - 16) / 2 gives 430 from the left.
    if (!window->parentWidget())
        window->move(room.topLeft() + QPoint((room.width() - window->width() - kFrame.width()) / 2, 0));
}

}  // namespace

// Builds the widget tree from the outside in and fills the form's pointers, so it has to run
// before any of them is used. Qt's parent links own the widgets; the form only points at them, and
// they go with the window.
void ExamplesBrowserForm::setupUi(QDialog* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName("ExamplesBrowser");
    window->resize(1043, 1111);
    fitIntoScreen(window);

    verticalLayout_6 = new QVBoxLayout(window);
    verticalLayout_6->setObjectName("verticalLayout_6");
    splitter = new QSplitter(window);
    splitter->setObjectName("splitter");
    splitter->setOrientation(Qt::Horizontal);

    treeWidget = new QTreeWidget(splitter);
    treeWidget->headerItem()->setText(0, QString());
    treeWidget->setObjectName("treeWidget");
    treeWidget->setSizePolicy(policy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding, treeWidget));
    treeWidget->setIndentation(10);
    // A widget created with the splitter as parent is already in it; addWidget moves it to the
    // end, so the order of the two calls puts the tree left and rightWidget right.
    splitter->addWidget(treeWidget);

    rightWidget = new QWidget(splitter);
    rightWidget->setObjectName("rightWidget");
    // Stretch 1 against the tree's 0 sends the extra width of a widened window to this side.
    rightWidget->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Preferred, rightWidget, 1));
    rightWidget->setStyleSheet("background-color: white;");
    verticalLayout_5 = new QVBoxLayout(rightWidget);
    verticalLayout_5->setObjectName("verticalLayout_5");

    // The placeholder and rightPanelWidget share one layout. ExamplesBrowser shows one and hides
    // the other, and a hidden widget takes no room.
    placeholderWidget = new QWidget(rightWidget);
    placeholderWidget->setObjectName("placeholderWidget");
    placeholderWidget->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Expanding, placeholderWidget, 1));
    verticalLayout_2 = new QVBoxLayout(placeholderWidget);
    verticalLayout_2->setObjectName("verticalLayout_2");
    placeholderLabel = new QLabel(placeholderWidget);
    placeholderLabel->setObjectName("placeholderLabel");
    placeholderLabel->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Expanding, placeholderLabel));
    placeholderLabel->setStyleSheet("font-size: 14pt; color: gray; background-color: #f8f8f8;");
    placeholderLabel->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addWidget(placeholderLabel);
    verticalLayout_5->addWidget(placeholderWidget);

    rightPanelWidget = new QWidget(rightWidget);
    rightPanelWidget->setObjectName("rightPanelWidget");
    rightPanelWidget->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Preferred, rightPanelWidget, 1));
    // populateTree reads this minimum width to decide how wide the tree may become.
    rightPanelWidget->setMinimumSize(394, 0);
    verticalLayout = new QVBoxLayout(rightPanelWidget);
    verticalLayout->setSpacing(3);
    verticalLayout->setObjectName("verticalLayout");

    exampleTitle = new QLabel(rightPanelWidget);
    exampleTitle->setObjectName("exampleTitle");
    exampleTitle->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred, exampleTitle));
    exampleTitle->setMaximumSize(kLargest, kLargest);
    exampleTitle->setStyleSheet("font-size: 18pt; font-weight: bold; margin: 0px; padding: 0;");
    exampleTitle->setFrameShape(QFrame::NoFrame);
    exampleTitle->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    exampleTitle->setWordWrap(true);
    exampleTitle->setMargin(0);
    verticalLayout->addWidget(exampleTitle);

    previewLabel = new QLabel(rightPanelWidget);
    previewLabel->setObjectName("previewLabel");
    // Ignored keeps the picture's own size out of the layout. With a policy that heeds the size
    // hint, each scaled picture would change the label's size, which updatePreviewPixmap takes as
    // its input.
    previewLabel->setSizePolicy(policy(QSizePolicy::Ignored, QSizePolicy::Ignored, previewLabel));
    previewLabel->setMinimumSize(0, 0);
    previewLabel->setStyleSheet("background-color: white;");
    previewLabel->setFrameShape(QFrame::NoFrame);
    // The label would stretch a picture without keeping its proportions; updatePreviewPixmap does
    // the scaling instead.
    previewLabel->setScaledContents(false);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setMargin(0);
    // As the only item here with a stretch, the preview gets the spare height first, up to the
    // maximum that updatePreviewPixmap sets; after that the expanding spacer below takes the rest.
    verticalLayout->addWidget(previewLabel, 1);

    line = separator(rightPanelWidget, "line");
    verticalLayout->addWidget(line);

    scrollArea = new QScrollArea(rightPanelWidget);
    scrollArea->setObjectName("scrollArea");
    scrollArea->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred, scrollArea));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The contents follow the viewport's width, so the annotation wraps there; with the horizontal
    // bar off, wider text would be cut.
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName("scrollAreaWidgetContents");
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 728, 69));
    scrollAreaWidgetContents->setSizePolicy(
        policy(QSizePolicy::Preferred, QSizePolicy::Preferred, scrollAreaWidgetContents));
    verticalLayout_3 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setObjectName("verticalLayout_3");
    // updateAnnotation counts only the label's margins and the area's frame, so margins here would
    // leave the area too low for its text.
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    descriptionText = new QLabel(scrollAreaWidgetContents);
    descriptionText->setObjectName("descriptionText");
    descriptionText->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred, descriptionText));
    descriptionText->setMinimumSize(0, 0);
    descriptionText->setMaximumSize(kLargest, kLargest);
    descriptionText->setStyleSheet("background-color: white;");
    descriptionText->setFrameShape(QFrame::NoFrame);
    descriptionText->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    descriptionText->setWordWrap(true);
    verticalLayout_3->addWidget(descriptionText);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);

    line_2 = separator(rightPanelWidget, "line_2");
    verticalLayout->addWidget(line_2);

    infoWidget = new QWidget(rightPanelWidget);
    infoWidget->setObjectName("infoWidget");
    infoWidget->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred, infoWidget));
    gridLayout = new QGridLayout(infoWidget);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setHorizontalSpacing(10);
    gridLayout->setVerticalSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    // Rows hold the addresses of the form's pointers, so the loop can store each new label in its
    // member.
    struct Row {
        QLabel** caption;
        const char* captionName;
        QLabel** value;
        const char* valueName;
        bool wrapping;
    };
    // The order here is the order on screen; the caption names do not follow it, as l3 stands in
    // the first row. A new row also has to be added to the sum in adjustRightPanel and to the
    // texts in retranslateUi.
    const Row rows[] = {
        {&l3, "l3", &l_dirName, "l_dirName", false},
        {&l1, "l1", &l_autor, "l_autor", false},
        {&l2, "l2", &l_createDate, "l_createDate", false},
        {&l4, "l4", &l_editDate, "l_editDate", false},
        {&l7, "l7", &l_version, "l_version", false},
        {&l5, "l5", &l_modules, "l_modules", true},
        {&l6, "l6", &l_time, "l_time", false},
    };
    int row = 0;
    for (const Row& r : rows) {
        *r.caption = caption(infoWidget, r.captionName, r.wrapping ? QSizePolicy::Preferred : QSizePolicy::Fixed);
        *r.value = value(infoWidget, r.valueName, r.wrapping);
        gridLayout->addWidget(*r.caption, row, 0);
        gridLayout->addWidget(*r.value, row, 1);
        ++row;
    }
    verticalLayout->addWidget(infoWidget);

    // Keeps the buttons at the bottom when the parts above leave height over. The layout owns the
    // spacer.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    buttonLayout = new QHBoxLayout();
    buttonLayout->setObjectName("buttonLayout");
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    docsButton = new QPushButton(rightPanelWidget);
    docsButton->setObjectName("docsButton");
    docsButton->setStyleSheet(QString());
    buttonLayout->addWidget(docsButton);
    downloadButton = new QPushButton(rightPanelWidget);
    downloadButton->setObjectName("downloadButton");
    downloadButton->setStyleSheet(QString());
    buttonLayout->addWidget(downloadButton);
    verticalLayout->addLayout(buttonLayout);

    verticalLayout_5->addWidget(rightPanelWidget);
    splitter->addWidget(rightWidget);
    verticalLayout_6->addWidget(splitter);

    // Last, because it writes to labels and buttons that exist only now.
    retranslateUi(window);
}

// Sets the fixed texts. It also puts the sample title back and empties the annotation and the
// value labels, so a call while an example is shown has to be followed by filling the panel again.
void ExamplesBrowserForm::retranslateUi(QDialog* window)
{
    // Translations are looked up under this context name; where none is found, the source text
    // itself is shown.
    auto tr = [](const char* text) { return QCoreApplication::translate("ExamplesBrowser", text); };
    window->setWindowTitle(tr("Окно примеров"));
    placeholderLabel->setText(tr("Выберите пример проекта из списка слева"));
    exampleTitle->setText(tr("Название примера"));
    previewLabel->setText(QString());
    descriptionText->setText(QString());
    l3->setText(tr("Имя директории"));
    l1->setText(tr("Автор"));
    l2->setText(tr("Дата разработки"));
    l4->setText(tr("Последнее изменение"));
    l7->setText(tr("Версия ПО"));
    l5->setText(tr("Требуемые модули"));
    l6->setText(tr("Время расчета"));
    for (QLabel* v : {l_dirName, l_autor, l_createDate, l_editDate, l_version, l_modules, l_time})
        v->setText(QString());
    docsButton->setText(tr("Открыть документацию"));
    downloadButton->setText(tr("Скачать проект"));
}

}  // namespace vd::window
