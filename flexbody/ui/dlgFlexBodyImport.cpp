#include "flexbody/ui/dlgFlexBodyImport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <vector>

#include "PrePostUI/dlgs/CellFormat.h"
#include "PrePostUI/dlgs/EditingObject.h"
#include "PrePostUI/dlgs/ModelFlexBodyStatus.h"
#include "PrePostUI/dlgs/PrecisionDialog.h"
#include "PrePostUI/dlgs/TextBlockView.h"
#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexFileReader.h"
#include "flexbody/files/MFBWriter.h"
#include "flexbody/ui/FlexBlockTable.h"
#include "flexbody/ui/FlexBodyImport.h"
#include "flexbody/ui/FlexImportModels.h"
#include "flexbody/ui/ModeShapeView.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProjectLife.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vd::window {

namespace {

// Frame commands greyed while the wizard's project is open.
constexpr int kGreyedCommands[] = {1301, 1407, 1303};
// Window message: the body is about to go (the windows that follow it select it).
constexpr unsigned kMsgObjectDeleting = 6051;
// Window messages of a deletion, as every deletion sends them: an object goes (the windows drop what they hold of
// it), then the model changed.
constexpr unsigned kMsgObjectsDeleted = 6033;
constexpr unsigned kMsgModelChanged = 6032;

// The widget's text as a file-system path: UTF-8 throughout, never through the 8-bit code page.
std::filesystem::path pathOf(const QString& text) { return std::filesystem::path(text.toStdU16String()); }

// The text as a message argument (the message log keeps Windows-1251).
std::string messageArg(const QString& text) { return fromUtf8(text.toStdString()); }

// A widget's text as a number; 0 when it is not one.
double numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

QString trimmedCell(double x) { return formatValue(x).trimmed(); }

void setupParameterTable(QTableView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

}  // namespace

dlgFlexBodyImport::dlgFlexBodyImport(QWidget* parent) : Dialog(parent), ui(std::make_unique<FlexBodyImportForm>())
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->setupUi(this);
    applyDialogFrameMargins(this, 9);
    ui->resetButton->hide();

    contentView = new TextBlockView(ui->filePage);
    contentView->setObjectName(QStringLiteral("contentView"));
    ui->filePageGrid->addWidget(contentView, 1, 1);

    statusModel = new ModelFlexBodyStatus(ui->fileStatus);
    ui->fileStatus->setModel(statusModel);
    ui->fileStatus->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->fileStatus->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->fileStatus->horizontalHeader()->hide();
    ui->fileStatus->verticalHeader()->hide();
    ui->fileStatus->horizontalHeader()->setStretchLastSection(true);
    ui->fileStatus->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->fileStatus->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    blocksModel = new ModelFlexBodyBlocks(this);
    ui->fileBlocks->setModel(blocksModel);
    formsModel = new ModelFlexBodyForms(ui->forms);
    setupParameterTable(ui->forms, formsModel);
    ui->forms->setSelectionMode(QAbstractItemView::SingleSelection);
    dampingModel = new ModelFlexBodyDamping(ui->damping);
    setupParameterTable(ui->damping, dampingModel);

    // Centred on the screen that holds the frame's centre.
    QScreen* screen = nullptr;
    const auto screens = QGuiApplication::screens();
    if (QWidget* frame = frameWidget()) {
        const QPoint centre = frame->frameGeometry().center();
        for (QScreen* s : screens)
            if (s->geometry().contains(centre)) {
                screen = s;
                break;
            }
    }
    if (!screen && !screens.isEmpty())
        screen = screens.first();
    if (screen) {
        QRect place = frameGeometry();
        place.moveCenter(screen->geometry().center());
        move(place.topLeft());
    }

