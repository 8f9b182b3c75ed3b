/*
 * Builds the device update page: a device information row, a choice between the gas ECU and the
 * OBD adapter, a list of update files from the data folder plus files the user adds, a progress
 * display, and the update buttons. The page is the host of FSequence, the update sequence over the
 * bootloader module. The buttons start or cancel it, a 50 ms timer and the bootloader's finish
 * callback tick it, and it calls back into the host methods for questions, baud rates, polling and
 * progress. The data-folder list comes from a background scan; its results are queued to the UI
 * thread and applied only while the sequence is idle and settings are not being saved. Grid rows
 * point at TUpdateFile objects owned by FExtraFiles and FUpdateFiles, through the first cell's
 * user data.
 */
#include "Pages/PageDeviceUpdate.h"

#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Application/core/ModuleSetup.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/DeviceIdentity.h"
#include "Device/DeviceInfo.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Adapter/ModuleAdapter.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskStandardValues.h"
#include "Widgets/Indicators.h"
#include "Widgets/QtText.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <tuple>

namespace tesk {

namespace {

// Columns share the width 25 %, 35 %, 20 %, 20 %.
void FitColumns(QTableWidget* grid) {
    // Only the first three columns are set; the last one takes the rest because its section
    // stretches. For example, a viewport 400 px wide gives 100, 140 and 80, leaving 80 for the
    // fourth column.
    const int w = grid->viewport()->width();
    const int widths[] = {w * 25 / 100, w * 35 / 100, w * 20 / 100};
    for (int i = 0; i < 3; ++i) grid->setColumnWidth(i, widths[i]);
}

// Fits a grid's columns whenever its viewport changes size: the page's contents live in the
// window's notebook, where the page widget itself is never resized.
class TFitColumnsOnResize : public QObject {
public:
    // The filter is parented to the grid, so it is destroyed with it. It watches the viewport,
    // whose size is what changes.
    explicit TFitColumnsOnResize(QTableWidget* grid) : QObject(grid), FGrid(grid) { grid->viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) FitColumns(FGrid);
        // Returns false so the viewport still handles its own resize.
        return false;
    }

private:
    QTableWidget* FGrid;
};

// The file list's hint: the file name, and the full path while a mouse button is held on it.
class TFileHint : public QObject {
public:
    // The filter is parented to the grid and watches its viewport, where the mouse and tooltip
    // events for the cells arrive.
    explicit TFileHint(QTableWidget* grid) : QObject(grid), FGrid(grid) { grid->viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            FHeld = true;
            // FHeld is set before Show, so the full path appears as soon as the button goes down.
            Show(static_cast<QMouseEvent*>(event)->position().toPoint());
            return false;
        case QEvent::MouseMove: Show(static_cast<QMouseEvent*>(event)->position().toPoint()); return false;
        case QEvent::MouseButtonRelease:
            FHeld = false;
            Show(static_cast<QMouseEvent*>(event)->position().toPoint());
            return false;
        case QEvent::ToolTip:
            Show(static_cast<QHelpEvent*>(event)->pos());
            // The tooltip event is consumed, so only the hint shown here appears. Every other
            // event is passed on.
            return true;
        default: return false;
        }
    }

private:
    void Show(QPoint pos) {
        const QTableWidgetItem* item = FGrid->itemAt(pos);
        // The file pointer is stored only in column 0, so a hover over any cell finds it through
        // that cell's row.
        const QTableWidgetItem* first = item ? FGrid->item(item->row(), 0) : nullptr;
        const auto* file = first ? static_cast<const TUpdateFile*>(first->data(Qt::UserRole).value<void*>()) : nullptr;
        // An empty hint, for example over an empty area, hides any visible tooltip.
        const QString hint = Q(UpdateFileHint(file, FHeld));
        FGrid->setToolTip(hint);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(FGrid->viewport()->mapToGlobal(pos), hint, FGrid->viewport());
    }

    QTableWidget* FGrid;
    bool FHeld = false;
};

// Creates a read-only grid with one row and four columns and whole-row selection. Its row height
// is the font height plus 7, which is the figure the device grid's fixed height is computed from.
QTableWidget* Grid(const char* name, QWidget* parent) {
    auto* grid = new QTableWidget(1, 4, parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 7);
    new TFitColumnsOnResize(grid);
    return grid;
}

// Writes four new items. Cells missing from the list are left blank; for example, three strings
// leave column 3 empty. The new items carry no user data, so a file pointer must be set after this
// call.
void SetRow(QTableWidget* grid, int row, const std::vector<std::string>& cells) {
    for (int c = 0; c < 4; ++c) {
        const QString text = c < static_cast<int>(cells.size()) ? Q(cells[static_cast<size_t>(c)]) : QString();
        grid->setItem(row, c, new QTableWidgetItem(text));
    }
}

} // namespace

