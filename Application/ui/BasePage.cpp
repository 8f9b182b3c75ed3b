/*
 * Builds a page's widget tree. The fixed-size form holds a borderless frame, and inside it the
 * contents frame is filled with the palette's base colour. The form font is bold Tahoma 8, and it
 * is set again on the contents frame. Registration with the logic waits for AfterCreation, and
 * settings actions go straight to the page's settings object.
 */
#include "Application/ui/BasePage.h"

#include "Application/core/Logic.h"

#include <QFont>
#include <QPalette>

namespace tesk {

TBasePage::TBasePage(const QString& name, bool autoCreatePage, QWidget* parent)
    : QWidget(parent), FAutoCreatePage(autoCreatePage) {
    setObjectName(name);
    setWindowTitle("BaseToolPage");
    resize(kFormWidth, kFormHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setBold(true);
    setFont(font);

    FPnlBasePage = new QFrame(this);
    FPnlBasePage->setObjectName("PnlBasePage");
    FPnlBasePage->setFrameShape(QFrame::NoFrame);
    FPnlBasePage->setGeometry(0, 0, kFrameWidth, kFrameHeight);

    FPnlPage = new QFrame(FPnlBasePage);
    FPnlPage->setObjectName("PnlPage");
    FPnlPage->setFrameShape(QFrame::NoFrame);
    FPnlPage->setGeometry(0, 0, kFrameWidth, kFrameHeight);
    FPnlPage->setAutoFillBackground(true);
    FPnlPage->setBackgroundRole(QPalette::Base);
    // The contents move into the notebook: they keep the page's font there.
    FPnlPage->setFont(font);
}

void TBasePage::AfterCreation(TLogic* logic) {
    // Embedded panels, made with false, keep the plain "PnlPage" name and are never registered.
    if (!FAutoCreatePage) return;
    FPnlPage->setObjectName(objectName() + "_" + FPnlPage->objectName());
    if (logic) logic->CreateBasePage(*this);
}

bool TBasePage::SettingsAction(TSettingsButton action, bool perform) { return FSettings.SettingsAction(action, perform); }

} // namespace tesk
