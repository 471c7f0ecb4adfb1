#include "graphics/CoordinateStatusBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "base/Unit.h"
#include "graphics/OSGViewport.h"

namespace Mekvora::Graphics {

int IconSizeProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == QStyle::PM_SmallIconSize)
        return 24;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

std::array<double, 3> DisplayedCoordinates(const std::array<double, 3>& p, int mode, double L, double A)
{
    const double x = p[0], y = p[1], z = p[2];
    switch (mode) {
    case 1: return {std::atan2(y, x) * A, std::sqrt(x * x + y * y) * L, z * L};
    case 2: {
        const double r = std::sqrt(x * x + y * y + z * z);
        return {std::atan2(y, x) * A, std::acos(z / r) * A, r * L};
    }
    default: return {x * L, y * L, z * L};
    }
}

QString CoordinateText(double value) { return QString::number(value, 'g', 6); }

namespace {

double SiFactor(const std::string& name)
{
    const ParsedUnit parsed = parseUnitExpression(stripUnitBrackets(name));
    return parsed.ok && parsed.unit.factor != 0 ? parsed.unit.factor : 1.0;
}

// The smallest size the coordinates are written in when their fields are narrow.
constexpr double kSmallestValuePoints = 7.0;

// The width a line edit needs to show the text whole in the font, with its frame and margins, as its own size
// hint counts them.
int FieldWidthFor(const QLineEdit& field, const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = field.rect();
    option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    const QMargins margins = field.textMargins();
    const int inner = metrics.horizontalAdvance(text) + 2 * 2 + margins.left() + margins.right();
    return field.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, metrics.height()), &field)
        .width();
}

}  // namespace

namespace {

// The bar's texts are translated in the context "CS_StatusBar".
QString BarTr(const char* text) { return QCoreApplication::translate("CS_StatusBar", text); }

}  // namespace

