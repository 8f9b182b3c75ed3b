/*
 * Builds and paints the OBD status panel: a message label, an error badge and a busy indicator
 * laid out under a painted title strip. ApplyLook copies a look's texts, colours and visibilities
 * onto these children and shows or hides the whole frame. Bind routes changes of the
 * connection-status variable to ApplyLook through the binding engine. A floating panel centres
 * itself over its parent by filtering the parent's resize events; one placed in a layout keeps a
 * fixed low height instead. OBDModuleOf fetches the OBD module of a logic's setup.
 */
#include "Pages/OBDStatusOverlay.h"

#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"
#include "ui/QtBoundControl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tesk {

namespace {
// Height of the painted title strip. Each layout's top margin starts below it, so the children
// never cover the title.
constexpr int kTitleHeight = 22;
}

TOBDStatusOverlay::TOBDStatusOverlay(QWidget* parent, bool inLayout) : QFrame(parent), FInLayout(inLayout) {
    setObjectName("AdvPanelOBDStatus");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, kTitleHeight + 6, 10, 8);
    FMessage = new QLabel(QString::fromStdString(_("OBD Connection")), this);
    FMessage->setObjectName("AdvLblOBDStatus");
    FMessage->setWordWrap(true);
    FMessage->setAlignment(Qt::AlignCenter);
    FPicture = new TRoundIndicator(this);
    FPicture->setObjectName("ImgOBDStatus");
    FPicture->SetCaption("!");
    FPicture->SetFillColor(QColor(220, 0, 0));
    FPicture->SetTextColor(Qt::white);
    FPicture->setFixedSize(40, 40);
    FPicture->hide();
    FProgress = new TBusyIndicator(this);
    FProgress->setObjectName("AdvCirOBDStatus");
    FProgress->setFixedSize(40, 40);
    FProgress->hide();
    layout->addWidget(FMessage, 1);
    layout->addWidget(FPicture);
    layout->addWidget(FProgress);
    hide();
    if (FInLayout) {
        // Low, so the contents around it keep their room.
        layout->setContentsMargins(10, kTitleHeight + 2, 10, 2);
        setFixedHeight(kTitleHeight + 44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return;
    }
    resize(420, 110);
    // Only the floating panel follows its parent's size; eventFilter calls Place on each resize of
    // the parent.
    if (parent != nullptr) parent->installEventFilter(this);
}

void TOBDStatusOverlay::ApplyLook(const TOBDStatusPanelLook& look) {
    // An equal look is skipped only while the panel's visibility already matches it. If the panel
    // was shown or hidden some other way, the same look is applied again.
    if (FLook == look && isVisibleTo(parentWidget()) == look.panelVisible) return;
    FLook = look;
    FTitle = QString::fromStdString(look.caption);
    FMessage->setText(QString::fromStdString(look.label));
    FFillA = ToQColor(look.fillA);
    FFillB = ToQColor(look.fillB);
    FPicture->setVisible(look.imageVisible);
    FProgress->setVisible(look.progressVisible);
    // The busy indicator spins only while it is shown on a visible panel.
    FProgress->SetActive(look.progressVisible && look.panelVisible);
    // The floating panel is placed and raised before it is shown, so it appears centred and above
    // its siblings.
    if (look.panelVisible && !FInLayout) {
        Place();
        raise();
    }
    setVisible(look.panelVisible);
    update();
}

void TOBDStatusOverlay::Bind(TBindingEngine& engine, TUIStateOBD& ui, const std::string& category) {
    engine.BindReadOnly(
        ui.OBDConnectionStatus(), *TQtBoundControl::For(this),
        [this, &ui](const TVariableChange&) {
            // The look reads several worker-written variables: one consistent read under the lock.
            ApplyLook(UserRead([&ui] { return ui.OBDConnectionStatusChanged(); }));
        },
        category);
}

void TOBDStatusOverlay::Place() {
    if (parentWidget() == nullptr) return;
    const QSize area = parentWidget()->size();
    // The width is the parent's width less 40, kept between 200 and 420: a 300-pixel parent gives
    // 260, a 100-pixel one gives 200. A negative top offset is clamped to 0.
    const int w = std::min(420, std::max(200, area.width() - 40));
    resize(w, 110);
    move((area.width() - w) / 2, std::max(0, (area.height() - height()) / 2));
}

bool TOBDStatusOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) Place();
    return QFrame::eventFilter(watched, event);
}

void TOBDStatusOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Semi-transparent, so the page under it stays readable; the gradient runs A, B, A.
    QColor a = FFillA.isValid() ? FFillA : QColor(230, 230, 230);
    // An invalid second colour repeats the first, which gives an even fill. Both colours get alpha
    // 225 of 255.
    QColor b = FFillB.isValid() ? FFillB : a;
    a.setAlpha(225);
    b.setAlpha(225);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, a);
    g.setColorAt(0.5, b);
    g.setColorAt(1, a);
    p.setBrush(g);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    // The rectangle is shrunk by one pixel so the 1-pixel border's right and bottom edges stay
    // inside the widget.
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 6, 6);
    p.setPen(QColor(60, 60, 60));
    p.drawLine(8, kTitleHeight, width() - 8, kTitleHeight);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(10, 2, width() - 20, kTitleHeight - 2), Qt::AlignVCenter | Qt::AlignLeft, FTitle);
}

TModuleOBD* OBDModuleOf(TLogic* logic) {
    if (logic == nullptr) return nullptr;
    // The dynamic_cast yields null when the setup's OBD object is not a TModuleOBD.
    return dynamic_cast<TModuleOBD*>(logic->Setup().OBD());
}

} // namespace tesk
