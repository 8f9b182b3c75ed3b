/*
 * Implements the program's dialogs over Qt: message boxes, text and number input, the wait cursor
 * and wait window, and the open and save file dialogs. Each entry that shows a window first checks
 * that it runs on this object's thread. Off that thread it refuses, returning mrSuppressed or
 * false, or only sleeps for the wait. The owner is the active window, or FMainWindow when none is
 * active. File dialogs pass through PrepareFileDialog and PrepareFileList, which name file types
 * in the program's language and keep the list's columns and the dialog wide enough while the model
 * fills.
 */
#include "ui/QtUserInterface.h"

#include "Services/Common.h"
#include "Services/History.h"
#include "Services/Translation.h"
#include "Widgets/QtText.h"
#include "Widgets/WaitForm.h"
#include "ui/FileTypeNames.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>
#include <vector>

namespace tesk {

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: return QMessageBox::NoIcon;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::NoIcon;
}

} // namespace

TQtUserInterface::TQtUserInterface(QObject* parent) : QObject(parent) {}

bool TQtUserInterface::OnUIThread() const { return QThread::currentThread() == thread(); }

int TQtUserInterface::MessageBoxPos(const std::string& msg, const std::string& caption, TMsgDlgType type,
                                    TMsgDlgButtons buttons, TMsgDefaultButton defaultButton, int x, int y) {
    if (!OnUIThread()) {
        LogHistoryTimedFrom("[MessageBoxPos]", "refused off the UI thread: " + msg);
        return mrSuppressed;
    }
    QWidget* active = QApplication::activeWindow();
    QWidget* owner = active ? active : FMainWindow;
    // An empty caption shows the program's full version as the title.
    QMessageBox box(IconOf(type), caption.empty() ? QString::fromStdString(FormatProgramVersion(TProgramVersionFormatOption::pfoFull)) : QLines(caption),
                    QLines(msg), QMessageBox::NoButton, owner);
    // One role for all buttons keeps them in the order they are added: the order of the
    // button set, whatever the desktop's convention.
    static constexpr std::pair<TMsgDlgBtn, int> kOrder[] = {{mbYes, mrYes},     {mbNo, mrNo},       {mbOK, mrOk},
                                                            {mbCancel, mrCancel}, {mbAbort, mrAbort}, {mbRetry, mrRetry},
                                                            {mbIgnore, mrIgnore}};
    std::vector<std::pair<QPushButton*, int>> shown;
    for (auto [button, result] : kOrder) {
        if (!(buttons & button)) continue;
        QPushButton* b = box.addButton(QString::fromStdString(DialogButtonCaption(result)), QMessageBox::ActionRole);
        shown.emplace_back(b, result);
        // Each Cancel or No replaces the Escape button. No comes before Cancel in kOrder, so with
        // both present Cancel is the Escape button.
        if (result == mrCancel || result == mrNo) box.setEscapeButton(b);
    }
    // defaultButton is an index into the buttons shown, not a button kind. For example,
    // Yes|No|Cancel with 1 makes No the default. An index past the end sets none.
    const auto def = static_cast<size_t>(defaultButton);
    if (def < shown.size()) box.setDefaultButton(shown[def].first);

    // The size must be final before its width and height are used for centring.
    box.adjustSize();
    // A negative coordinate keeps Qt's own position on that axis. For example, x=100, y=-1 moves
    // the box only sideways.
    if (x >= 0 || y >= 0) {
        QPoint at = box.pos();
        if (x >= 0) at.setX(x);
        if (y >= 0) at.setY(y);
        box.move(at);
    } else if (active && !active->isMinimized() && !(FMainWindow && FMainWindow->isMinimized())) {
        // The box is centred on the active window. For example, an 800x600 window and a 300x120
        // box give the local point (250,240), mapped to screen coordinates.
        box.move(active->mapToGlobal(QPoint(active->width() / 2 - box.width() / 2, active->height() / 2 - box.height() / 2)));
    }
    // Otherwise Qt centres the box on its owner.
    PlayBeep(type);
    box.exec();
    for (auto& [button, result] : shown)
        if (box.clickedButton() == button) return result;
    // None of the added buttons was clicked: mrCancel if an Escape button exists, otherwise
    // mrNone.
    return box.escapeButton() ? mrCancel : mrNone;
}

