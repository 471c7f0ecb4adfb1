/*
 * Lets the user pick a font face, or a whole font record, in a dialog that writes into storage
 * owned by its callers. The pointers in g_bound say where each result goes, so a caller binds its
 * fields first, and the bound objects must outlive the dialog. The constructor fills pointers that
 * are still null from its record argument and sets the controls from the bound values. The check
 * boxes write their flags at once, while the face name is stored by Apply, which accept calls
 * before closing. ChooseDrawingFont takes this path with a local string, then saves and announces
 * the name.
 */
#include "shell/journal/FontChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vdjournal {

namespace {

// Records hold code page text and Qt holds Unicode, so strings passing between a record and a
// widget go through qt one way and cp the other, with UTF-8 in between.
QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }
std::string cp(const QString& text) { return fromUtf8(text.toStdString()); }

// Pointers into a caller's data, none of them owned. Null means that the field is not offered, so
// it is tested before use.
struct Binding {
    std::string* faceName = nullptr;
    bool* faceNameOnly = nullptr;
    bool* option = nullptr;
    LogicalFont* font = nullptr;
    int* extended = nullptr;
    int* pointSize = nullptr;
};
// One set of bindings serves the whole module, and it keeps its pointers after a dialog has closed
// until they are replaced or cleared.
Binding g_bound;

// The sample of the selected face: drawn over the whole control, in the lower three quarters.
class FontSample : public QWidget {
public:
    // The combo box is borrowed, not owned: its current text is read at each paint, so the sample
    // needs no copy of the selected name.
    FontSample(QComboBox* families, QWidget* parent) : QWidget(parent), families_(families)
    {
        setObjectName(QStringLiteral("102"));
        setMinimumSize(260, 60);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (families_->currentIndex() < 0)
            return;
        QFont font(families_->currentText());
        // Character height half the control's height, the 19 characters across 0.6 of its width.
        font.setPixelSize(std::max(4, height() / 2));
        const QString text = QString::fromLatin1(kFontSample);
        QFontMetricsF metrics(font);
        // The stretch is a percentage, found by measuring the text unstretched. On a control 300
        // pixels wide the wanted width is 180; a natural width of 240 gives 100 * 180 / 240 = 75.
        // The test below avoids a division by zero, and the clamp keeps to the range QFont
        // accepts.
        const double wanted = 0.6 * width();
        const double natural = metrics.horizontalAdvance(text);
        if (natural > 0)
            font.setStretch(std::clamp(static_cast<int>(100 * wanted / natural), 1, 4000));
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The point is the left end of the baseline, not the top corner of the text.
        painter.drawText(QPointF(0.1 * width(), 0.75 * height()), text);
    }

private:
    QComboBox* families_;
};

}  // namespace

// Stores addresses and copies nothing, so the record must outlive its binding. All the pointers
// are replaced together, and none of an earlier record's remain.
void BindFontRecord(FontChoice* record)
{
    if (!record) {
        g_bound = Binding{};
        return;
    }
    g_bound = Binding{&record->faceName, &record->faceNameOnly, &record->option,
                      &record->font,     &record->extended,     &record->pointSize};
}

void BindFaceName(std::string& faceName) { g_bound.faceName = &faceName; }

