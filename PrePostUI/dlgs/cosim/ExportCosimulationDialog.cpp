#include "PrePostUI/dlgs/cosim/ExportCosimulationDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "PrePostUI/dlgs/PrecisionDialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "base/VisualSettings.h"
#include "mechanics/forces/dmsForceElement.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "shell/files/FileTypes.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

constexpr int kJsonFileType = 13;

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// ---- the dialog ----

dlgExportCosimulation::dlgExportCosimulation(dmsPassport* cosimulation, QWidget* parent)
    : Dialog(parent), cosimulation_(cosimulation)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("dlgExportCosimulation"));
    setWindowTitle(tr("Экспорт положения регионов"));
    resize(680, 440);
    setMinimumSize(680, 440);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    label_ = new QLabel(tr("Общий комментарий:"), this);
    label_->setObjectName(QStringLiteral("label"));
    comment_ = new QPlainTextEdit(this);
    comment_->setObjectName(QStringLiteral("comment"));
    bodies_ = new QTableView(this);
    bodies_->setObjectName(QStringLiteral("bodies"));
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(4);
    precision_ =
        new QPushButton(QIcon(QStringLiteral(":/icons/window_format.png")), tr("Точность вещественных чисел..."), this);
    precision_->setObjectName(QStringLiteral("button_precision"));
    precision_->setIconSize(QSize(18, 18));
    save_ = new QPushButton(QIcon(QStringLiteral(":/icons/file_save.png")), tr("Сохранить"), this);
    save_->setObjectName(QStringLiteral("button_save"));
    save_->setIconSize(QSize(18, 18));
    save_->setDefault(true);
    close_ = new QPushButton(tr("Закрыть"), this);
    close_->setObjectName(QStringLiteral("button_reject"));
    row->addWidget(precision_);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(save_);
    row->addWidget(close_);
    layout->addWidget(label_);
    layout->addWidget(comment_, 1);
    layout->addWidget(bodies_, 3);
    layout->addLayout(row);
    setTabOrder(comment_, bodies_);
    setTabOrder(bodies_, precision_);
    setTabOrder(precision_, save_);
    setTabOrder(save_, close_);
    applyDialogFrameMargins(this, 9);

    exportModel_ = new ModelExportCosimulation(bodies_);
    bodies_->verticalHeader()->hide();
    setupTableView(bodies_, exportModel_);
    connect(save_, &QPushButton::clicked, this, &dlgExportCosimulation::chooseFile);
    connect(precision_, &QPushButton::clicked, this, &dlgExportCosimulation::choosePrecision);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    centreOnFrameScreen(this);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
    readFile();
    fillBodies();
}

dlgExportCosimulation::~dlgExportCosimulation()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

bool dlgExportCosimulation::objectAlive() const
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!cosimulation_ || !store)
        return false;
    const auto& objects = store->objectList.Objects();
    return std::find(objects.begin(), objects.end(), cosimulation_) != objects.end();
}

QString dlgExportCosimulation::defaultFileBase() const
{
    return objectAlive() ? QString::fromStdString(Mekvora::Cosim::DefaultExportPath(cosimulation_, "").string())
                         : QString();
}

void dlgExportCosimulation::readFile()
{
    remembered_.clear();
    if (!objectAlive())
        return;
    table_ = Mekvora::Cosim::ExportTableOf(cosimulation_);
    const Mekvora::Cosim::RememberedExport back =
        Mekvora::Cosim::ReadExportFile(Mekvora::Cosim::DefaultExportPath(cosimulation_, ".json"), table_.rows.size());
    if (!back.taken)
        return;
    remembered_ = back.regions;
    comment_->setPlainText(fromUtf8(back.comment));
}