void TQtUserInterface::PlayBeep(TMsgDlgType) {
    // The desktop has one bell; the box's icon tells the kinds apart.
    QApplication::beep();
}

// Lays the dialog out by hand at a fixed 512 px width with 8 px margins, so the inner width is
// 496. The label is sized to its wrapped text, the edit goes 8 px below it and the buttons 16 px
// below that. Both buttons take the larger of their two size hints, aligned right and 4 px apart.
// A white frame sits behind everything down to 8 px above the buttons. The bottom()+1 terms are
// there because QRect::bottom is one less than top plus height.
TInputBoxDialog::TInputBoxDialog(QWidget* owner, const std::string& title, const std::string& text,
                                 const QString& value, int maxLength, std::function<bool(const std::string&)> validator,
                                 bool digitsOnly)
    : FDialog(new QDialog(owner)) {
    FDialog->setWindowTitle(QLines(title));
    FDialog->setFixedWidth(512);
    const int inner = 512 - 16;
    auto* background = new QFrame(FDialog);
    background->setAutoFillBackground(true);
    QPalette palette = background->palette();
    palette.setColor(QPalette::Window, Qt::white);
    background->setPalette(palette);
    auto* label = new QLabel(QLines(text), FDialog);
    label->setObjectName("lbl");
    label->setWordWrap(true);
    label->setGeometry(8, 8, inner, label->heightForWidth(inner));
    FEdit = new QLineEdit(value, FDialog);
    FEdit->setObjectName("edt");
    if (maxLength > 0) FEdit->setMaxLength(maxLength);
    if (digitsOnly) FEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), FEdit));
    FEdit->setGeometry(8, label->geometry().bottom() + 1 + 8, inner, FEdit->sizeHint().height());
    auto* cancel = new QPushButton(QString::fromStdString(_("Cancel")), FDialog);
    cancel->setObjectName("btnCancel");
    FOk = new QPushButton(QString::fromStdString(_("OK")), FDialog);
    FOk->setObjectName("btnOK");
    FOk->setDefault(true);
    const int buttonsTop = FEdit->geometry().bottom() + 1 + 16;
    const QSize size = cancel->sizeHint().expandedTo(FOk->sizeHint());
    cancel->setGeometry(512 - 8 - size.width(), buttonsTop, size.width(), size.height());
    FOk->setGeometry(cancel->x() - 4 - size.width(), buttonsTop, size.width(), size.height());
    background->setGeometry(0, 0, 512, buttonsTop - 8);
    background->lower();
    FDialog->setFixedHeight(FOk->geometry().bottom() + 1 + 8);
    QObject::connect(cancel, &QPushButton::clicked, FDialog, &QDialog::reject);
    QObject::connect(FOk, &QPushButton::clicked, FDialog, &QDialog::accept);
    // Runs on every text change and once now, so OK starts disabled if the initial text fails the
    // validator. The connection's context is FDialog, so it ends when the destructor deletes the
    // dialog.
    auto validate = [this, validator] { FOk->setEnabled(validator(FEdit->text().toStdString())); };
    QObject::connect(FEdit, &QLineEdit::textChanged, FDialog, validate);
    validate();
}

// The widgets are children of FDialog, so they go with it.
TInputBoxDialog::~TInputBoxDialog() { delete FDialog; }

bool TQtUserInterface::TextInputBox(const std::string& title, const std::string& text, std::string& value,
                                    int maxLength, const TInputBoxValidateEvent& validate) {
    if (!OnUIThread()) return false;
    TInputBoxDialog box(QApplication::activeWindow(), title, text, QString::fromStdString(value), maxLength,
                        [&validate](const std::string& t) { return ValidateTextInput(t, validate); }, false);
    if (box.Dialog().exec() != QDialog::Accepted) return false;
    // value is written only on acceptance; cancelling leaves it unchanged.
    value = box.Edit().text().toStdString();
    return true;
}