// The controls, the headers and AfterCreation come first. The scan and the finish callback are set
// up last, once everything they may call exists.
TPageDeviceUpdate::TPageDeviceUpdate(TLogic& logic, TController* controller, std::string dataDir, std::string userDir,
                                     QWidget* parent)
    : TBasePage("PageDeviceUpdate", true, parent), FLogic(logic), FController(controller),
      FDataDir(std::move(dataDir)), FUserDir(std::move(userDir)),
      FSequence(logic.Setup().Bootloader(), *this) {
    BuildControls();
    FillHeaders();
    AfterCreation(&logic);
    // The end of the flashing is taken at once, not at the timer's next look: the restart follows
    // without a pause, and the flashing's time ends where the flashing did. The guarded pointer is
    // looked at on the UI thread only, so the page may go before the module or after it.
    // The scan's thread ends with the page; a list it sent after the page went is dropped.
    FFolderScan = std::make_unique<TUpdateFolderScan>(
        Boot().UpdateFileStore(), [page = QPointer<TPageDeviceUpdate>(this)](uint64_t request, std::vector<std::string> names) {
            QMetaObject::invokeMethod(
                qApp, [page, request, names = std::move(names)] { if (page) page->FolderScanned(request, names); },
                Qt::QueuedConnection);
        });
    // The finish callback does not tick the sequence directly; it queues a Tick on the UI thread,
    // guarded like the scan's callback.
    Boot().SetOnUpdateFinished([page = QPointer<TPageDeviceUpdate>(this)] {
        QMetaObject::invokeMethod(
            qApp, [page] { if (page) page->FSequence.Tick(); }, Qt::QueuedConnection);
    });
}

TPageDeviceUpdate::~TPageDeviceUpdate() = default;