CS_StatusBar::CS_StatusBar(OSGViewport* viewport, QWidget* parent) : QWidget(parent), viewport_(viewport)
{
    setObjectName(QStringLiteral("CS_StatusBar"));
    QFont font = this->font();
    font.setPointSize(10);
    setFont(font);
    cartesian_ = new QAction(BarTr("Cartesian"), this);
    cartesian_->setObjectName(QStringLiteral("action_Cartesian"));
    cylindrical_ = new QAction(BarTr("Cylindrical"), this);
    cylindrical_->setObjectName(QStringLiteral("action_Cylindrical"));
    spherical_ = new QAction(BarTr("Spherical"), this);
    spherical_->setObjectName(QStringLiteral("action_Spherical"));
    select_node_action_ = new QAction(BarTr("Select node"), this);
    select_node_action_->setObjectName(QStringLiteral("action_SelectNode"));
    select_node_action_->setCheckable(true);
    for (QAction* a : {cartesian_, cylindrical_, spherical_, select_node_action_}) {
        a->setToolTip(a->text());
        QString file = a->objectName().mid(7).toLower();  // "action_SelectNode" -> "selectnode"
        if (file == QStringLiteral("selectnode"))
            file = QStringLiteral("select_node");
        a->setIcon(QIcon(QStringLiteral(":/Workbench/cs_statusbar/") + file + QStringLiteral(".png")));
    }

    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    // Close together, so that the coordinates get the room.
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    static const char* names[3] = {"x", "y", "z"};
    static const char* letters[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        labels_[i] = new QLabel(BarTr(letters[i]), this);
        labels_[i]->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("_label"));
        QFont big = labels_[i]->font();
        big.setPointSize(12);
        labels_[i]->setFont(big);
        values_[i] = new QLineEdit(QStringLiteral("0"), this);
        values_[i]->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("_line_edit"));
        values_[i]->setReadOnly(true);
        values_[i]->setMaximumWidth(150);
        // Never narrower than a coordinate such as -1234.57: in a view beside the reference book on a 1366 x 768
        // screen the fields shrank to some 45 pixels and showed only the first digits.
        values_[i]->setMinimumWidth(
            std::min(150, FieldWidthFor(*values_[i], QStringLiteral("-1234.57"), values_[i]->font())));
        // Narrower than its text (ten characters such as -0.0123457 in a view of some 600 pixels), a field writes
        // its coordinate smaller, so that it is read whole.
        values_[i]->installEventFilter(this);
        units_[i] = new QLineEdit(QStringLiteral("[m]"), this);
        units_[i]->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("_units"));
        units_[i]->setReadOnly(true);
        units_[i]->setAlignment(Qt::AlignCenter);
        units_[i]->setFixedWidth(36);
        auto* line = new QFrame(this);
        line->setObjectName(i == 0 ? QStringLiteral("line") : QStringLiteral("line_%1").arg(i + 1));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addWidget(labels_[i]);
        layout->addWidget(values_[i], 1);  // the coordinates take the room first, the spacer what they leave
        layout->addWidget(units_[i]);
        layout->addWidget(line);
    }
    cs_button_ = new QToolButton(this);
    cs_button_->setObjectName(QStringLiteral("cs_btn"));
    cs_button_->setPopupMode(QToolButton::InstantPopup);
    cs_button_->setIconSize(QSize(24, 24));
    node_button_ = new QToolButton(this);
    node_button_->setObjectName(QStringLiteral("node_btn"));
    node_button_->setDefaultAction(select_node_action_);
    node_button_->setIconSize(QSize(19, 19));
    node_box_ = new QComboBox(this);
    node_box_->setObjectName(QStringLiteral("node_cbox"));
    node_box_->setPlaceholderText(BarTr("Project"));
    node_box_->setMinimumWidth(150);
    layout->addWidget(cs_button_);
    layout->addWidget(node_button_);
    layout->addWidget(node_box_);
    layout->addStretch(0);

    node_box_->addItem(QString::fromLatin1(kProjectFrame));
    node_box_->setCurrentIndex(0);
    connect(node_box_, &QComboBox::currentIndexChanged, this, [this] { revalidate_node(); });
    connect(cartesian_, &QAction::triggered, this, &CS_StatusBar::set_cartesian);
    connect(cylindrical_, &QAction::triggered, this, &CS_StatusBar::set_cylindrical);
    connect(spherical_, &QAction::triggered, this, &CS_StatusBar::set_spherical);
    auto* menu = new QMenu(this);
    menu->addAction(cartesian_);
    menu->addAction(cylindrical_);
    menu->addAction(spherical_);
    auto* style = new IconSizeProxyStyle;
    style->setParent(menu);
    menu->setStyle(style);
    cs_button_->setMenu(menu);
    update_units();
    cartesian_->trigger();
}

void CS_StatusBar::update_units()
{
    std::string length = "m", angle = "rad";
    if (const UnitSystem* system = currentUnitSystem()) {
        if (!system->unitName(1).empty())
            length = system->unitName(1);
        if (!system->unitName(4).empty())
            angle = system->unitName(4);
    }
    length_unit_text_ = QStringLiteral("[") + QString::fromStdString(length) + QStringLiteral("]");
    angle_unit_text_ = QStringLiteral("[") + QString::fromStdString(angle) + QStringLiteral("]");
    length_scale_ = 1.0 / SiFactor(length);
    angle_scale_ = 1.0 / SiFactor(angle);
}

void CS_StatusBar::units_changed()
{
    update_units();
    if (QAction* current = cs_button_->defaultAction())
        current->trigger();
}

void CS_StatusBar::set_mode(int mode, QAction* action)
{
    static const char* texts[3][3] = {{"X", "Y", "Z"}, {"φ", "ρ", "Z"}, {"φ", "θ", "ρ"}};
    const bool angles[3][3] = {{false, false, false}, {true, false, false}, {true, true, false}};
    cs_button_->setDefaultAction(action);
    for (int i = 0; i < 3; ++i) {
        // The Latin letters are texts of the bar; the Greek ones stay as they are.
        labels_[i]->setText(texts[mode][i][0] & 0x80 ? QString::fromUtf8(texts[mode][i]) : BarTr(texts[mode][i]));
        units_[i]->setText(angles[mode][i] ? angle_unit_text_ : length_unit_text_);
        // As wide as its unit text needs: "[mm]" cut to 36 pixels read "nm]", and "[m]" needs less.
        const int needed = units_[i]->fontMetrics().horizontalAdvance(units_[i]->text()) + 8;
        units_[i]->setFixedWidth(needed);
        units_[i]->setCursorPosition(0);
    }
    mode_ = mode;
    update_display();
}

