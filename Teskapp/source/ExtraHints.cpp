/*
 * Gives the main window one rich-text hint object and keeps it reachable through a process-wide
 * TExtraHints. THTMLHint becomes the hint-show handler, either directly or through the
 * configuration. It wraps rich hints in a bounded-width block and puts its shading into the
 * tool-tip palette. TExtraHints finds or creates that object, assigns the extra hints to the
 * modules' variable lists, and rebinds when the option changes.
 */
#include "Teskapp/ExtraHints.h"

#include "Application/core/Config.h"
#include "Application/ui/QtApplicationHints.h"
#include "Binding/BindingEngine.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPalette>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace tesk {

namespace {

QString CssColor(uint32_t bgr) {
    // The lowest byte comes first in the colour string. Example: 0x123456 gives "#563412".
    return QStringLiteral("#%1%2%3")
        .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

QWidget* MainWindow() {
    // The first top-level main window is used. Without one, the active window is used, which can
    // be null.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow")) return w;
    return QApplication::activeWindow();
}

} // namespace

THTMLHint::THTMLHint(QWidget* owner, TConfig* config) : QObject(owner) {
    setObjectName(QString::fromLatin1(kMainHTMLHint.Name));
    // The handler holds a QPointer, so once the hint object is deleted a later hint is left
    // unformatted instead of reaching freed memory.
    THintShowHandler handler = [self = QPointer<THTMLHint>(this)](std::string& hint) {
        if (self) self->Format(hint);
    };
    if (config)
        config->InstallHintShowHandler(std::move(handler));
    else
        TQtApplicationHints::Instance().SetHintShowHandler(std::move(handler));
}

void THTMLHint::SetSettings(const THTMLHintSettings& settings) {
    FSettings = settings;
    // The tool tip takes the shading from its palette. An application style sheet would do it too,
    // but it restyles every widget of the program and so changes their sizes.
    QLinearGradient shade(0, 0, 0, 1);
    shade.setCoordinateMode(QGradient::ObjectBoundingMode);
    shade.setColorAt(0, QColor(CssColor(settings.ColorTop)));
    shade.setColorAt(1, QColor(CssColor(settings.ColorBottom)));
    QPalette palette = QToolTip::palette();
    palette.setBrush(QPalette::ToolTipBase, shade);
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Shadow, QColor(CssColor(settings.ShadowColor)));
    QToolTip::setPalette(palette);
}

void THTMLHint::Format(std::string& hint) const {
    const QString tip = QString::fromStdString(hint);
    // Plain text is returned unchanged.
    if (!Qt::mightBeRichText(tip)) return;
    // A bounded width makes long paragraphs wrap instead of one wide line.
    hint = QStringLiteral("<div style=\"width:%1px; margin-left:%2px; margin-right:%2px; "
                          "margin-top:%3px; margin-bottom:%3px\">%4</div>")
               .arg(FSettings.MaxWidth)
               .arg(FSettings.MarginX)
               .arg(FSettings.MarginY)
               .arg(tip)
               .toStdString();
}

TExtraHints& TExtraHints::Instance() {
    static TExtraHints hints;
    return hints;
}

THTMLHint* TExtraHints::CreateHTMLHint(QWidget* owner, TConfig* config) {
    if (!owner) owner = MainWindow();
    // With no owner and no main window, the last known hint object is returned, which may be null.
    if (!owner) return FMainHTMLHint;
    // An existing child with the hint's name is reused. The stored pointer always follows the
    // owner of the latest call.
    FMainHTMLHint = owner->findChild<THTMLHint*>(QString::fromLatin1(kMainHTMLHint.Name), Qt::FindDirectChildrenOnly);
    if (!FMainHTMLHint) {
        FMainHTMLHint = new THTMLHint(owner, config);
        // The default settings and the hide pause are applied only to a newly made hint object.
        FMainHTMLHint->SetSettings(kMainHTMLHint);
        TQtApplicationHints::Instance().SetHidePause(kMainHTMLHint.HideTimeoutMs);
    }
    return FMainHTMLHint;
}

void TExtraHints::PrepareHints(TVariableList* tesk, TVariableList* obd, TVariableList* aio) {
    if (tesk) AssignExtraHints(TExtraHintModule::Tesk, *tesk);
    if (obd) AssignExtraHints(TExtraHintModule::OBD, *obd);
    if (aio) AssignExtraHints(TExtraHintModule::AIO, *aio);
}

void TExtraHints::LogicUpdateExtraHints(TBindingEngine& bindings, const std::function<void()>& languageChange) {
    // The controls' hints are rebound before the language change runs, so that change fills in the
    // new hint texts.
    bindings.PrepareBindingsForExtraHints();
    if (languageChange) languageChange();
}

} // namespace tesk