void TPageDeviceUpdate::BuildControls() {
    auto* page = new QVBoxLayout(PnlPage());
    page->setContentsMargins(8, 8, 8, 8);

    auto* top = new QHBoxLayout;
    auto* info = new QGroupBox(Q(_("Device information")), PnlPage());
    info->setObjectName("GrBDeviceInfo");
    auto* infoLayout = new QVBoxLayout(info);
    FStGDeviceInfo = Grid("StGDeviceInfo", info);
    // No cell of the device row can be selected.
    FStGDeviceInfo->setSelectionMode(QAbstractItemView::NoSelection);
    FStGDeviceInfo->setFocusPolicy(Qt::NoFocus);
    // Room for two lines of the grid's row height, for the header and the single device row, plus
    // 8. For example, a font height of 13 gives 2 × 20 + 8 = 48.
    FStGDeviceInfo->setFixedHeight(2 * (FStGDeviceInfo->fontMetrics().height() + 7) + 8);
    infoLayout->addWidget(FStGDeviceInfo);
    top->addWidget(info, 1);

    auto* select = new QGroupBox(Q(_("Select device")), PnlPage());
    select->setObjectName("RbGDeviceSelect");
    auto* selectLayout = new QVBoxLayout(select);
    FRdBSelectGasEcu = new QRadioButton(Q(_("GAS ECU")), select);
    FRdBSelectGasEcu->setObjectName("RdBSelectGasEcu");
    // The gas ECU is chosen at start; UpdateGUIToHardware and UpdateUI may switch to the adapter.
    FRdBSelectGasEcu->setChecked(true);
    FRdBSelectAdapter = new QRadioButton(Q(_("OBD Adapter")), select);
    FRdBSelectAdapter->setObjectName("RdBSelectAdapter");
    selectLayout->addWidget(FRdBSelectGasEcu);
    selectLayout->addWidget(FRdBSelectAdapter);
    top->addWidget(select);
    page->addLayout(top);
    // Tied to clicked, which fires only on user action, so the setChecked calls in UpdateUI do not
    // reconfigure the modules.
    connect(FRdBSelectGasEcu, &QRadioButton::clicked, this, [this] { DeviceKindClicked(false); });
    connect(FRdBSelectAdapter, &QRadioButton::clicked, this, [this] { DeviceKindClicked(true); });

    auto* service = new QLabel(Q(_("Service device - update unavailable!")), PnlPage());
    service->setObjectName("PnlServiceModeStatus");
    service->setAlignment(Qt::AlignCenter);
    service->setStyleSheet("QLabel { background: #FFFFC0; color: red; font-weight: bold; padding: 4px; }");
    // Stays hidden until UpdateServiceModeStatus finds the chosen device in service mode.
    service->hide();
    FPnlServiceModeStatus = service;
    page->addWidget(service);

    auto* updates = new QGroupBox(Q(_("Available updates")), PnlPage());
    updates->setObjectName("GrBUpdateInfo");
    auto* updatesLayout = new QVBoxLayout(updates);
    FStGFileInfo = Grid("StGFileInfo", updates);
    new TFileHint(FStGFileInfo);
    FStGFileInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse tracking makes MouseMove reach TFileHint without a button held, so the hint follows
    // the pointer.
    FStGFileInfo->setMouseTracking(true);
    updatesLayout->addWidget(FStGFileInfo, 1);

    FPrBUpdateProcess = new QProgressBar(updates);
    FPrBUpdateProcess->setObjectName("PrBUpdateProcess");
    FPrBUpdateProcess->setTextVisible(false);
    FPrBUpdateProcess->setValue(0);
    updatesLayout->addWidget(FPrBUpdateProcess);

    FPnlUpdateProgress = new QWidget(updates);
    FPnlUpdateProgress->setObjectName("PnlUpdateProgress");
    auto* progress = new QHBoxLayout(FPnlUpdateProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    FLblUpdatePercent = new QLabel("(0%)", FPnlUpdateProgress);
    FLblUpdatePercent->setObjectName("LblUpdatePercent");
    FLblUpdateElapsedTime = new QLabel(Q(_("Elapsed time:")), FPnlUpdateProgress);
    FLblUpdateElapsedTime->setObjectName("LblUpdateElapsedTime");
    FLblUpdateErrRepeatCnt = new QLabel(FPnlUpdateProgress);
    FLblUpdateErrRepeatCnt->setObjectName("LblUpdateErrRepeatCnt");
    FLblUpdateErrRepeatCnt->hide();
    progress->addWidget(FLblUpdatePercent);
    progress->addWidget(FLblUpdateElapsedTime);
    progress->addStretch(1);
    progress->addWidget(FLblUpdateErrRepeatCnt);
    FPnlUpdateProgress->hide();
    updatesLayout->addWidget(FPnlUpdateProgress);

    auto* buttons = new QHBoxLayout;
    FBtBUpdateFirmware = new QPushButton(Q(_("Update")), updates);
    FBtBUpdateFirmware->setObjectName("BtBUpdateFirmware");
    FBtBUpdateFirmwareFast = new QPushButton(Q(_("Fast update")), updates);
    FBtBUpdateFirmwareFast->setObjectName("BtBUpdateFirmwareFast");
    FBtBUpdateCancel = new QPushButton(Q(_("Cancel update")), updates);
    FBtBUpdateCancel->setObjectName("BtBUpdateCancel");
    FBtBUpdateCancel->hide();
    FBtBUpdateOpenFile = new QPushButton(Q(_("Additional updates...")), updates);
    FBtBUpdateOpenFile->setObjectName("BtBUpdateOpenFile");
    buttons->addWidget(FBtBUpdateFirmware);
    buttons->addWidget(FBtBUpdateFirmwareFast);
    buttons->addWidget(FBtBUpdateCancel);
    buttons->addStretch(1);
    buttons->addWidget(FBtBUpdateOpenFile);
    updatesLayout->addLayout(buttons);
    page->addWidget(updates, 1);

    connect(FBtBUpdateFirmware, &QPushButton::clicked, this, [this] { PerformUpdateFirmware(false); });
    connect(FBtBUpdateFirmwareFast, &QPushButton::clicked, this, [this] {
        if (FController == nullptr || FController->CanPerformFastUpdate(GasEcuChecked() ? upDevice : upAdapter))
            PerformUpdateFirmware(true);
        // The line's reasons do not cover a missing adapter: the button would do nothing at all.
        else if (!FController->ShowWarningsBeforeChangeBaudRate(brwFastUpdate))
            Warning("", _("Fast update unavailable!") + "\r\n\r\n" + FastUpdateRefusalReason(!GasEcuChecked()));
    });
    // Cancel is visible only while SetControlsBusy marks the page busy.
    connect(FBtBUpdateCancel, &QPushButton::clicked, this, [this] { FSequence.Cancel(); });
    connect(FBtBUpdateOpenFile, &QPushButton::clicked, this, [this] { OpenFileClicked(); });

    FTimerUpdate = new QTimer(this);
    FTimerUpdate->setObjectName("TimerUpdate");
    // Ticks the sequence every 50 ms while SetTimer keeps the timer running.
    FTimerUpdate->setInterval(50);
    connect(FTimerUpdate, &QTimer::timeout, this, [this] { FSequence.Tick(); });
    FTaskbar = new TTaskbarProgress(this);
    FTaskbar->setObjectName("TaskbarProgress");

    // With the adapter alone there is no fast update; UpdateFastUpdateStatus decides this button's
    // visibility from then on.
    if (AdapterOnly()) FBtBUpdateFirmwareFast->hide();
}

// Runs at construction and again at each retranslation, so the headers follow the language.
void TPageDeviceUpdate::FillHeaders() {
    FStGDeviceInfo->setHorizontalHeaderLabels(
        {Q(_("Device")), Q(_("Release date")), Q(_("Firmware")), Q(_("Bootloader"))});
    FStGFileInfo->setHorizontalHeaderLabels(
        {Q(_("Device")), Q(_("Release date")), Q(_("Firmware")), Q(_("Information"))});
    FitColumns(FStGDeviceInfo);
    FitColumns(FStGFileInfo);
}

void TPageDeviceUpdate::resizeEvent(QResizeEvent* event) {
    TBasePage::resizeEvent(event);
    // The columns follow the grids' width once the layout has given them one.
    QTimer::singleShot(0, this, [this] {
        FitColumns(FStGDeviceInfo);
        FitColumns(FStGFileInfo);
    });
}

void TPageDeviceUpdate::RetranslateUI() {
    FillHeaders();
    FStGDeviceInfo->clearSelection();
}

TModuleBootloader& TPageDeviceUpdate::Boot() const { return FLogic.Setup().Bootloader(); }

bool TPageDeviceUpdate::GasEcuChecked() const { return !FRdBSelectAdapter->isChecked(); }

// The device's own upgrader file extension wins. Without a device, or with an empty extension, the
// choice falls back to the radio buttons: "*.uqa" for the gas ECU and "*.uqd" for the adapter.
std::string TPageDeviceUpdate::Mask() const {
    TDeviceInfo* device = Boot().Device();
    const std::string mask = device != nullptr ? device->UpgraderFileExtension() : std::string();
    return mask.empty() ? (GasEcuChecked() ? "*.uqa" : "*.uqd") : mask;
}

// Reconfigures the modules for the chosen kind, then refreshes the page as if active: radios,
// service banner, file list and fast-update button.
void TPageDeviceUpdate::DeviceKindClicked(bool adapter) {
    FLogic.ReconfigureModules(adapter ? kModuleNameAdapter : kModuleNameTesk, true);
    UpdateUI(true);
    UpdateFastUpdateStatus();
}

void TPageDeviceUpdate::UpdateGUIToHardware() {
    if (AdapterOnly()) FRdBSelectAdapter->setChecked(true);
    UpdateFastUpdateStatus();
}

// The radios' visibility, enablement and choice come from UpdateRadioRules. The device row comes
// from UpdateDeviceRow. The file list is reloaded only when the page is active and no settings
// save is under way.
void TPageDeviceUpdate::UpdateUI(bool pageActive) {
    TManager& manager = FLogic.Manager();
    TDeviceInfo* device = Boot().Device();
    // Whose device information the bootloader holds, not the family it read: off-line the
    // adapter's holds none, and the adapter stays chosen all the same.
    const bool bootAdapter =
        device != nullptr && &device->MainModule() == static_cast<IDeviceMainModule*>(&FLogic.Setup().Adapter());
    const bool running = Boot().UpdateInProgress();
    TUpdateRadioInput in;
    in.UpdateRunning = running;
    in.OffLine = manager.OffLineMode();
    in.BootloaderMode = manager.BootloaderMode();
    in.BootInfoIsAdapter = bootAdapter;
    in.ControllerPresent = FLogic.Setup().Tesk().PresentInSession();
    in.AdapterPresent = FLogic.Setup().Adapter().PresentInSession();
    in.AdapterOnly = AdapterOnly();
    const TUpdateRadioState radios = UpdateRadioRules(in);
    {
        // The blockers keep the state changes below from emitting signals while the rules are
        // applied.
        const QSignalBlocker b1(FRdBSelectGasEcu), b2(FRdBSelectAdapter);
        FRdBSelectGasEcu->setVisible(radios.GasEcuVisible);
        FRdBSelectGasEcu->setEnabled(radios.GasEcuEnabled);
        FRdBSelectAdapter->setEnabled(radios.AdapterEnabled);
        (radios.AdapterChecked ? FRdBSelectAdapter : FRdBSelectGasEcu)->setChecked(true);
    }
    if (pageActive && !FUpdateSavingSettings) {
        UpdateServiceModeStatus();
        ReloadFileInfo();
    } else {
        // Inactive, or while settings are saved: no new scan is asked for, but a list that has
        // already arrived is applied if ApplyPendingScan allows it.
        ApplyPendingScan();
    }
    TUpdateDeviceRowInput row;
    row.Compatible = manager.DeviceCompatible();
    row.BootloaderMode = manager.BootloaderMode();
    row.UpdateRunning = running;
    row.Emergency = Boot().UIState().EmergencyActive().Enabled();
    if (device != nullptr) {
        row.Device = DeviceText();
        // The identity is the polling thread's to write: read under the variables' lock.
        row.ReleaseDate = UserRead(
            [device] { return device->AppDateCompilation().StringValue() + " " + device->AppTimeCompilation().StringValue(); });
        row.Firmware = device->GetAppFirmwareVersion(foFull);
        row.Bootloader = device->GetBootFirmwareVersion(bfoFull);
    }
    const auto cells = UpdateDeviceRow(row);
    // An empty result leaves the row as it was.
    if (!cells.empty()) SetRow(FStGDeviceInfo, 0, cells);
}

// Does nothing unless the banner's visibility has to change. Then the banner and both update
// buttons switch together, and the buttons are disabled while the banner shows.
void TPageDeviceUpdate::UpdateServiceModeStatus() {
    const bool service = FRdBSelectAdapter->isChecked() ? FLogic.Setup().Adapter().ServiceModeActive()
                                                        : FLogic.Setup().Tesk().ServiceModeActive();
    if (service == FPnlServiceModeStatus->isVisible()) return;
    FPnlServiceModeStatus->setVisible(service);
    FBtBUpdateFirmware->setEnabled(!service);
    FBtBUpdateFirmwareFast->setEnabled(!service);
}

// With no controller, the fast update counts as possible. The hint comes from the controller
// first; only when that is empty and the update is refused is the refusal reason used instead.
void TPageDeviceUpdate::UpdateFastUpdateStatus() {
    const bool possible =
        FController == nullptr || FController->CanPerformFastUpdate(GasEcuChecked() ? upDevice : upAdapter);
    std::string reason = FController ? FController->PrepareWarningHintForFastUpdate() : "";
    if (!possible && reason.empty()) reason = FastUpdateRefusalReason(!GasEcuChecked());
    const TFastUpdateButton b = FastUpdateButton(AdapterOnly(), possible, reason);
    // Not hidden while an update runs (busy controls disable it): nothing would show it again after.
    FBtBUpdateFirmwareFast->setVisible(b.Visible);
    FBtBUpdateFirmwareFast->setIcon(b.Warning ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
    FBtBUpdateFirmwareFast->setToolTip(Q(b.Hint));
}

// While an update is under way, only a new scan is asked for and both lists stay as they are. When
// idle, the added files are dropped, a scan is asked for, and the grid is redrawn at once from the
// files left, without checking them again.
void TPageDeviceUpdate::ReloadFileInfo() {
    const std::string mask = Mask();
    // An update on its way holds its file: the lists change once it is over.
    if (FSequence.State() != TUpdatePageState::Idle) {
        FScanMask = mask;
        FScanRequest = FFolderScan->Request(FDataDir, mask);
        return;
    }
    FExtraFiles.clear();
    // Another device kind's files are not shown while this kind's are read.
    if (mask != FScanMask) FUpdateFiles.clear();
    FScanMask = mask;
    // The newest request number is kept, so a list from an older request is dropped in
    // FolderScanned.
    FScanRequest = FFolderScan->Request(FDataDir, mask);
    RefreshFileInfo(false);
}

void TPageDeviceUpdate::FolderScanned(uint64_t request, const std::vector<std::string>& names) {
    // Lists from superseded requests are ignored.
    if (request != FScanRequest) return;
    FScannedNames = names;
    FScanArrived = true;
    ApplyPendingScan();
}

// The data folder's new list replaces the files the grid points at: never while an update
// starts (its questions run the event loop) or runs, nor while the settings are saved first.
bool TPageDeviceUpdate::ApplyPendingScan() {
    // A list that cannot be applied now stays held, and UpdateCyclicValues and UpdateUI try again
    // later. Resetting FScanRequest means a second delivery for the same request no longer
    // matches.
    if (!FScanArrived || FSequence.State() != TUpdatePageState::Idle || FUpdateSavingSettings) return false;
    FScanArrived = false;
    FScanRequest = 0;
    // The selected path is saved before FUpdateFiles.clear destroys the objects the grid rows
    // point at.
    const TUpdateFile* selected = SelectedFile();
    const std::string selectedPath = selected != nullptr ? selected->FullPath : std::string();
    QStringList names;
    for (const std::string& name : FScannedNames) names << Q(name);
    FScannedNames.clear();
    // Natural order, descending: the newest release first.
    QCollator collator;
    collator.setNumericMode(true);
    // Numeric mode compares the digit runs as numbers, so "v10" sorts before "v9" in this
    // descending order.
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) > 0; });
    const QDir dir(Q(FDataDir));
    FUpdateFiles.clear();
    for (const QString& name : names) {
        auto file = std::make_unique<TUpdateFile>((dir.absoluteFilePath(name)).toStdString());
        std::string error;
        // The scan has read the file into the store: this only looks whether it changed since.
        Boot().CheckUpdateFile(*file, error, false);
        // Files that fail the check are dropped from the list, not shown.
        if (file->Valid) FUpdateFiles.push_back(std::move(file));
    }
    // Checks every file again with the flag set to true and rebuilds the grid before the old
    // selection is looked for by path.
    RefreshFileInfo(true);
    // The row chosen while the list was read stays chosen.
    if (!selectedPath.empty())
        for (const auto* list : {&FExtraFiles, &FUpdateFiles})
            for (const auto& file : *list)
                if (file->FullPath == selectedPath) SelectUpdateFile(file.get());
    return true;
}