    connect(ui->applyButton, &QPushButton::clicked, this, &dlgFlexBodyImport::apply);
    connect(ui->backButton, &QPushButton::clicked, this, &dlgFlexBodyImport::back);
    connect(ui->nextButton, &QPushButton::clicked, this, &dlgFlexBodyImport::next);
    connect(ui->precisionButton, &QPushButton::clicked, this, &dlgFlexBodyImport::openPrecisionDialog);
    connect(ui->openButton, &QToolButton::clicked, this, &dlgFlexBodyImport::chooseOpenFile);
    connect(ui->resetButton, &QPushButton::clicked, this, &dlgFlexBodyImport::resetDampingWidgets);
    connect(ui->saveAsButton, &QPushButton::clicked, this, &dlgFlexBodyImport::saveFileAs);
    connect(ui->saveButton, &QPushButton::clicked, this, &dlgFlexBodyImport::saveFile);
    connect(ui->fileBlocks->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &dlgFlexBodyImport::viewFileContents);
    connect(ui->upButton, &QPushButton::clicked, this, &dlgFlexBodyImport::selectBackForm);
    connect(ui->downButton, &QPushButton::clicked, this, &dlgFlexBodyImport::selectNextForm);
    connect(ui->forms->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &dlgFlexBodyImport::showSelectedForm);
    connect(ui->startButton, &QPushButton::clicked, this, &dlgFlexBodyImport::startSelectedForm);
    connect(ui->stopButton, &QPushButton::clicked, this, &dlgFlexBodyImport::stopSelectedForm);
    for (QRadioButton* radio : {ui->selectAll, ui->selectCustom, ui->selectRange})
        connect(radio, &QRadioButton::toggled, this, &dlgFlexBodyImport::updateCheckMode);
    connect(ui->maxFreq, &QLineEdit::editingFinished, this, &dlgFlexBodyImport::updateMaxValue);
    connect(ui->maxCount, &QLineEdit::editingFinished, this, &dlgFlexBodyImport::updateMaxCount);
    connect(ui->allowSolid, &QCheckBox::toggled, this, &dlgFlexBodyImport::updateAllowSolid);
    for (QRadioButton* radio : {ui->dampingKsi, ui->dampingRayleigh})
        connect(radio, &QRadioButton::toggled, this, &dlgFlexBodyImport::updateDampingWidgets);

    openProject();
}

dlgFlexBodyImport::~dlgFlexBodyImport()
{
    // Closed without done (the frame going away): the project goes with the wizard.
    if (!closed_)
        done(QDialog::Rejected);
    shapeView.reset();
    fileReader.reset();
    delete blocksModel;
}

void dlgFlexBodyImport::openProject()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return;
    if (vdManager_5s* current = vdManager_5s::Current())
        if (const MekvoraDoc* previous = frame->FindDocument(current))
            previousProject_ = previous->Number();
    MekvoraDoc* document = frame->CreateDocument();
    vdManager_5s* manager = document ? document->Manager() : nullptr;
    if (!manager)
        return;
    document_ = document;
    store_ = std::make_unique<dmsObjectStore>();
    store_->MakeCurrent();
    store_->SetRoot(new assembly2());
    manager->SetStore(store_.get());
    manager->MakeCurrent();
    frame->UpdateCommandStates();
    setEditingObject(nullptr, true);
    for (int id : kGreyedCommands)
        frame->DisableCommand(id);
    // The modes the wizard animates are seen in the project view of its own project.
    if (vdFrameWindow* window = vdFrameWindow::instance())
        window->OpenNewProjectWindows();
}

// ---- the pages ----

void dlgFlexBodyImport::goToPage(int index)
{
    if (loaded && shapeView)
        shapeView->stop();
    ui->pages->setCurrentIndex(index);
    updateLowerButtons();
}

void dlgFlexBodyImport::next()
{
    switch (ui->pages->currentIndex()) {
    case 0: goToPage(ui->viewContents->isChecked() ? 1 : 2); break;
    case 1: goToPage(2); break;
    case 2:
        if (loaded) {
            formsModel->storeSelection(*data);
            dampingModel->load(*data);
            dampingModel->updateDamping(*data, true);
        }
        goToPage(3);
        break;
    default:
        if (loaded && shapeView)
            shapeView->stop();
        reject();
        break;
    }
}

void dlgFlexBodyImport::back()
{
    switch (ui->pages->currentIndex()) {
    case 0:
        if (loaded && shapeView)
            shapeView->stop();
        reject();
        break;
    case 1: goToPage(0); break;
    case 2: goToPage(ui->viewContents->isChecked() ? 1 : 0); break;
    default: goToPage(2); break;
    }
}

