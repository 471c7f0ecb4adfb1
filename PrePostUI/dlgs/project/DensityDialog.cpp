#include "PrePostUI/dlgs/project/DensityDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>
#include <optional>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "geometry/cad/RGKXMLElements.h"
#include "geometry/cad/RGKXMLFile.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {
namespace {

constexpr int kSolid = 1005, kStructure = 1042;

std::vector<dmsRGK_XML_Solid*> bodiesOf(dmsPassport* object)
{
    std::vector<dmsRGK_XML_Solid*> out;
    if (!object)
        return out;
    if (object->TypeCode() == kSolid) {
        if (auto* body = dynamic_cast<dmsRGK_XML_Solid*>(object))
            out.push_back(body);
    } else if (object->TypeCode() == kStructure) {
        for (dmsPassport* child : object->GetChildren())
            if (auto* body = dynamic_cast<dmsRGK_XML_Solid*>(child))
                out.push_back(body);
    }
    return out;
}

constexpr std::array<std::int32_t, 6> kDensityExponents{1, -3, 0, 0, 0, 0};

// The current system's density unit as the field shows it: "[" mass "/" length "3]"; when the mass or length text
// is itself composed ("kgf s2 / m"), that form does not read back as a unit, and the symbols are merged instead
// ("[kgf s2/m4]").
QString densityUnitText()
{
    const UnitSystem* system = currentUnitSystem();
    if (!system)
        return QStringLiteral("[kg/m3]");
    const std::string plain = "[" + system->unitName(kQuantityMass) + "/" + system->unitName(kQuantityLength) + "3]";
    Unit unit;
    if (parseUnit(unit, plain) && unit.exponents == kDensityExponents)
        return QString::fromStdString(toUtf8(plain));
    Unit density;
    density.exponents = kDensityExponents;
    std::string composed;
    formatUnit(density, composed);
    if (!parseUnit(unit, composed) || unit.exponents != kDensityExponents)
        return QString::fromStdString(toUtf8(plain));
    return QString::fromStdString(toUtf8(composed)).trimmed();
}

// The SI factor of the current system's density unit (mass unit over length unit cubed).
double densityFactor()
{
    const UnitSystem* system = currentUnitSystem();
    if (!system)
        return 1;
    Unit mass, length;
    if (!parseUnit(mass, system->unitName(kQuantityMass)) || !parseUnit(length, system->unitName(kQuantityLength)))
        return 1;
    return mass.factor / (length.factor * length.factor * length.factor);
}

}  // namespace