void TPageDeviceUpdate::RefreshFileInfo(bool checkAllFiles) {
    if (checkAllFiles) {
        std::string error;
        for (auto* list : {&FExtraFiles, &FUpdateFiles})
            for (auto& file : *list) Boot().CheckUpdateFile(*file, error, true);
    }
    // Added files and data-folder files are passed together; the family numbers are turned into
    // text by the given function.
    const auto rows = UpdateFileRows(FExtraFiles, FUpdateFiles, [](int family) { return GetProductFamilyString(family); });
    FStGFileInfo->clearContents();
    FStGFileInfo->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<size_t>(r)];
        SetRow(FStGFileInfo, r, {row.Cells.begin(), row.Cells.end()});
        // Only a raw pointer is stored: FExtraFiles and FUpdateFiles own the file, and the row
        // must be rebuilt before that file is destroyed.
        FStGFileInfo->item(r, 0)->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(row.File)));
    }
}

// Returns null with no current row or no item in column 0.
const TUpdateFile* TPageDeviceUpdate::SelectedFile() const {
    const int row = FStGFileInfo->currentRow();
    if (row < 0 || FStGFileInfo->item(row, 0) == nullptr) return nullptr;
    return static_cast<const TUpdateFile*>(FStGFileInfo->item(row, 0)->data(Qt::UserRole).value<void*>());
}