void dlgFlexBodyImport::updateLowerButtons()
{
    switch (ui->pages->currentIndex()) {
    case 0:
        ui->backButton->setText(QStringLiteral("Закрыть"));
        ui->applyButton->show();
        ui->resetButton->hide();
        break;
    case 1:
        ui->backButton->setText(QStringLiteral("Назад"));
        ui->nextButton->setText(QStringLiteral("Далее"));
        ui->applyButton->hide();
        ui->resetButton->hide();
        break;
    case 2:
        ui->backButton->setText(QStringLiteral("Назад"));
        ui->nextButton->setText(QStringLiteral("Далее"));
        ui->applyButton->show();
        ui->resetButton->hide();
        break;
    default:
        ui->nextButton->setText(QStringLiteral("Закрыть"));
        ui->applyButton->show();
        ui->resetButton->show();
        break;
    }
}

void dlgFlexBodyImport::apply()
{
    const int page = ui->pages->currentIndex();
    if (page == 0) {
        openFile();
    } else if (page == 3 && loaded) {
        updateDampingData();
        dampingModel->updateDamping(*data, true);
    }
}

// ---- opening ----

void dlgFlexBodyImport::chooseOpenFile()
{
    const QString mnf = QStringLiteral("*.mnf"), mfb = QStringLiteral("*.mfb");
    const QString combined = QStringLiteral("Все поддерживаемые файлы (%1 %2)").arg(mnf, mfb);
    const QStringList filters = {QStringLiteral("Все файлы (*)"), combined,
                                 QStringLiteral("%1 (%2)").arg(QStringLiteral("Редуцированная модель ADAMS"), mnf),
                                 QStringLiteral("%1 (%2)").arg(QStringLiteral("Редуцированная модель Mekvora"), mfb)};
    QString selected = combined;
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть файл КЭ-модели"),
                                                      QString::fromStdString(toUtf8(defaultFileFolder())),
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (file.isEmpty())
        return;
    ui->openPath->setText(file);
    openFile();
}

void dlgFlexBodyImport::hideBody()
{
    if (body && body->cachedVisible) {
        body->cachedVisible = false;
        body->OnVisibilityChanged();
        if (auto* drawing = body->DrawObject())
            drawing->attach();
    }
}

void dlgFlexBodyImport::dropLoadedFile()
{
    loaded = false;
    fileReader.reset();
    if (shapeView)
        shapeView->stop();
    if (body) {
        hideBody();
        vdShell_0E* frame = vdShell_0E::Instance();
        if (frame)
            frame->Broadcast(kMsgObjectDeleting, 0, reinterpret_cast<std::intptr_t>(body));
        dmsPassport* model = body->GetParam(0);
        // The windows that followed the body (the reference book selects it on 6051) let go of it and of its
        // model before they are freed.
        if (frame) {
            frame->Broadcast(kMsgObjectsDeleted, 0, reinterpret_cast<std::intptr_t>(body));
            if (model)
                frame->Broadcast(kMsgObjectsDeleted, 0, reinterpret_cast<std::intptr_t>(model));
        }
        Mekvora::FlexBody::deletePassportTree(body);
        // The model object holds the record; it goes with the body it was read for.
        Mekvora::FlexBody::deletePassportTree(model);
        body = nullptr;
        data = nullptr;
        if (frame)
            frame->Broadcast(kMsgModelChanged, 0, 0);
    }
    statusModel->clear();
    blocksModel->clear();
    formsModel->clear();
    dampingModel->clear();
    contentView->setGenerator(nullptr);
    for (QLineEdit* edit : {ui->maxFreq, ui->maxCount, ui->defaultMass, ui->mass})
        edit->clear();
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(ui->selectCustom), static_cast<QAbstractButton*>(ui->allowSolid),
          static_cast<QAbstractButton*>(ui->viewContents)})
        button->setChecked(false);
    ui->correctMass->setChecked(false);
    for (QWidget* widget : {static_cast<QWidget*>(ui->correctMass), static_cast<QWidget*>(ui->labelMaxFreq),
                            static_cast<QWidget*>(ui->labelMaxCount), static_cast<QWidget*>(ui->maxFreq),
                            static_cast<QWidget*>(ui->maxCount), static_cast<QWidget*>(ui->viewContents),
                            static_cast<QWidget*>(ui->nextButton)})
        widget->setEnabled(false);
}