void CS_StatusBar::set_cartesian() { set_mode(0, cartesian_); }
void CS_StatusBar::set_cylindrical() { set_mode(1, cylindrical_); }
void CS_StatusBar::set_spherical() { set_mode(2, spherical_); }

void CS_StatusBar::update_display()
{
    const auto shown = DisplayedCoordinates(point_, mode_, length_scale_, angle_scale_);
    for (int i = 0; i < 3; ++i) {
        values_[i]->setText(CoordinateText(shown[i]));
        fit_value_font(i);
    }
}

void CS_StatusBar::fit_value_font(int i)
{
    QLineEdit* field = values_[i];
    // The bar's own size when the text fits in it, else the largest smaller one (in half points) that lets it fit.
    QFont font = this->font();
    for (double size = font.pointSizeF();
         size - 0.5 >= kSmallestValuePoints && FieldWidthFor(*field, field->text(), font) > field->width();) {
        size -= 0.5;
        font.setPointSizeF(size);
    }
    if (field->font() != font)
        field->setFont(font);
    // A field still narrower than its text shows the text's beginning (the sign and the first digits), not its end.
    field->setCursorPosition(0);
}

bool CS_StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        for (int i = 0; i < 3; ++i)
            if (watched == values_[i])
                fit_value_font(i);
    return QWidget::eventFilter(watched, event);
}

void CS_StatusBar::set_point(double x, double y, double z)
{
    point_ = {x, y, z};
    update_display();
}

QString CS_StatusBar::value_text(int i) const { return values_.at(i)->text(); }
QString CS_StatusBar::label_text(int i) const { return labels_.at(i)->text(); }
QString CS_StatusBar::unit_text(int i) const { return units_.at(i)->text(); }

void CS_StatusBar::select_node(const QString& name)
{
    int index = node_box_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        node_box_->addItem(name);
        index = node_box_->count() - 1;
    }
    node_box_->setCurrentIndex(index);
    revalidate_node();
}

void CS_StatusBar::back_to_project_frame()
{
    if (viewport_)
        viewport_->disable_cs_transform();
    node_name_ = QString::fromLatin1(kProjectFrame);
    node_ = nullptr;
}

void CS_StatusBar::revalidate_node()
{
    const QString text = node_box_->currentText();
    const bool project = text == QLatin1String(kProjectFrame);
    if (text == node_name_ && project) {
        update_display();
        return;
    }
    if (text != node_name_ && project) {
        back_to_project_frame();
        update_display();
        return;
    }
    dmsPassport* found = find_node ? find_node(text.toLocal8Bit().toStdString()) : nullptr;
    if (found) {
        if (text != node_name_ && viewport_)
            viewport_->enable_cs_transform();
        node_name_ = text;
        node_ = found;
        update_node_frame();
        update_display();
        return;
    }
    // The node is gone: back to the project frame, and its entry leaves the list.
    back_to_project_frame();
    const int index = node_box_->currentIndex();
    if (index > 0)
        node_box_->removeItem(index);
    update_display();
}

void CS_StatusBar::update_node_frame()
{
    if (!node_ || !viewport_)
        return;
    osg::Matrixd frame;
    osg::Matrixd transform;  // identity when the host has no valid frame
    if (node_matrix && node_matrix(node_, frame))
        transform = osg::Matrixd::inverse(frame);
    viewport_->set_cs_transform(transform);
}

void CS_StatusBar::forget_node(const dmsPassport* object)
{
    if (object && object == node_)
        node_ = nullptr;
}

}  // namespace Mekvora::Graphics
