// The auto-setup page's sizing: on activation and after a resize the offset up-down is as tall as
// its edit, the Start&Stop indicator is square in the middle of its panel, and a resized picture
// button shows the injector picture again.
#include "Application/core/Logic.h"
#include "Application/ui/EventEngineQt.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/EngineConfiguration.h"
#include "Pages/PageAutoSetup.h"
#include "QTestMain.h"
#include "Tesk/TeskModule.h"
#include "ui/FormPicture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace PageAutoSetup_qtest {

using namespace tesk;

class PageAutoSetupTest : public QObject {
    Q_OBJECT

private slots:
    void sizesFollowActivationAndResize() {
        test::LogicRig rig;
        rig.notebook.placements["PageAutoSetup"] = INotebook::TPlacement{0, false};
        TEventEngine events(rig.logic.Bindings());
        TEngineConfiguration engine(events, rig.logic.Setup().Tesk().UIState(),
                                    TEngineConfiguration::THost{[] { return TReleaseContext{}; }, {}, {}, {}, {}, {}, {}, {}});
        TPageAutoSetup page(&rig.logic, events, {});
        page.resize(TBasePage::kFormWidth + 200, TBasePage::kFormHeight + 150);
        page.show();
        rig.logic.UpdateActiveView(page, true);
        QCoreApplication::processEvents();

        auto* upDown = page.findChild<QSpinBox*>("UpDAutoCalOffset");
        QCOMPARE(upDown->height(), page.findChild<QLineEdit*>("EdtAutoCalOffset")->sizeHint().height());
        auto* panel = page.findChild<QWidget*>("PnlStartStopActive");
        auto* lamp = page.findChild<QLabel*>("StIStartStopActive");
        const auto centred = [&] {
            const QRect r = lamp->geometry();
            return r.width() == r.height() && r.width() == std::min(panel->width(), panel->height()) &&
                   std::abs(r.center().x() - panel->rect().center().x()) <= 1;
        };
        QVERIFY(centred());
        page.resize(page.width() + 120, page.height());
        QCoreApplication::processEvents();
        QVERIFY(centred());

        // The picture button down on the active page: a resize of it shows the hidden picture again.
        page.SetIsActive(true);
        auto* photo = page.findChild<QToolButton*>("SpBConfPhotoInj");
        photo->click();
        QVERIFY(TFormPicture::PopupOf(photo) && TFormPicture::PopupOf(photo)->isVisible());
        TFormPicture::ActivateImages(&page, false);
        QVERIFY(!TFormPicture::PopupOf(photo)->isVisible());
        photo->resize(photo->width() + 4, photo->height());
        QVERIFY(TFormPicture::PopupOf(photo)->isVisible());
    }

    // The next inspection shows the item whose text is the controller's distance, "Disabled" for
    // the disabled value, and no item for a distance the list lacks (3000, which the workshop page
    // offers); showing writes nothing, the user's choice writes its item.
    void nextInspectionSelectsTheItemOfTheReportedDistance() {
        test::LogicRig rig;
        QVERIFY(rig.Connect());
        rig.notebook.placements["PageAutoSetup"] = INotebook::TPlacement{0, false};
        TEventEngine events(rig.logic.Bindings());
        TEngineConfiguration engine(events, rig.logic.Setup().Tesk().UIState(),
                                    TEngineConfiguration::THost{[] { return TReleaseContext{}; }, {}, {}, {}, {}, {}, {}, {}});
        TPageAutoSetup page(&rig.logic, events, {});
        page.show();
        TVariable& distance = rig.UI("NextInspectionDistance");
        const auto set = [&](int value) {
            ProgramWrite(distance, [value](TVariable& v) { v.SetIntValue(value); });
            rig.logic.Bindings().ForceBindingEvents("PageAutoSetup");
        };
        auto* next = page.findChild<QComboBox*>("CmBNextInspection");
        const int items = next->count();
        QCOMPARE(items, 10);
        int writes = 0;
        distance.SetOnAfterChange([&writes](TVariable*) { ++writes; });
        for (const auto& [value, index] : {std::pair{7000, 4}, std::pair{3000, -1}, std::pair{0xFFFF, 0},
                                           std::pair{30000, 9}, std::pair{1234, -1}}) {
            set(value);
            QCOMPARE(next->currentIndex(), index);
            QCOMPARE(next->count(), items);
            QCOMPARE(distance.IntValue(), value);
        }
        QCOMPARE(writes, 5); // the program's own writes only

        next->setFocus();
        QTest::keyClick(next, Qt::Key_Home); // the user picks "Disabled"
        QCOMPARE(next->currentIndex(), 0);
        QCOMPARE(distance.IntValue(), 0xFFFF);
        QCOMPARE(writes, 6);
        QTest::keyClick(next, Qt::Key_Down); // then "1000"
        QCOMPARE(distance.IntValue(), 1000);
        rig.logic.Bindings().ForceBindingEvents("PageAutoSetup");
        QCOMPARE(next->currentIndex(), 1);
    }
};

TESK_QTEST_MAIN(PageAutoSetupTest)
} // namespace PageAutoSetup_qtest
#include "PageAutoSetup_qtest.moc"