void dlgFlexBodyImport::openFile()
{
    if (!store_)
        return;
    if (body || loaded)
        dropLoadedFile();
    store_->MakeCurrent();
    fileReader = std::make_unique<FlexFileReader>();
    body = Mekvora::FlexBody::importFlexBody(pathOf(ui->openPath->text()), *fileReader);
    if (!body) {
        const std::string reason = fileReader->error;
        fileReader.reset();
        logError(40, 178);
        addMessageArg(messageArg(ui->openPath->text()));
        if (!reason.empty())
            logUtf8Message("E: " + reason);
        flushMessages();
        showQtMessageBox(0, nullptr);
        return;
    }
    auto* model = dynamic_cast<dmsFEMModel*>(body->GetParam(0));
    data = model ? model->Data() : nullptr;
    shapeView = Mekvora::FlexBody::MakeModeShapeView(*body);
    statusModel->load(flex_body::presentBlockCaptions(*data));
    blocksModel->load(*data);
    formsModel->load(*data, fileReader->kind == 2);
    ui->defaultMass->setText(trimmedCell(data->mass));
    ui->mass->setText(ui->defaultMass->text());
    {
        // Filled in from the record: no mode or limit slot may act on the change.
        const QSignalBlocker blockCustom(ui->selectCustom), blockSolid(ui->allowSolid);
        ui->selectCustom->setChecked(true);
        ui->allowSolid->setChecked(formsModel->allowSolid);
    }
    ui->correctMass->setEnabled(data->mass >= 1e-8);
    ui->viewContents->setEnabled(true);
    ui->nextButton->setEnabled(true);
    loaded = true;
    readDampingData();
}

// ---- page 1 ----

void dlgFlexBodyImport::viewFileContents()
{
    const QModelIndex current = ui->fileBlocks->currentIndex();
    if (!loaded || !current.isValid())
        return;
    const std::int64_t block = blocksModel->blockIndexAt(current.row());
    contentView->setGenerator(flex_body::makeBlockGenerator(static_cast<std::uint64_t>(block), *data, *fileReader));
    contentView->viewport()->update();
}

// ---- page 2 ----

void dlgFlexBodyImport::updateCheckMode()
{
    if (!loaded)
        return;
    const int mode = ui->selectCustom->isChecked() ? 1 : ui->selectRange->isChecked() ? 2 : 0;
    for (QWidget* widget : {static_cast<QWidget*>(ui->labelMaxFreq), static_cast<QWidget*>(ui->maxFreq),
                            static_cast<QWidget*>(ui->labelMaxCount), static_cast<QWidget*>(ui->maxCount)})
        widget->setEnabled(mode == 2);
    formsModel->checkMode = mode;
    formsModel->applyCheckMode();
}

void dlgFlexBodyImport::updateMaxValue()
{
    if (!loaded)
        return;
    const QString text = ui->maxFreq->text().trimmed();
    formsModel->hasMaxValue = !text.isEmpty();
    if (formsModel->hasMaxValue)
        formsModel->maxValue = numberOf(text);
    formsModel->applyCheckMode();
}

void dlgFlexBodyImport::updateMaxCount()
{
    if (!loaded)
        return;
    const QString text = ui->maxCount->text().trimmed();
    formsModel->hasMaxCount = !text.isEmpty();
    if (formsModel->hasMaxCount) {
        bool ok = false;
        const qulonglong count = text.toULongLong(&ok, 10);
        formsModel->maxCount = ok ? count : 0;
    }
    formsModel->applyCheckMode();
}

void dlgFlexBodyImport::updateAllowSolid()
{
    if (!loaded)
        return;
    formsModel->allowSolid = ui->allowSolid->isChecked();
    formsModel->applyCheckMode();
}