RGK_XMLDensityDialog::RGK_XMLDensityDialog(dmsPassport* object, QWidget* parent) : QDialog(parent), editedObject(object)
{
    setObjectName(QStringLiteral("RGK_XMLDensityDialog"));
    resize(213, 122);
    auto* layout = new QVBoxLayout(this);
    object_name_label = new QLabel(tr("Объект: ..."), this);
    object_name_label->setObjectName(QStringLiteral("object_name_label"));
    layout->addWidget(object_name_label);
    auto* form = new QFormLayout;
    auto* row = new QHBoxLayout;
    density_spinbox = new QDoubleSpinBox(this);
    density_spinbox->setObjectName(QStringLiteral("density_spinbox"));
    // Enough decimals that a density such as 7.85 [g/cm3] is kept as typed.
    density_spinbox->setDecimals(6);
    density_spinbox->setRange(0, 1000000);
    density_spinbox->setSingleStep(0.1);
    density_spinbox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    density_spinbox->setLocale(QLocale::c());
    unit_lineedit = new QLineEdit(this);
    unit_lineedit->setObjectName(QStringLiteral("unit_lineedit"));
    unit_lineedit->setPlaceholderText(tr("ед. изм."));
    row->addWidget(density_spinbox, 1);
    row->addWidget(unit_lineedit);
    auto* label = new QLabel(tr("Плотность:"), this);
    label->setObjectName(QStringLiteral("label"));
    form->addRow(label, row);
    layout->addLayout(form);
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &RGK_XMLDensityDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowTitle(tr("Установка плотности"));

    unit_lineedit->setText(densityUnitText());

    if (object) {
        const QString name = QString::fromStdString(toUtf8(FullDottedName(object)));
        if (object->TypeCode() == kSolid)
            object_name_label->setText(tr("Тело: %1").arg(name));
        else if (object->TypeCode() == kStructure)
            object_name_label->setText(tr("Структура: %1").arg(name));
    }
    // The stored SI density shown in the unit the field starts with.
    std::optional<double> reference;
    for (dmsRGK_XML_Solid* body : bodiesOf(object)) {
        if (!reference) {
            // Bodies without a density before the first one that has one are passed over.
            if (body->m_density)
                reference = *body->m_density;
            continue;
        }
        if (!body->m_density || *body->m_density != *reference)
            mixed = true;
    }
    if (mixed) {
        density_spinbox->setSpecialValueText(QStringLiteral("—"));
        density_spinbox->setValue(density_spinbox->minimum());
    } else if (reference) {
        density_spinbox->setValue(*reference / densityFactor());
        shownStored = true;
        shownDensity = *reference;
        shownValue = density_spinbox->value();
    }
    shownUnit = unit_lineedit->text();
    setFixedSize(sizeHint());
    connect(density_spinbox, &QDoubleSpinBox::valueChanged, this, [this] { touched = true; });
    connect(density_spinbox, &QAbstractSpinBox::editingFinished, this, [this] {
        if (density_spinbox->hasAcceptableInput() && density_spinbox->text() != QStringLiteral("—"))
            touched = true;
    });
    // The object deleted or its project closed under the open dialog: it closes and writes nothing.
    watch = std::make_unique<EditedObjectWatch>([this] { return editedObject; },
                                                [this] {
                                                    editedObject = nullptr;
                                                    QDialog::reject();
                                                });
}

RGK_XMLDensityDialog::~RGK_XMLDensityDialog() = default;

bool RGK_XMLDensityDialog::validateDensityUnits(double& value)
{
    std::string text = unit_lineedit->text().trimmed().toStdString();
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    const std::string unitText = fromUtf8(text);
    const std::string name = editedObject && editedObject->TypeCode() == kStructure
                                 ? std::string("structure_RGK_XML")
                                 : (editedObject ? FullDottedName(editedObject) : std::string());
    Unit unit;
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    if (blank || !parseUnit(unit, unitText)) {
        logErrorArg(4, 133, unitText);
        return false;
    }
    if (unit.exponents != kDensityExponents) {
        logErrorArg(4, 135, name);
        return false;
    }
    value = convertToSI(unitText, value);
    return true;
}

void RGK_XMLDensityDialog::accept()
{
    if (!editedObject)
        return;
    double value = density_spinbox->value();
    if (!validateDensityUnits(value)) {
        flushMessages();
        return;
    }
    // "—" left as it was: the bodies keep their own densities.
    if (mixed && !touched) {
        QDialog::accept();
        return;
    }
    // The common density left as shown (the field merely entered and left, or the shown number typed again) is
    // the stored one: the field holds it rounded to its decimals in the shown unit and within its range.
    if (shownStored && density_spinbox->value() == shownValue && unit_lineedit->text().trimmed() == shownUnit.trimmed())
        value = shownDensity;
    const std::vector<dmsRGK_XML_Solid*> bodies = bodiesOf(editedObject);
    for (dmsRGK_XML_Solid* body : bodies)
        body->m_density = value;
    if (editedObject && editedObject->TypeCode() == kStructure) {
        for (dmsPassport* child : editedObject->GetChildren())
            if (child)
                child->Verify();
    } else if (editedObject) {
        editedObject->Verify();
    }
    flushMessages();
    if (editedObject && !bodies.empty())
        commitDialogChanges(editedObject);
    QDialog::accept();
}

RGK_XMLDensityDialog* openDensityDialog(dmsPassport* object)
{
    auto* dialog = new RGK_XMLDensityDialog(object, frameWidget());
    dialog->show();
    return dialog;
}

}  // namespace vd::window