bool TQtUserInterface::NumInputBox(const std::string& title, const std::string& text, int32_t min, int32_t max,
                                   int32_t& value, int maxLength, const TInputBoxValidateEvent& validate) {
    if (!OnUIThread()) return false;
    TInputBoxDialog box(QApplication::activeWindow(), title, text, QString::number(value), maxLength,
                        [&](const std::string& t) { return ValidateNumInput(t, min, max, validate); }, true);
    if (box.Dialog().exec() != QDialog::Accepted) return false;
    // The validator only ever admits digits, and an empty text converts to 0.
    value = box.Edit().text().toInt();
    return true;
}

// The token 1 means one override cursor was pushed. RestoreCursor pops only for that token, so the
// calls must pair.
int TQtUserInterface::ShowWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return 1;
}

void TQtUserInterface::RestoreCursor(int saved) {
    if (saved == 1) QApplication::restoreOverrideCursor();
}

void TQtUserInterface::ProcessEvents() {
    // While the program waits the user cannot start anything else.
    if (OnUIThread()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The action is queued to this object's thread and runs on a later pass of its event loop, even
// when called from that thread. An empty function is ignored.
void TQtUserInterface::InvokeLater(std::function<void()> action) {
    if (!action) return;
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void TQtUserInterface::ShowWaitWindow(uint32_t milliseconds, bool showProgress) {
    if (!OnUIThread()) {
        // Off the UI thread no window is shown; the caller just waits out the time.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    RunWaitWindow(milliseconds, showProgress, QApplication::activeWindow());
}

namespace {

// Column positions in the file dialog's detail view; the stretched name column is 0.
constexpr int kNameColumn = 0;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// A column only grows, and a hidden one is left alone.
void WidenFileListColumn(QHeaderView& header, int column, int need) {
    if (need > header.sectionSize(column) && !header.isSectionHidden(column)) header.resizeSection(column, need);
}

// The dialog widens, as far as its screen allows, until its list holds the names' longest beside
// the other columns: the names take what those leave, which at Qt's size can be next to nothing.
void WidenFileDialogForNames(QFileDialog& dialog, const QTreeView& tree) {
    const QHeaderView& header = *tree.header();
    int need = std::max(header.sectionSizeHint(kNameColumn),
                        static_cast<const QAbstractItemView&>(tree).sizeHintForColumn(kNameColumn));
    for (int column = kNameColumn + 1; column < header.count(); ++column)
        if (!header.isSectionHidden(column)) need += header.sectionSize(column);
    // For example, names needing 900 px in a 700 px viewport leave 200 missing. The dialog then
    // grows by up to 200 px, capped at the screen width minus the frame.
    const int missing = need - tree.viewport()->width();
    if (missing <= 0 || !dialog.isVisible() || !dialog.screen()) return;
    const QRect area = dialog.screen()->availableGeometry();
    const QRect at = dialog.geometry();
    const int frame = dialog.frameGeometry().width() - at.width();
    const int width = std::min(at.width() + missing, area.width() - frame);
    // Already as wide as the screen allows: nothing to do.
    if (width <= at.width()) return;
    // About its old centre, within the screen.
    QRect grown(at.x() - (width - at.width()) / 2, at.y(), width, at.height());
    if (grown.right() > area.right()) grown.moveRight(area.right());
    if (grown.left() < area.left() + frame / 2) grown.moveLeft(area.left() + frame / 2);
    dialog.setGeometry(grown);
}

// Owns the dialog's type names: made after the dialog's model, it goes after it.
class TDialogFileTypeNames : public QObject {
public:
    // The language is fixed when the object is made, so a dialog names types in the language in
    // force when it was prepared.
    TDialogFileTypeNames(QObject* dialog, std::string language) : QObject(dialog), Names(std::move(language)) {}
    TFileTypeNames Names;
};

} // namespace

void PrepareFileList(QFileDialog& dialog) {
    // The dialog keeps only a pointer to the icon provider. Its owner is a child of the dialog, so
    // the provider lasts as long as the dialog.
    dialog.setIconProvider(&(new TDialogFileTypeNames(&dialog, CatalogueLanguageCode(TranslationLanguage())))->Names);
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    // Without this child the columns are left to Qt and only the type names apply.
    if (!tree) return;
    QHeaderView* header = tree->header();
    // The names take the room the other columns leave, not the last column.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    // The dates the list shows, in the system's short form: the widest of a late day and time in
    // every month.
    const QFontMetrics metrics(tree->font());
    // One focus-frame margin plus a pixel on each side of the text.
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    int dateWidth = 0;
    // The 28th exists in every month, and 23:59:59 gives a two-digit hour, so the widest of the
    // twelve is the widest the date column shows.
    for (int month = 1; month <= 12; ++month)
        dateWidth = std::max(dateWidth, metrics.horizontalAdvance(QLocale::system().toString(
                                            QDateTime(QDate(2000, month, 28), QTime(23, 59, 59)), QLocale::ShortFormat)));
    // From column 1 on: the name column stretches instead.
    for (int column = 1; column < header->count(); ++column) {
        int need = header->sectionSizeHint(column);
        if (column == kDateColumn) need = std::max(need, dateWidth + margin);
        if (column == kTypeColumn) need = std::max(need, static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(column));
        WidenFileListColumn(*header, column, need);
    }
    // The model names the files' types as it reads the folder, with the rows it adds or later:
    // the column grows to each new one, and the dialog to the names.
    const auto holdTypes = [&dialog, tree](const QModelIndex& parent, int first, int last) {
        int need = 0;
        for (int row = first; row <= last; ++row)
            need = std::max(need, tree->sizeHintForIndex(tree->model()->index(row, kTypeColumn, parent)).width());
        WidenFileListColumn(*tree->header(), kTypeColumn, need);
        WidenFileDialogForNames(dialog, *tree);
    };
    QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, tree, holdTypes);
    QObject::connect(tree->model(), &QAbstractItemModel::dataChanged, tree,
                     [holdTypes](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         // Only changes whose columns span the type column matter.
                         if (topLeft.column() <= kTypeColumn && bottomRight.column() >= kTypeColumn)
                             holdTypes(topLeft.parent(), topLeft.row(), bottomRight.row());
                     });
}

void PrepareFileDialog(QFileDialog& dialog, const TFileDialogRequest& request, bool save) {
    dialog.setObjectName(save ? "SaveFileDialog" : "OpenFileDialog");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving allows any name and asks before overwriting; opening takes only existing files and
    // never asks.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !save);
    // Before the folder: its files are named in the language in force from the first.
    PrepareFileList(dialog);
    dialog.setDirectory(QString::fromStdString(request.Folder));
    QStringList filters;
    for (const TFileFilter& f : request.Filters) {
        QString text = QString::fromStdString(_(f.Description.c_str()));
        // The dialog reads the patterns from the parentheses.
        if (!text.contains('(')) text += " (" + QString::fromStdString(f.Pattern) + ")";
        filters << text;
    }
    dialog.setNameFilters(filters);
    // An index outside the list leaves Qt's choice, the first filter.
    if (request.FilterIndex >= 0 && request.FilterIndex < filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex]);
    dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
    if (!request.FileName.empty()) dialog.selectFile(QString::fromStdString(request.FileName));
}

namespace {
bool RunFileDialog(QWidget* owner, const TFileDialogRequest& request, bool save, std::string& path) {
    QFileDialog dialog(owner);
    PrepareFileDialog(dialog, request, save);
    // On cancel or with no selection, path is left untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first().toStdString();
    return true;
}
} // namespace

bool TQtUserInterface::OpenFileDialog(const TFileDialogRequest& request, std::string& path) {
    if (!OnUIThread()) return false;
    // The dialog is owned by the active window, or by the main window when none is active.
    return RunFileDialog(QApplication::activeWindow() ? QApplication::activeWindow() : FMainWindow, request, false,
                         path);
}

bool TQtUserInterface::SaveFileDialog(const TFileDialogRequest& request, std::string& path) {
    if (!OnUIThread()) return false;
    return RunFileDialog(QApplication::activeWindow() ? QApplication::activeWindow() : FMainWindow, request, true,
                         path);
}

} // namespace tesk