// The record only fills bindings that are still null; pointers bound earlier win, even if they
// lead to another object. With an extended record that asks for a complete font, the system font
// dialog already opens in here, before the constructor returns.
FontChoiceDialog::FontChoiceDialog(FontChoice* record, QWidget* parent) : QDialog(parent)
{
    setObjectName(record ? QStringLiteral("DMSCHOOSEFONT1") : QStringLiteral("dmsChooseFont"));
    setWindowTitle(QStringLiteral("Шрифт"));
    if (record) {
        if (!g_bound.faceName)
            g_bound.faceName = &record->faceName;
        if (!g_bound.extended)
            g_bound.extended = &record->extended;
        // The remaining fields matter for an extended record alone; without one both check boxes
        // are hidden.
        if (g_bound.extended && *g_bound.extended != 0) {
            if (!g_bound.faceNameOnly)
                g_bound.faceNameOnly = &record->faceNameOnly;
            if (!g_bound.option)
                g_bound.option = &record->option;
            if (!g_bound.font)
                g_bound.font = &record->font;
            if (!g_bound.pointSize)
                g_bound.pointSize = &record->pointSize;
        }
    }
    auto* layout = new QVBoxLayout(this);
    families_ = new QComboBox(this);
    families_->setObjectName(QStringLiteral("101"));
    // Installed families, bitmap-only ones left out, each name once.
    QStringList names;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isBitmapScalable(family) && !QFontDatabase::isSmoothlyScalable(family))
            continue;
        if (!names.contains(family))
            names << family;
    }
    families_->addItems(names);
    // findText gives -1 for a name that is not in the list, such as a font not installed here. The
    // list then starts without a selection, and accept refuses to close until one is made.
    families_->setCurrentIndex(g_bound.faceName ? families_->findText(qt(*g_bound.faceName)) : -1);
    layout->addWidget(families_);
    sample_ = new FontSample(families_, this);
    layout->addWidget(sample_, 1);
    only_ = new QCheckBox(QStringLiteral("Только название шрифта"), this);
    only_->setObjectName(QStringLiteral("103"));
    option_ = new QCheckBox(QStringLiteral("Дополнительно"), this);
    option_->setObjectName(QStringLiteral("104"));
    layout->addWidget(only_);
    layout->addWidget(option_);
    const bool extended = g_bound.extended && *g_bound.extended != 0;
    only_->setVisible(extended);
    option_->setVisible(extended);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("506"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("507"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &FontChoiceDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(families_, QOverload<int>::of(&QComboBox::currentIndexChanged), sample_, [this] { sample_->update(); });
    // setChecked does not emit clicked, so the two handlers can correct the boxes without being
    // called again.
    connect(only_, &QCheckBox::clicked, this, &FontChoiceDialog::ToggleFaceNameOnly);
    connect(option_, &QCheckBox::clicked, this, &FontChoiceDialog::ToggleOption);

    // The two modes exclude each other: with the name alone the list and the sample are active and
    // the option is greyed, with a complete font it is the other way round.
    if (extended && g_bound.faceNameOnly) {
        if (*g_bound.faceNameOnly) {
            only_->setChecked(true);
            families_->setEnabled(true);
            sample_->setEnabled(true);
            option_->setEnabled(false);
        } else {
            families_->setEnabled(false);
            sample_->setEnabled(false);
            option_->setEnabled(true);
            // The return value is not needed: confirmed or cancelled, the list then takes the face
            // name that the font record holds.
            RunSystemFontDialog(this);
            if (g_bound.font)
                families_->setCurrentIndex(families_->findText(qt(g_bound.font->faceName)));
        }
        option_->setChecked(g_bound.option && *g_bound.option);
    }
    families_->setFocus();
}

// Sets the controls from the bound flags and not from the boxes, which a click has already changed
// by itself. An unbound flag counts as false.
void FontChoiceDialog::ShowRecordState()
{
    const bool only = g_bound.faceNameOnly && *g_bound.faceNameOnly;
    only_->setChecked(only);
    families_->setEnabled(only);
    sample_->setEnabled(only);
    option_->setEnabled(!only);
    option_->setChecked(g_bound.option && *g_bound.option);
}

// Flips the bound flag. Going to name-only clears the option as well; leaving it opens the system
// font dialog, and if no font is confirmed there, name-only is restored.
void FontChoiceDialog::ToggleFaceNameOnly()
{
    if (!g_bound.faceNameOnly)
        return;
    bool& only = *g_bound.faceNameOnly;
    if (only) {
        only = false;
    } else {
        only = true;
        if (g_bound.option)
            *g_bound.option = false;
    }
    if (!only) {
        // The controls change before the modal dialog opens, so what is seen behind it already
        // fits the new mode. After a confirmed choice they stay like this.
        only_->setChecked(false);
        families_->setEnabled(false);
        sample_->setEnabled(false);
        option_->setEnabled(true);
        if (RunSystemFontDialog(this))
            return;
        only = true;
        if (g_bound.option)
            *g_bound.option = false;
    }
    ShowRecordState();
}

void FontChoiceDialog::ToggleOption()
{
    if (g_bound.option)
        *g_bound.option = !*g_bound.option;
    // With no flag bound this unchecks the box again and so undoes the click.
    option_->setChecked(g_bound.option && *g_bound.option);
}

void FontChoiceDialog::Apply()
{
    if (families_->currentIndex() >= 0 && g_bound.faceName)
        *g_bound.faceName = cp(families_->currentText());
}

void FontChoiceDialog::accept()
{
    if (families_->currentIndex() < 0)
        return;  // no family chosen: the dialog stays
    // The name is stored before QDialog::accept ends the modal loop, so the caller finds it as
    // soon as the run returns.
    Apply();
    QDialog::accept();
}

// Starts the system dialog from the bound font and writes the choice back only when it is
// confirmed. The defaults given to an unset name or height stay in the record even after a cancel.
bool RunSystemFontDialog(QWidget* owner)
{
    if (!g_bound.font)
        return false;
    LogicalFont& record = *g_bound.font;
    // A font not chosen yet starts from the bound face name. The cut to 31 characters matches the
    // name field of the system's logical font, which holds 32 with the closing zero.
    if (record.faceName == "None" && g_bound.faceName)
        record.faceName = g_bound.faceName->substr(0, 31);
    // 16 pixels at 96 per inch are 12 points, and the minus sign marks a character height.
    if (record.height == 0)
        record.height = -16;
    QFont initial(qt(record.faceName));
    // setPixelSize needs a positive size, while the height in the record is usually negative.
    initial.setPixelSize(std::abs(record.height));
    initial.setWeight(QFont::Weight(std::clamp(record.weight, 100, 900)));
    initial.setItalic(record.italic);
    QFontDialog dialog(initial, owner);
    dialog.setObjectName(QStringLiteral("ChooseFont"));
    if (vdwin::runModal(dialog) != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    record.faceName = cp(chosen.family()).substr(0, 31);
    record.italic = chosen.italic();
    record.weight = chosen.weight();
    // pointSizeF is -1 for a font whose size was set in pixels; one pixel at 96 per inch is then
    // counted as 0.75 point.
    const double points = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : chosen.pixelSize() * 0.75;
    // Points go back to pixels at 96 per inch: 10.5 points give a height of -14 here and a
    // pointSize of 105 below.
    record.height = -static_cast<int>(std::lround(points * 96.0 / 72.0));
    if (g_bound.pointSize)
        *g_bound.pointSize = static_cast<int>(std::lround(points * 10));
    return true;
}

// Passes no record, so the dialog works on what is bound already. Without a bound face name, OK
// has nowhere to store the choice.
bool RunFontChoice(QWidget* parent)
{
    FontChoiceDialog dialog(nullptr, parent ? parent : vd::window::frameWidget());
    return vdwin::runModal(dialog) == QDialog::Accepted && dialog.result() == QDialog::Accepted;
}

std::string DrawingFontName() { return VisualSettings::instance().main_window_font; }

void SetDrawingFontName(const std::string& faceName) { VisualSettings::instance().main_window_font = faceName; }

void ChooseDrawingFont()
{
    // The dialog writes into this local copy, so a cancel leaves the setting untouched.
    std::string face = DrawingFontName();
    BindFaceName(face);
    const bool chosen = RunFontChoice();
    // The string ends with this function, so the pointer to it is cleared before either way out.
    g_bound.faceName = nullptr;
    if (!chosen)
        return;
    SetDrawingFontName(face);
    // The name is saved before the broadcast, so a window answering it can already read the new
    // one.
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->Broadcast(6044, 0, 0);
}

}  // namespace vdjournal