void dlgExportCosimulation::fillBodies()
{
    if (objectAlive())
        table_ = Mekvora::Cosim::ExportTableOf(cosimulation_);
    else
        table_ = {};
    std::set<std::string> used;
    std::vector<ExportObject> elements;
    std::vector<ExportRow> rows;
    bodies_->clearSpans();
    for (std::size_t e = 0; e < table_.elements.size(); ++e) {
        const auto& element = table_.elements[e];
        if (element.rows > 1) {
            bodies_->setSpan(element.firstRow, 0, element.rows, 1);
            bodies_->setSpan(element.firstRow, 1, element.rows, 1);
        }
        elements.push_back({element.element, fromUtf8(element.name), static_cast<std::size_t>(element.firstRow),
                            static_cast<std::size_t>(element.rows)});
        for (int i = 0; i < element.rows; ++i) {
            const std::size_t a = static_cast<std::size_t>(element.firstRow + i);
            const auto& body = table_.rows[a];
            ExportRow row;
            row.link = fromUtf8(body.bodyName);
            row.objectIndex = e;
            if (a < remembered_.size()) {
                row.region = fromUtf8(remembered_[a].name);
                row.description = fromUtf8(remembered_[a].description);
            } else {
                row.region = fromUtf8(Mekvora::Cosim::MakeUniqueName(body.bodyName, used));
            }
            rows.push_back(row);
        }
    }
    exportModel_->setContents(elements, rows);
}

bool dlgExportCosimulation::writeExportFile(const QString& fileName)
{
    using Mekvora::Cosim::ExportFault;
    QString problem;
    if (!objectAlive()) {
        problem = tr("Объект совместного моделирования удалён.");
    } else {
        std::vector<Mekvora::Cosim::ExportTexts> texts;
        for (const auto& row : exportModel_->rows())
            texts.push_back({row.region.toStdString(), row.description.toStdString()});
        std::vector<Mekvora::Cosim::ExportBody> bodies;
        int faultRow = -1;
        const ExportFault fault = Mekvora::Cosim::CollectExportBodies(cosimulation_, table_, texts, bodies, faultRow);
        if (fault == ExportFault::NoExchangeNode) {
            problem = tr("Не задан узел – система координат обмена.");
        } else if (fault == ExportFault::BadAttachment) {
            problem = tr("Нет данных о прикреплении звена в строке %1.").arg(faultRow + 1);
        } else if (fault == ExportFault::NotFinite) {
            problem = tr("Положение или ориентация звена в строке %1 не является конечным числом.").arg(faultRow + 1);
        } else {
            const VisualSettings& visual = VisualSettings::instance();
            const std::string text = Mekvora::Cosim::ExportFileText(comment_->toPlainText().toStdString(), bodies,
                                                                    visual.digits_after_point, visual.min_not_zero);
            std::string reason;
            if (Mekvora::Cosim::WriteFileAtomically(fileName.toLocal8Bit().toStdString(), text, reason))
                return true;
            problem = tr("Не удалось записать файл %1: %2").arg(fileName, QString::fromLocal8Bit(reason.c_str()));
        }
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Mekvora"), problem, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("exportRefused"));
    vdwin::runModal(box);
    return false;
}

void dlgExportCosimulation::chooseFile()
{
    QFileDialog chooser(this, tr("Сохранить файл КЭ-модели"), defaultFileBase());
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setOption(QFileDialog::DontUseNativeDialog, true);
    const auto [filter, selected] = fileTypeFilter({kJsonFileType});
    chooser.setNameFilter(filter);
    chooser.selectNameFilter(selected);
    if (vdwin::runModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString name = chooser.selectedFiles().front();
    if (!name.isEmpty())
        writeExportFile(name);
}

void dlgExportCosimulation::choosePrecision()
{
    PrecisionDialog precision(this);
    const QRect frame = frameGeometry();
    precision.move(frame.left() + 40, frame.bottom() - 40 - precision.frameGeometry().height());
    vdwin::runModal(precision);
}

void dlgExportCosimulation::done(int)
{
    if (ending_)
        return;
    ending_ = true;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    hide();
    setParent(nullptr);
    deleteLater();
}

void dlgExportCosimulation::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam)
{
    if ((message == 6033 && reinterpret_cast<dmsPassport*>(lParam) == cosimulation_) || message == 6025) {
        cosimulation_ = nullptr;
        done(0);
    }
}

void dlgExportCosimulation::openHelp() { openHelpByKey(QStringLiteral("!#@COSIMULATION___FLOW_VISION@#!")); }

dlgExportCosimulation* openExportCosimulationDialog(dmsPassport* cosimulation)
{
    auto* dialog = new dlgExportCosimulation(cosimulation, frameWidget());
    dialog->show();
    return dialog;
}

}  // namespace vd::window
