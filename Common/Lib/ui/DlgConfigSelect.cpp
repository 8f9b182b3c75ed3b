/*
 * Builds a fixed-size modal dialog with a bold prompt and two large styled option buttons. Prepare
 * sizes the button set from Options, captions the visible buttons and tags each with the index of
 * the option it offers. A click reads that tag into FSelectedOption and accepts. While nothing is
 * chosen, Esc and the window's close button only beep, so ShowModal's exec normally returns after
 * a choice.
 */
#include "ui/DlgConfigSelect.h"

#include "Widgets/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/core/DialogRules.h"

namespace tesk {

namespace {
// Dynamic property name under which Prepare stores each button's option index and Choose reads it
// back.
const char* const kOptionIndex = "optionIndex";


// The button's parent owns it. Its size and font are fixed, so the captions set later by Prepare
// cannot grow it.
QPushButton* MakeOption(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedSize(369, 57);
    QFont font = button->font();
    font.setPointSize(11);
    font.setBold(true);
    button->setFont(font);
    // A glowing face of our own: light top, blue edge.
    button->setStyleSheet(
        "QPushButton { border: 1px solid #3c78b4; border-radius: 6px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:0.5 #dbeaf7, stop:1 #a9cdee); }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #7fb8ea); }"
        "QPushButton:pressed { background: #7fb8ea; }");
    return button;
}
} // namespace

TDlgConfigSelect::TDlgConfigSelect(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgConfigSelect");
    setWindowTitle(Tr("Select settings"));
    setFixedSize(448, 214);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(0xFFD7AE));
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    FLblSelectConfig = new QLabel(Tr("Please select default settings to load:"), this);
    FLblSelectConfig->setObjectName("LblSelectConfig");
    FLblSelectConfig->setWordWrap(true);
    QFont font = FLblSelectConfig->font();
    font.setPointSize(10);
    font.setBold(true);
    FLblSelectConfig->setFont(font);
    layout->addWidget(FLblSelectConfig);
    auto* options = new QWidget(this);
    options->setObjectName("PnlOptions");
    options->setFixedHeight(158);
    auto* optionsLayout = new QVBoxLayout(options);
    // These captions are placeholders; Prepare replaces them from Options before each showing.
    FOption1 = MakeOption("AdvGwBOption1", Tr("&LPG"), options);
    FOption2 = MakeOption("AdvGwBOption2", Tr("&CNG"), options);
    optionsLayout->addWidget(FOption1, 0, Qt::AlignHCenter);
    optionsLayout->addWidget(FOption2, 0, Qt::AlignHCenter);
    layout->addWidget(options);
    // The lambda captures the button, so one Choose slot serves both buttons.
    for (QPushButton* button : {FOption1, FOption2})
        connect(button, &QPushButton::clicked, this, [this, button] { Choose(button); });
}

void TDlgConfigSelect::SetPrompt(const QString& prompt) {
    // An empty prompt keeps the label's current text rather than blanking it.
    if (!prompt.isEmpty()) FLblSelectConfig->setText(prompt);
}

void TDlgConfigSelect::Prepare() {
    // Reset so a reused dialog starts with no choice, and closeEvent refuses to close until one is
    // made.
    FSelectedOption = -1;
    // n is the number of buttons to show, derived from the option count and the two buttons
    // available. Buttons at or past n are hidden and keep their old caption and property.
    const int n = ConfigOptionButtonCount(static_cast<int>(Options.size()), 2);
    for (int i = 0; i < 2; ++i) {
        QPushButton* button = OptionButton(i);
        button->setVisible(i < n);
        if (i >= n) continue;
        button->setText(QString::fromStdString(ConfigOptionCaption(Options[i].toStdString())));
        // The option the button offers, not its place among the panel's controls.
        button->setProperty(kOptionIndex, i);
    }
}

int TDlgConfigSelect::ShowModal() {
    Prepare();
    return exec();
}

void TDlgConfigSelect::Choose(QPushButton* button) {
    FSelectedOption = button->property(kOptionIndex).toInt();
    accept();
}

// QDialog::reject is never called, so Esc cannot end the dialog.
void TDlgConfigSelect::reject() { QApplication::beep(); }

void TDlgConfigSelect::closeEvent(QCloseEvent* event) {
    // A close request is let through only after Choose has stored an index. Otherwise the event is
    // ignored and the dialog stays open.
    if (FSelectedOption >= 0) {
        QDialog::closeEvent(event);
        return;
    }
    QApplication::beep();
    event->ignore();
}

} // namespace tesk