void dlgFlexBodyImport::showSelectedForm()
{
    const QModelIndex current = ui->forms->currentIndex();
    if (!loaded || !current.isValid() || !shapeView)
        return;
    const auto mode = static_cast<std::uint64_t>(current.row());
    if (shapeView->isRunning()) {
        shapeView->stop();
        shapeView->start(mode);
    } else {
        shapeView->showStill(mode);
    }
}

void dlgFlexBodyImport::startSelectedForm()
{
    const QModelIndex current = ui->forms->currentIndex();
    if (loaded && current.isValid() && shapeView)
        shapeView->start(static_cast<std::uint64_t>(current.row()));
}

void dlgFlexBodyImport::stopSelectedForm()
{
    if (loaded && shapeView)
        shapeView->stop();
}

void dlgFlexBodyImport::selectBackForm()
{
    if (!loaded)
        return;
    const QModelIndex target = formsModel->nearestUsableRow(ui->forms->currentIndex().row() - 1);
    if (target.isValid())
        ui->forms->setCurrentIndex(target);
}

void dlgFlexBodyImport::selectNextForm()
{
    if (!loaded)
        return;
    const QModelIndex target = formsModel->nearestUsableRow(ui->forms->currentIndex().row() + 1);
    if (target.isValid())
        ui->forms->setCurrentIndex(target);
}

// ---- page 3 ----

void dlgFlexBodyImport::readDampingData()
{
    if (!loaded)
        return;
    const ModalDamping& damping = data->damping;
    ui->ksi->clear();
    ui->alpha->clear();
    ui->beta->clear();
    switch (damping.model) {
    case 0: ui->ksi->setText(QStringLiteral("default")); break;
    case 1: ui->ksi->setText(trimmedCell(damping.ksiOrAlpha)); break;
    case 2:
        ui->alpha->setText(trimmedCell(damping.ksiOrAlpha));
        ui->beta->setText(trimmedCell(damping.beta));
        break;
    default: break;
    }
    if (damping.model == 2)
        ui->dampingRayleigh->setChecked(true);
    else
        ui->dampingKsi->setChecked(true);
    dampingModel->load(*data);
    dampingModel->updateDamping(*data, false);
}

void dlgFlexBodyImport::updateDampingData()
{
    if (!loaded)
        return;
    ModalDamping& damping = data->damping;
    if (ui->dampingRayleigh->isChecked()) {
        damping.model = 2;
        damping.ksiOrAlpha = numberOf(ui->alpha->text());
        damping.beta = numberOf(ui->beta->text());
    } else if (ui->ksi->text() == QStringLiteral("default")) {
        damping.model = 0;
    } else {
        damping.model = 1;
        damping.ksiOrAlpha = numberOf(ui->ksi->text());
    }
}

void dlgFlexBodyImport::resetDampingWidgets()
{
    if (!loaded)
        return;
    ui->ksi->setText(QStringLiteral("default"));
    ui->alpha->clear();
    ui->beta->clear();
    ui->dampingKsi->setChecked(true);
    updateDampingData();
    dampingModel->updateDamping(*data, true);
}

void dlgFlexBodyImport::updateDampingWidgets()
{
    const bool rayleigh = ui->dampingRayleigh->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(ui->labelAlpha), static_cast<QWidget*>(ui->alpha),
                            static_cast<QWidget*>(ui->labelBeta), static_cast<QWidget*>(ui->beta)})
        widget->setEnabled(rayleigh);
    ui->labelKsi->setEnabled(!rayleigh);
    ui->ksi->setEnabled(!rayleigh);
}

// ---- precision ----

void dlgFlexBodyImport::openPrecisionDialog()
{
    PrecisionDialog dialog(this);
    dialog.adjustSize();
    const QPoint corner = frameGeometry().bottomLeft();
    dialog.move(corner.x() + 40, corner.y() - dialog.frameGeometry().height() - 40);
    if (vdwin::runModal(dialog) == 1 && loaded)
        updatePrecision();
}