// Matches rows by pointer identity. A file that is in no row selects nothing.
void TPageDeviceUpdate::SelectUpdateFile(const TUpdateFile* file) {
    for (int r = 0; r < FStGFileInfo->rowCount(); ++r)
        if (FStGFileInfo->item(r, 0) && FStGFileInfo->item(r, 0)->data(Qt::UserRole).value<void*>() == file)
            FStGFileInfo->selectRow(r);
}

// A cancelled dialog still redraws the grid. The folder is the controller's data folder when there
// is a controller, and FUserDir otherwise.
void TPageDeviceUpdate::OpenFileClicked() {
    std::string path;
    // The user's data folder, where the program's other file dialogs open too.
    const std::string folder = FController != nullptr ? FController->DataDir() : FUserDir;
    if (!FLogic.CommonServices().UserInterface().OpenFileDialog(UpdateFileDialogRequest(folder, Mask()), path)) {
        RefreshFileInfo(false);
        return;
    }
    AddUpdateFile(path);
}

// An invalid file beeps and only redraws the grid. A file the sequence refuses for this device
// leaves everything untouched. An accepted file joins the added files and becomes the selected
// row.
void TPageDeviceUpdate::AddUpdateFile(const std::string& path) {
    auto file = std::make_unique<TUpdateFile>(path);
    std::string error;
    Boot().CheckUpdateFile(*file, error, true);
    if (!file->Valid) {
        Beep();
        RefreshFileInfo(false);
        return;
    }
    if (!FSequence.CheckFileDevice(*file)) return;
    const TUpdateFile* added = AddExtraUpdateFile(FExtraFiles, std::move(file));
    RefreshFileInfo(false);
    SelectUpdateFile(added);
}

