/*
 * Builds the start page: a grid of six large quick-start buttons with a yellow version panel
 * spanning the width below it, and the edition's SVG picture to the right of the buttons. The
 * constructor lays out every widget once and then hides the adapter rows when the adapter is
 * standalone. PrepareActionButtons later hands the buttons their actions. UpdateVersionTexts
 * refills the captions, versions and red/black version colours from the logic's product
 * information on each UpdateUI or RetranslateUI.
 */
#include "Pages/PageStatus.h"

#include "Application/core/Logic.h"
#include "Services/Resources.h"
#include "Services/Translation.h"
#include "Teskapp/core/StatusPageRules.h"
#include "Widgets/QtText.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace tesk {

namespace {

// The edition's picture, stretched to its area.
class TCompanyLogo : public QWidget {
public:
    // The SVG is loaded once, here. A missing or unreadable file leaves the renderer invalid, and
    // paintEvent then draws nothing.
    explicit TCompanyLogo(QWidget* parent) : QWidget(parent) {
        setObjectName("SelImCompanyLogoKova");
        FLogo.load(Q(AppRelativeResourcesDir() + "teskkova.svg"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!FLogo.isValid()) return;
        QPainter p(this);
        QSizeF size = FLogo.defaultSize();
        // The picture keeps its proportions inside a box 20 pixels smaller each way. For example,
        // a 200x100 picture in a 220x220 widget scales to 200x100 and is drawn at (10, 60),
        // centred with 10 pixels around the box.
        size.scale(QSizeF(width() - 20, height() - 20), Qt::KeepAspectRatio);
        FLogo.render(&p, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

private:
    QSvgRenderer FLogo;
};

// Creates a label with the given object name and text, parented to parent. When bold is set, it
// takes a copy of the label's own font and switches it to bold.
QLabel* Label(const char* name, const QString& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// Sets the text colour explicitly on each call, so a version that was red goes back to black once
// it no longer needs marking.
void SetFontColor(QLabel* label, bool red) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, red ? QColor(Qt::red) : QColor(Qt::black));
    label->setPalette(pal);
}

} // namespace

TPageStatus::TPageStatus(TLogic& logic, QWidget* parent) : TBasePage("PageStatus", true, parent), FLogic(logic) {
    auto* page = new QVBoxLayout(PnlPage());
    page->setContentsMargins(8, 8, 8, 8);
    auto* row = new QHBoxLayout;
    // The row of buttons and picture takes stretch 1 and the version panel keeps 0, so the row
    // gets all the extra height and the panel stays at its minimum.
    page->addLayout(row, 1);
    auto* left = new QVBoxLayout;
    FGdPActions = new QWidget(PnlPage());
    FGdPActions->setObjectName("GdPActions");
    auto* grid = new QGridLayout(FGdPActions);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (int i = 0; i < 6; ++i) {
        auto* button = new QToolButton(FGdPActions);
        button->setObjectName(QString("BtBAction%1").arg(i + 1));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QFont f = button->font();
        f.setPointSize(f.pointSize() + 3);
        f.setBold(true);
        button->setFont(f);
        // 12 pixels between glyph and caption.
        button->setStyleSheet("QToolButton { padding-left: 12px; text-align: left; }");
        // Two columns, filled row by row: i = 5 goes to row 2, column 1, giving three rows of two.
        grid->addWidget(button, i / 2, i % 2);
        FButtons[static_cast<size_t>(i)] = button;
    }
    // Rows 0 and 1 get twice the height share of row 2, so the last pair of buttons is half as
    // tall.
    grid->setRowStretch(0, 40);
    grid->setRowStretch(1, 40);
    grid->setRowStretch(2, 20);
    left->addWidget(FGdPActions, 1);

    FPnlVersionInfo = new QWidget(PnlPage());
    FPnlVersionInfo->setObjectName("PnlVersionInfo");
    auto* versions = new QGridLayout(FPnlVersionInfo);
    versions->setContentsMargins(8, 6, 8, 6);
    versions->setVerticalSpacing(4);
    FLblProgramVersion = Label("LblProgramVersion", Q(_("Program version:")), FPnlVersionInfo, true);
    versions->addWidget(FLblProgramVersion, 0, 0);
    FLblVersionSoftware = Label("LblVersionSoftware", {}, FPnlVersionInfo);
    versions->addWidget(FLblVersionSoftware, 0, 1);
    // Each device's identity line goes under its version: both are long.
    FLblGasEcuVersion = Label("LblGasEcuVersion", Q(_("Gas ECU version:")), FPnlVersionInfo, true);
    versions->addWidget(FLblGasEcuVersion, 1, 0);
    FLblVersionFirmware = Label("LblVersionFirmware", {}, FPnlVersionInfo);
    versions->addWidget(FLblVersionFirmware, 1, 1);
    FLblFirmwareInfo = Label("LblFirmwareInfo", {}, FPnlVersionInfo);
    versions->addWidget(FLblFirmwareInfo, 2, 1);
    FLblObdAdapterVersion = Label("LblObdAdapterVersion", Q(_("OBD Adapter version:")), FPnlVersionInfo, true);
    versions->addWidget(FLblObdAdapterVersion, 3, 0);
    FLblVersionAdapter = Label("LblVersionAdapter", {}, FPnlVersionInfo);
    versions->addWidget(FLblVersionAdapter, 3, 1);
    FLblAdapterInfo = Label("LblAdapterInfo", {}, FPnlVersionInfo);
    versions->addWidget(FLblAdapterInfo, 4, 1);
    versions->setColumnStretch(1, 1);
    for (QLabel* l : {FLblVersionFirmware, FLblFirmwareInfo, FLblVersionAdapter, FLblAdapterInfo}) l->setWordWrap(true);
    // The designed height is also kept in FPnlVersionInfoHeight, as the base that ShowAdapterRow
    // shrinks from.
    FPnlVersionInfo->setMinimumHeight(kVersionPanelHeight);
    FPnlVersionInfoHeight = kVersionPanelHeight;
    page->addWidget(FPnlVersionInfo);
    // Only the button grid sits in the left column. The version panel was added to the page below
    // the whole row, so it spans under the picture too.
    row->addLayout(left, 3);

    auto* notebook = new QWidget(PnlPage());
    notebook->setObjectName("NtBCompanyInfo");
    auto* logoLayout = new QVBoxLayout(notebook);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(new TCompanyLogo(notebook));
    row->addWidget(notebook, 1);

    // The adapter rows are decided once here, from the logic's AdapterStandalone at construction.
    ShowAdapterRow();
    UpdateControlColors();
}

void TPageStatus::ShowAdapterRow() {
    // All three adapter labels are made visible first, so the non-standalone case leaves them
    // shown.
    for (QLabel* l : {FLblObdAdapterVersion, FLblVersionAdapter, FLblAdapterInfo}) l->setVisible(true);
    if (!FLogic.AdapterStandalone()) return;
    // One row shorter: the adapter shows in the controller's row only.
    const int rowStep = 2 * (FLblObdAdapterVersion->sizeHint().height() + 4);
    const int height = VersionPanelHeight(FPnlVersionInfoHeight, 0, rowStep, true);
    FPnlVersionInfo->setMinimumHeight(height);
    for (QLabel* l : {FLblObdAdapterVersion, FLblVersionAdapter, FLblAdapterInfo}) l->setVisible(false);
}

void TPageStatus::PrepareActionButtons(const std::vector<QAction*>& actions, QSize iconSize) {
    // actions[i] is read for each of the six buttons, so the count check has to pass before the
    // loop. A null entry leaves its button without an action.
    CheckQuickStartActions(actions.size());
    for (size_t i = 0; i < FButtons.size(); ++i) {
        QToolButton* button = FButtons[i];
        button->setIconSize(iconSize);
        if (actions[i]) button->setDefaultAction(actions[i]);
    }
}

void TPageStatus::UpdateControlColors() {
    // Light yellow (255, 255, 128) from top to bottom, the mirror half too.
    FPnlVersionInfo->setAutoFillBackground(true);
    QPalette pal = FPnlVersionInfo->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 128));
    FPnlVersionInfo->setPalette(pal);
    // The page's contents paint with the base role; the panel paints its own colour.
    FPnlVersionInfo->setBackgroundRole(QPalette::Window);
}

void TPageStatus::UpdateVersionTexts() {
    const TStatusPageVersions v = StatusPageVersions(FLogic.PrepareProductInfo(), FLogic.AdapterStandalone());
    // The caption is set again so that a language change reaches it as well.
    FLblProgramVersion->setText(Q(_("Program version:")));
    FLblVersionSoftware->setText(Q(v.Program));
    FLblGasEcuVersion->setText(Q(v.Controller.Caption));
    FLblVersionFirmware->setText(Q(v.Controller.Version));
    SetFontColor(FLblVersionFirmware, v.Controller.VersionRed);
    FLblFirmwareInfo->setText(Q(v.Controller.Info));
    FLblObdAdapterVersion->setText(Q(v.Adapter.Caption));
    FLblVersionAdapter->setText(Q(v.Adapter.Version));
    SetFontColor(FLblVersionAdapter, v.Adapter.VersionRed);
    FLblAdapterInfo->setText(Q(v.Adapter.Info));
}

} // namespace tesk