void dlgFlexBodyImport::updatePrecision()
{
    if (!loaded)
        return;
    ui->defaultMass->setText(trimmedCell(data->mass));
    if (!ui->correctMass->isChecked())
        ui->mass->setText(ui->defaultMass->text());
    contentView->viewport()->update();
    refreshAllCells(*formsModel);
    refreshAllCells(*dampingModel);
}

// ---- writing ----

void dlgFlexBodyImport::saveFile()
{
    if (ui->savePath->text().isEmpty())
        saveFileAs();
    else
        writeFile();
}

void dlgFlexBodyImport::saveFileAs()
{
    const QString entry = QStringLiteral("Редуцированная модель Mekvora (*.mfb)");
    QString selected = entry;
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранить файл КЭ-модели"), QString::fromStdString(toUtf8(defaultFileFolder())),
        QStringList{QStringLiteral("Все файлы (*)"), entry}.join(QStringLiteral(";;")), &selected);
    if (file.isEmpty())
        return;
    ui->savePath->setText(file);
    writeFile();
}

bool dlgFlexBodyImport::writeFile()
{
    if (!loaded)
        return false;
    if (ui->correctMass->isChecked()) {
        // A body without a positive mass cannot move: such a text is refused rather than written.
        bool ok = false;
        const double mass = ui->mass->text().trimmed().toDouble(&ok);
        if (!ok || !(mass > 0) || !std::isfinite(mass)) {
            logUtf8Message("E: Масса модели должна быть положительным числом: " + ui->mass->text().toStdString());
            flushMessages();
            showQtMessageBox(0, this);
            return false;
        }
        data->mass = mass;
    }
    const int precision = ui->singlePrecision->isChecked() ? 0 : 1;
    const QString target = ui->savePath->text();
    std::string failure;
    if (!Mekvora::FlexBody::WriteMFBFile(*data, pathOf(target), precision, &failure)) {
        logError(3, 18);
        addMessageArg(messageArg(target));
        flushMessages();
        showQtMessageBox(0, this);
        return false;
    }
    return true;
}

// ---- closing and help ----

void dlgFlexBodyImport::done(int /*result*/)
{
    if (closed_)
        return;
    closed_ = true;
    setEditingObject(body, false);
    if (loaded) {
        if (shapeView)
            shapeView->stop();
        hideBody();
    }
    vdShell_0E* frame = vdShell_0E::Instance();
    if (frame && document_) {
        vdManager_5s* manager = document_->Manager();
        if (manager && manager->IsModified())
            document_->Save(false);
        if (manager) {
            manager->EndCalculation();
            manager->CloseResults();
        }
        // The body and the record go with the project's store; the views must not reach them after.
        loaded = false;
        shapeView.reset();
        body = nullptr;
        data = nullptr;
        frame->CloseDocument(document_);
        document_ = nullptr;
        store_.reset();
        // The project the user had becomes the current one again, its windows shown (the wizard's project had
        // hidden them); when it went meanwhile, the project opened last.
        const std::vector<MekvoraDoc*> left = frame->Documents();
        if (!left.empty()) {
            std::int32_t number = left.back()->Number();
            for (const MekvoraDoc* project : left)
                if (project->Number() == previousProject_)
                    number = previousProject_;
            ActivateProject(number);
        }
    }
    if (frame)
        for (int id : kGreyedCommands)
            frame->UpdateCommand(id);
    hide();
    setParent(nullptr);
    deleteLater();
}

void dlgFlexBodyImport::openHelp()
{
    const std::string_view page = FindHelpTopic("!#@IMPORT___FLEX_BODY@#!");
    if (!page.empty())
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()))));
}

dlgFlexBodyImport* openFlexBodyImport()
{
    auto* wizard = new dlgFlexBodyImport(frameWidget());
    if (!wizard->hasProject()) {
        logUtf8Message("E: Не удалось создать проект для импорта редуцированной модели упругого тела");
        flushMessages();
        showQtMessageBox(0, nullptr);
        delete wizard;
        return nullptr;
    }
    wizard->show();
    return wizard;
}

void InstallFlexBodyImportCommand()
{
    InstallFrameCommandHandler(1185, [](vdFrameWindow&) { openFlexBodyImport(); });
}

}  // namespace vd::window