// The selection may be null; it is passed to the sequence as it is, with the device kind from the
// radios.
void TPageDeviceUpdate::PerformUpdateFirmware(bool fast) { FSequence.Start(SelectedFile(), fast, GasEcuChecked()); }

// Applies any held scan on each cycle, so a list kept back during an update lands once the
// sequence is idle again. The repeat label shows only while an update runs and the error sum is
// above zero.
void TPageDeviceUpdate::UpdateCyclicValues() {
    ApplyPendingScan();
    const bool show = Boot().UpdateInProgress() && Boot().UpdateSumErrRepeatCnt() > 0;
    if (show)
        FLblUpdateErrRepeatCnt->setText(Q(UpdateRepeatText(Boot().UpdateActErrRepeatCnt(), Boot().UpdatePrevErrRepeatCnt(),
                                                           Boot().UpdateSumErrRepeatCnt())));
    FLblUpdateErrRepeatCnt->setVisible(show);
}

// ---- IDeviceUpdateHost

void TPageDeviceUpdate::Beep() { FLogic.CommonServices().PlayBeep(TMsgDlgType::mtWarning); }
bool TPageDeviceUpdate::AskYesNo(const std::string& caption, const std::string& text) {
    return FLogic.CommonServices().YesNoQuestion(text, caption, false, true);
}
void TPageDeviceUpdate::Warning(const std::string& caption, const std::string& text) {
    FLogic.CommonServices().WarningMessage(text, caption);
}
void TPageDeviceUpdate::ErrorMessage(const std::string& caption, const std::string& text) {
    FLogic.CommonServices().ErrorMessage(text, caption);
}
void TPageDeviceUpdate::Information(const std::string& text) { FLogic.CommonServices().InformationMessage(text); }
bool TPageDeviceUpdate::Authorised() { return FLogic.AuthorizedAction(); }
bool TPageDeviceUpdate::DeviceCompatible() { return FLogic.Manager().DeviceCompatible(); }
bool TPageDeviceUpdate::BootloaderMode() { return FLogic.Manager().BootloaderMode(); }
bool TPageDeviceUpdate::ProductionVersion() { return FLogic.ProductionVersion(); }
bool TPageDeviceUpdate::AdapterOnly() { return FLogic.AdapterStandalone(); }

