#pragma once
// A page container without tabs: one page shown at a time, chosen by index, caption or name.
// Pages are named "Page0", "Page1", ... automatically; a page change can be refused before it
// happens.
#include <QWidget>
#include <functional>

namespace tesk {

class TRWNotebook;

class TRWPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Index READ Index WRITE SetIndex)

public:
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption) { FCaption = caption; }
    // Its place in the notebook; writing moves it there, clamped to the list.
    int Index() const;
    void SetIndex(int index);
    TRWNotebook* Notebook() const { return FNotebook; }
    // Showing a page of a notebook selects it.
    void setVisible(bool visible) override;

private:
    friend class TRWNotebook;
    TRWPage(TRWNotebook* notebook, const QString& caption);

    TRWNotebook* FNotebook;
    QString FCaption;
};

class TRWNotebook : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int PageIndex READ PageIndex WRITE SetPageIndex NOTIFY PageChanged)
    Q_PROPERTY(QString ActivePage READ ActivePage WRITE SetActivePage)

public:
    // Asked before the shown page changes (from, to); false keeps the current page.
    using TPageChanging = std::function<bool(int from, int to)>;

    // A new notebook holds one page captioned "Default" (translated), shown.
    explicit TRWNotebook(QWidget* parent = nullptr);

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TRWPage* Page(int index) const;
    QStringList Captions() const;

    // A new page, named "Page<n>" with the smallest n free among the notebook's children, inserted
    // at index (at the end when out of the list) and selected. With content, the content fills
    // the page.
    TRWPage* AddPage(const QString& caption, int index = -1, QWidget* content = nullptr);
    // Frees the page and selects page 0.
    void DeletePage(int index);
    void Clear();
    // Swaps the page with the page at target.
    void MovePage(int from, int target);

    int PageIndex() const { return FPageIndex; }
    // Out of the list, the current one, or refused by the changing hook: nothing changes.
    bool SetPageIndex(int index);
    QString ActivePage() const;
    bool SetActivePage(const QString& caption);
    // By the page's object name (the main window's pages are found this way).
    int IndexOfName(const QString& name) const;
    bool ShowPageNamed(const QString& name);
    int IndexOfPage(const QWidget* page) const;

    void SetPageChanging(TPageChanging hook) { FPageChanging = std::move(hook); }

    QSize sizeHint() const override { return {150, 150}; }

signals:
    void PageChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TRWPage;
    QString FreePageName() const;
    bool Select(int index, bool ask);

    QList<TRWPage*> FPages;
    int FPageIndex = -1;
    bool FSelecting = false;
    TPageChanging FPageChanging;
};

} // namespace tesk
