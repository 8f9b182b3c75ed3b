/*
 * The notebook lists its pages in FPages and the shown page's index in FPageIndex (−1 for none).
 * Every selection goes through Select: it asks the changing hook, shows the new page, hides the
 * old one, moves focus and emits PageChanged. Pages reach into the notebook as friends. Showing a
 * page from outside becomes a SetPageIndex call, while FSelecting lets Select's own showing pass.
 * Insert, delete and move keep FPageIndex on the same page.
 */
#include "Widgets/RWNotebook.h"

#include <QApplication>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "Services/Translation.h"
#include "Widgets/core/NotebookPages.h"

namespace tesk {

TRWPage::TRWPage(TRWNotebook* notebook, const QString& caption)
    : QWidget(notebook), FNotebook(notebook), FCaption(caption) {
    // Hidden until selected; the base call avoids the selecting override.
    QWidget::setVisible(false);
}

int TRWPage::Index() const { return FNotebook ? FNotebook->IndexOfPage(this) : -1; }

void TRWPage::SetIndex(int index) {
    if (!FNotebook) return;
    const int from = Index();
    const int to = ClampPageIndex(index, FNotebook->PageCount());
    if (from < 0 || from == to) return;
    // The shown page is remembered by pointer because the move shifts indexes. With A, B, C and B
    // shown, moving A to 2 gives B, C, A, and the index becomes 0.
    const int shown = FNotebook->FPageIndex;
    TRWPage* current = shown >= 0 ? FNotebook->FPages[shown] : nullptr;
    FNotebook->FPages.move(from, to);
    FNotebook->FPageIndex = current ? FNotebook->FPages.indexOf(current) : -1;
}

void TRWPage::setVisible(bool visible) {
    // A show request from outside selects the page, so the changing hook may refuse it. While
    // Select runs, FSelecting is set and the request goes straight to QWidget.
    if (visible && FNotebook && !FNotebook->FSelecting) {
        FNotebook->SetPageIndex(Index());
        return;
    }
    QWidget::setVisible(visible);
}

TRWNotebook::TRWNotebook(QWidget* parent) : QWidget(parent) {
    resize(150, 150);
    // FPageIndex is still −1 here, so AddPage selects this first page.
    AddPage(QString::fromStdString(_("Default")));
}

TRWPage* TRWNotebook::Page(int index) const { return index >= 0 && index < PageCount() ? FPages[index] : nullptr; }

QStringList TRWNotebook::Captions() const {
    QStringList captions;
    for (const TRWPage* page : FPages) captions << page->Caption();
    return captions;
}

QString TRWNotebook::FreePageName() const {
    std::vector<std::string> taken;
    // Names of every child, not only pages, count as taken.
    for (const QObject* child : children()) taken.push_back(child->objectName().toStdString());
    return QString::fromStdString(NextPageName(taken));
}

TRWPage* TRWNotebook::AddPage(const QString& caption, int index, QWidget* content) {
    auto* page = new TRWPage(this, caption);
    page->setObjectName(FreePageName());
    page->setGeometry(rect());
    if (content) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    // A negative or too-large index appends: index 7 in a 3-page notebook inserts at 3.
    const int at = index < 0 || index > PageCount() ? PageCount() : index;
    FPages.insert(at, page);
    // Keeps FPageIndex on the same page before selecting: shown 1, insert at 0, index becomes 2.
    // If the hook refuses, the new page stays hidden.
    if (FPageIndex >= at) ++FPageIndex;
    SetPageIndex(at);
    return page;
}

void TRWNotebook::DeletePage(int index) {
    TRWPage* page = Page(index);
    if (!page) return;
    FPages.removeAt(index);
    const bool wasShown = FPageIndex == index;
    // With the shown page removed, the index becomes −1 and the hook is not asked. If another page
    // goes, a later index shifts down: shown 2, delete 1, index 1, then the hook is asked about
    // 1→0.
    if (wasShown) FPageIndex = -1;
    else if (FPageIndex > index) --FPageIndex;
    // The page leaves the list before it is freed.
    delete page;
    // With the shown page gone, page 0 is shown whatever the changing hook would say.
    if (PageCount() > 0) Select(0, !wasShown);
}

void TRWNotebook::Clear() {
    qDeleteAll(FPages);
    FPages.clear();
    // Clear emits no PageChanged and leaves the notebook with no page.
    FPageIndex = -1;
}

void TRWNotebook::MovePage(int from, int target) {
    if (!Page(from) || !Page(target) || from == target) return;
    FPages.swapItemsAt(from, target);
    // The index follows the shown page to its new slot.
    if (FPageIndex == from) FPageIndex = target;
    else if (FPageIndex == target) FPageIndex = from;
}

bool TRWNotebook::SetPageIndex(int index) { return Select(index, true); }

bool TRWNotebook::Select(int index, bool ask) {
    // Out-of-range and unchanged indexes stop here, before the hook is asked.
    if (!PageIndexChanges(index, FPageIndex, PageCount())) return false;
    if (ask && FPageChanging && !FPageChanging(FPageIndex, index)) return false;
    TRWPage* old = Page(FPageIndex);
    TRWPage* next = FPages[index];
    QWidget* focus = QApplication::focusWidget();
    const bool focusInside = focus && isAncestorOf(focus);
    // Focus held inside is parked on the notebook before the old page hides.
    if (focusInside) setFocus();
    FSelecting = true;
    next->setGeometry(rect());
    next->raise();
    // The base setVisible bypasses the page's selecting override.
    next->QWidget::setVisible(true);
    if (old) old->QWidget::setVisible(false);
    FSelecting = false;
    FPageIndex = index;
    if (focusInside) {
        // The first control of the new page in tab order takes the focus.
        for (QWidget* w = next->nextInFocusChain(); w && w != next; w = w->nextInFocusChain()) {
            // The walk stops once the focus chain leaves the new page.
            if (!next->isAncestorOf(w)) break;
            if (w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisibleTo(next)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    emit PageChanged(index);
    return true;
}

QString TRWNotebook::ActivePage() const {
    const TRWPage* page = Page(FPageIndex);
    return page ? page->Caption() : QString();
}

bool TRWNotebook::SetActivePage(const QString& caption) {
    std::vector<std::string> captions;
    for (const TRWPage* page : FPages) captions.push_back(page->Caption().toStdString());
    return SetPageIndex(PageIndexOfCaption(captions, caption.toStdString()));
}

int TRWNotebook::IndexOfName(const QString& name) const {
    for (int i = 0; i < PageCount(); ++i)
        if (FPages[i]->objectName() == name) return i;
    return -1;
}

bool TRWNotebook::ShowPageNamed(const QString& name) { return SetPageIndex(IndexOfName(name)); }

int TRWNotebook::IndexOfPage(const QWidget* page) const {
    for (int i = 0; i < PageCount(); ++i)
        if (FPages[i] == page) return i;
    return -1;
}

void TRWNotebook::resizeEvent(QResizeEvent* event) {
    // Pages are client-aligned.
    for (TRWPage* page : FPages) page->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}

} // namespace tesk