// Both defaults are passed alongside the chosen rate.
std::string TPageDeviceUpdate::BaudRateText(bool fast) {
    const TManager& m = FLogic.Manager();
    return FormatComBaudRateAsString(fast ? m.BaudRateFastDefault() : m.BaudRateSafeDefault(), false,
                                     m.BaudRateSafeDefault(), m.BaudRateFastDefault());
}

std::string TPageDeviceUpdate::DeviceText() {
    TDeviceInfo* d = Boot().Device();
    if (d == nullptr) return {};
    // All three values are read in a single locked read, so they come from the same state of the
    // identity.
    const auto [family, name, type] = UserRead([d] {
        return std::tuple{d->BootCompatAppFamily().IntValue(), d->TesterProductName().IntValue(),
                          d->TesterApplicationType().IntValue()};
    });
    // The adapter's family is named through the adapter module; any other family is named through
    // the Tesk module.
    if (family == kProductFamilyAdapter) {
        TModuleAdapter& adapter = FLogic.Setup().Adapter();
        return GetProductFamilyString(family) + " - " + adapter.GetProductNameString(name, true) + " " +
               adapter.GetApplicationTypeString(type, true);
    }
    TModuleTesk& tesk = FLogic.Setup().Tesk();
    return GetProductFamilyString(family) + " - " + tesk.GetProductNameString(name, true) + " " +
           tesk.GetApplicationTypeString(type, true);
}

int TPageDeviceUpdate::SelectedFamily() {
    TDeviceInfo* d = Boot().Device();
    // Returns 0 when the bootloader holds no device.
    return d != nullptr ? UserRead([d] { return d->BootCompatAppFamily().IntValue(); }) : 0;
}
std::string TPageDeviceUpdate::FamilyText(int family) { return GetProductFamilyString(family); }

// While the save question runs, FUpdateSavingSettings holds back the file-list reload in UpdateUI
// and ApplyPendingScan. The result starts at kUpdateResultOk and stays so when there is no
// controller.
int TPageDeviceUpdate::BeforeUpgrade(bool gasEcu) {
    int result = kUpdateResultOk;
    if (FController == nullptr) return result;
    FUpdateSavingSettings = true;
    FController->SaveSettingsFileQuestion(gasEcu, result);
    FUpdateSavingSettings = false;
    return result;
}

void TPageDeviceUpdate::AfterUpgrade(bool gasEcu, int& result) {
    if (FController != nullptr) FController->RestoreSettingsFileQuestion(gasEcu, result);
}

// Passes an empty section list to the standard settings, then forces the binding events with an
// empty string.
void TPageDeviceUpdate::ResetUIStateToStandard() {
    FLogic.SetStandardSettings({});
    FLogic.Bindings().ForceBindingEvents("");
}

