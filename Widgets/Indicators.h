#pragma once
// Small indicators: a round status lamp with a caption, a circular busy indicator, and the
// taskbar progress, which shows on the desktop's launcher entry where a dock listens.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace tesk {

// A filled circle with its caption centred inside. Pages keep it square with their resize helper.
class TRoundIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ Caption WRITE SetCaption)
    Q_PROPERTY(QColor color READ FillColor WRITE SetFillColor)
    Q_PROPERTY(QColor fontColor READ TextColor WRITE SetTextColor)
public:
    explicit TRoundIndicator(QWidget* parent = nullptr);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    QColor FillColor() const { return FFill; }
    void SetFillColor(const QColor& colour);
    QColor TextColor() const { return FText; }
    void SetTextColor(const QColor& colour);
    QSize sizeHint() const override { return {40, 40}; }
    // The font the caption is written in.
    QFont CaptionFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap;
    QRectF Circle() const;
    QRectF CaptionBox() const;
    QString FCaption;
    QColor FFill = QColor(192, 192, 192);
    QColor FText = Qt::black;
};

// Twelve spokes around a circle, the darkest one turning while active.
class TBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TBusyIndicator(QWidget* parent = nullptr);
    bool Active() const { return FTimer.isActive(); }
    void SetActive(bool active);
    int Frame() const { return FFrame; }
    void SetColor(const QColor& colour);
    QSize sizeHint() const override { return {32, 32}; }

    static constexpr int kSegments = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer FTimer;
    int FFrame = 0;
    QColor FColor = QColor(0, 0, 160);
};

// Progress on the program's launcher entry. Without a session bus it does nothing; with one it
// sends the launcher-entry update that docks listen for (no dock: nobody hears it).
class TTaskbarProgress : public QObject {
    Q_OBJECT
public:
    explicit TTaskbarProgress(QObject* parent = nullptr, const QString& desktopId = "teskkova.desktop");
    void SetProgress(double position, double max);
    void Stop();
    bool Running() const { return FRunning; }
    // Paused while the running work waits for the user (a question); the launcher entry then asks
    // for attention. Stop ends it too.
    void SetPaused(bool paused);
    bool Paused() const { return FPaused; }
    // Failed: the launcher entry asks for attention as well (it has no colour for an error).
    // Stop ends it too.
    void SetError(bool error);
    bool Error() const { return FError; }

private:
    void Send(bool visible, double fraction);
    QString FAppUri;
    bool FRunning = false;
    bool FPaused = false;
    bool FError = false;
    double FFraction = 0;
};

} // namespace tesk