void TPageDeviceUpdate::CopyDeviceStateToUI() { FLogic.ForceRefreshUI(); }
void TPageDeviceUpdate::ClearModified() { FLogic.SettingsUIState().SetModified(false); }

void TPageDeviceUpdate::DeviceSetSafeBaudRate() {
    if (FController) FController->DeviceSetSafeBaudRate(andReopenPort);
}
void TPageDeviceUpdate::BootloaderSetFastBaudRate() {
    if (FController) FController->BootloaderSetFastBaudRate(andReopenPort);
}
void TPageDeviceUpdate::BootloaderSetSafeBaudRate() {
    if (FController) FController->BootloaderSetSafeBaudRate(andReopenPort);
}
// The running flag the call reports is not used. FPollingStopped makes RestorePolling act once,
// and only after a stop.
void TPageDeviceUpdate::StopPolling() {
    bool running = false;
    FLogic.StopTimerThread(running, "PerformUpdateFirmware");
    FPollingStopped = true;
}
void TPageDeviceUpdate::RestorePolling() {
    if (!FPollingStopped) return;
    FPollingStopped = false;
    FLogic.RestoreTimerThread(true, "PerformUpdateFirmware");
}
void TPageDeviceUpdate::SetNeutralDeviceState() { FLogic.SetNeutralDeviceState(); }
void TPageDeviceUpdate::InitCommunication() { FLogic.Manager().InitCommunication(true); }
// Waits through CommonServices().Sleep(1000, 50, true), then clears only the port's receive
// buffer.
void TPageDeviceUpdate::SettleAfterRestart() {
    FLogic.CommonServices().Sleep(1000, 50, true);
    try {
        FLogic.Manager().ComPort().ClearBuffer(cbRxOnly);
    } catch (const std::exception&) {
        // A port that is gone has nothing to clear; the reconnection reports it.
    }
}
void TPageDeviceUpdate::SetDefaultModule(bool gasEcu) {
    FLogic.Manager().SetDefaultModuleName(gasEcu ? kModuleNameTesk : kModuleNameAdapter);
}
void TPageDeviceUpdate::ShowStatusLabels() { FLogic.ShowStatusLabels(); }

// While the service banner shows, both update buttons stay disabled even when the page is not
// busy. Open-file and Cancel swap places for the duration of the update.
void TPageDeviceUpdate::SetControlsBusy(bool busy) {
    FBtBUpdateFirmware->setEnabled(!busy && !FPnlServiceModeStatus->isVisible());
    FBtBUpdateFirmwareFast->setEnabled(!busy && !FPnlServiceModeStatus->isVisible());
    FBtBUpdateOpenFile->setEnabled(!busy);
    FBtBUpdateOpenFile->setVisible(!busy);
    FBtBUpdateCancel->setEnabled(busy);
    FBtBUpdateCancel->setVisible(busy);
    // Repaints the whole window at once instead of waiting for the event loop to do it.
    if (QWidget* w = window()) w->repaint();
}

// Each wait must be paired with a restore, since the override cursors stack.
void TPageDeviceUpdate::SetWaitCursor(bool wait) {
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TPageDeviceUpdate::SetTimer(bool running) {
    if (running)
        FTimerUpdate->start();
    else
        FTimerUpdate->stop();
}

void TPageDeviceUpdate::SetTaskbar(TTaskbarState state, int position, int maximum) {
    // None stops the taskbar display; any other state sets the progress with a maximum of at least
    // 1, then the paused and error marks.
    if (state == TTaskbarState::None) return FTaskbar->Stop();
    FTaskbar->SetProgress(position, std::max(maximum, 1));
    FTaskbar->SetPaused(state == TTaskbarState::Paused);
    FTaskbar->SetError(state == TTaskbarState::Error);
}

void TPageDeviceUpdate::ShowProgress(int position, int maximum, const std::string& percent, const std::string& elapsed) {
    // A negative position resets the bar and hides the labels. Otherwise the maximum is at least 1
    // and the position is capped at it; for example, 150 of 100 shows 100, and a maximum of 0
    // becomes 1.
    if (position < 0) {
        FPrBUpdateProcess->setValue(0);
        FPnlUpdateProgress->hide();
        return;
    }
    FPrBUpdateProcess->setMaximum(std::max(maximum, 1));
    FPrBUpdateProcess->setValue(std::min(position, std::max(maximum, 1)));
    FLblUpdatePercent->setText(Q(percent));
    FLblUpdateElapsedTime->setText(Q(elapsed));
    FPnlUpdateProgress->show();
}

uint64_t TPageDeviceUpdate::NowMs() {
    using namespace std::chrono;
    // The steady clock never goes back, so differences between two readings give elapsed time; the
    // values are not wall time.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace tesk
