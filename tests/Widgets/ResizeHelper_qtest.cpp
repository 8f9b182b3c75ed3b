// The resize helper on a real form: hand-placed, laid-out, auto-sizing, ignored and unnamed controls.
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

#include "QTestMain.h"
#include "WidgetShot.h"
#include "Widgets/RWNotebook.h"
#include "Widgets/ResizeHelper.h"

namespace ResizeHelper_qtest {
using namespace tesk;

namespace {
void SetPixels(QWidget* w, int pixels) {
    QFont f = w->font();
    f.setPixelSize(pixels);
    w->setFont(f);
}

// A form designed at 800 x 400 with one control of each kind.
struct TForm {
    QWidget form;
    QLabel* moved;
    QPushButton* kept;
    QLabel* unnamed;
    QLabel* autoSized;
    QWidget* panel;
    QLabel* laidOut;

    TForm() {
        form.setObjectName("FormPage");
        form.resize(800, 400);
        SetPixels(&form, 11);
        moved = new QLabel("Pressure", &form);
        moved->setObjectName("LblPressure");
        moved->setGeometry(10, 10, 101, 20);
        kept = new QPushButton("Read", &form);
        kept->setObjectName("BtnRead");
        kept->setGeometry(100, 100, 80, 25);
        unnamed = new QLabel("x", &form);
        unnamed->setGeometry(200, 200, 50, 20);
        SetPixels(unnamed, 11);
        autoSized = new QLabel("Auto", &form);
        autoSized->setObjectName("LblAuto");
        autoSized->move(40, 300);
        autoSized->adjustSize();
        panel = new QWidget(&form);
        panel->setObjectName("PnlLayout");
        panel->setGeometry(300, 0, 200, 100);
        laidOut = new QLabel("laid out", panel);
        laidOut->setObjectName("LblLaidOut");
        laidOut->setMinimumWidth(60);
        (new QVBoxLayout(panel))->addWidget(laidOut);
        form.show();
    }
};
} // namespace

class ResizeHelper : public QObject {
    Q_OBJECT
private slots:
    void enlargingScalesEachKindByItsRules() {
        TForm f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        const QSize autoSize = f.autoSized->size();
        f.panel->layout()->setContentsMargins(8, 8, 8, 8);
        f.panel->layout()->setSpacing(4);
        TResizeHelper helper;
        helper.SetTarget(&f.form);
        helper.AddIgnoredControl(f.kept, true, false);
        helper.AddIgnoredControl(f.kept, false, true); // the first permissions stay
        QVERIFY(helper.GetControlInfo(f.moved));
        QVERIFY(!helper.GetControlInfo(f.unnamed));
        QVERIFY(helper.GetControlInfo(f.autoSized)->Snapshot.AutoSize);
        QVERIFY(helper.GetControlInfo(f.laidOut)->Snapshot.LaidOut);

        f.form.resize(1000, 600);
        QTRY_COMPARE(f.moved->geometry(), QRect(13, 15, 126, 30));
        QCOMPARE(helper.WidthScale(), 1.25);
        QCOMPARE(helper.HeightScale(), 1.5);
        QCOMPARE(helper.FontScale(), 1.25);
        QCOMPARE(f.moved->font().pixelSize(), 14);
        // Ignored: moved, same size and font.
        QCOMPARE(f.kept->geometry(), QRect(125, 150, 80, 25));
        QCOMPARE(QFontInfo(f.kept->font()).pixelSize(), 11);
        // Unnamed: neither moved, nor sized, nor given a font.
        QCOMPARE(f.unnamed->geometry(), QRect(200, 200, 50, 20));
        QCOMPARE(f.unnamed->font().pixelSize(), 11);
        // Auto-sizing: moved, and sized by its contents at its larger font, not by the scale.
        QCOMPARE(f.autoSized->pos(), QPoint(50, 450));
        QCOMPARE(f.autoSized->font().pixelSize(), 14);
        QCOMPARE(f.autoSized->size(), f.autoSized->sizeHint());
        QVERIFY(f.autoSized->width() > autoSize.width());
        // The layout places its label; its font and the minimum the layout sizes it by follow.
        QCOMPARE(f.panel->geometry(), QRect(375, 0, 250, 150));
        QCOMPARE(f.laidOut->font().pixelSize(), 14);
        QCOMPARE(f.laidOut->minimumWidth(), 75);
        QCOMPARE(f.panel->layout()->contentsMargins(), QMargins(10, 10, 10, 10)); // the layout's own room too
        QCOMPARE(f.panel->layout()->spacing(), 5);
        QTRY_COMPARE(f.laidOut->geometry(), f.panel->layout()->contentsRect());
        QVERIFY(SaveWidgetShot(f.form, "resize-helper-enlarged"));

        // Back at the designed size everything is as designed.
        f.form.resize(800, 400);
        QTRY_COMPARE(f.moved->geometry(), QRect(10, 10, 101, 20));
        QCOMPARE(f.moved->font().pixelSize(), 11);
        QCOMPARE(f.laidOut->minimumWidth(), 60);
    }

    void aFontNeverGetsHeightZero() {
        TForm f;
        TResizeHelper helper;
        helper.SetTarget(&f.form);
        f.form.resize(8, 4);
        QTRY_COMPARE(f.moved->font().pixelSize(), 1);
        QCOMPARE(f.moved->geometry(), QRect(0, 0, 1, 0));
    }

    void sameSizeDoesNothingAndAnUpdateNeverReenters() {
        TForm f;
        TResizeHelper helper;
        helper.SetAutoFormResize(false);
        helper.SetTarget(&f.form);
        QSignalSpy fonts(&helper, &TResizeHelper::UpdateControlFont);
        int inner = 0;
        // The owner of a control resizes the form while the update runs: no second update.
        connect(&helper, &TResizeHelper::UpdateControlLocation, &helper, [&](QWidget* c) {
            if (c != f.moved) return;
            ++inner;
            f.form.resize(900, 900);
            helper.UpdateTarget();
        });
        f.form.resize(1000, 600);
        helper.UpdateTarget();
        QCOMPARE(inner, 1);
        QCOMPARE(helper.Scales().width, 1.25);
        const qsizetype once = fonts.count();
        QVERIFY(once > 0);
        helper.UpdateTarget(QSize(1000, 600)); // the window's resize that changed nothing
        QCOMPARE(fonts.count(), once);
    }

    void aFailingControlEndsTheUpdateQuietly() {
        TForm f;
        TResizeHelper helper;
        helper.SetTarget(&f.form);
        bool fail = true;
        connect(&helper, &TResizeHelper::UpdateControlSize, &helper, [&](QWidget* c) {
            if (c == f.moved && fail) throw std::runtime_error("refused");
        });
        f.form.resize(1000, 600);
        QTRY_COMPARE(f.moved->geometry(), QRect(13, 15, 126, 30)); // placed before it failed
        QCOMPARE(f.moved->font().pixelSize(), 11);              // the update ended there
        fail = false;
        f.form.resize(1000, 601);
        QTRY_COMPARE(f.moved->font().pixelSize(), 14);
    }

    void theOwningFormsCreationOrShowSetsTheTarget() {
        QDialog form;
        form.setObjectName("DlgForm");
        auto* box = new QWidget(&form);
        box->setObjectName("PnlBox");
        auto* creating = new TResizeHelper(box);
        QSignalSpy created(creating, &TResizeHelper::AfterCreate);
        QCOMPARE(creating->OwningForm(), &form);
        QVERIFY(!creating->Target()); // the form's constructor has not finished yet
        QTRY_COMPARE(created.count(), 1);
        QCOMPARE(creating->Target(), &form);
        QVERIFY(creating->GetControlInfo(box));

        auto* showing = new TResizeHelper(&form);
        showing->SetEnabled(false);
        showing->SetAutoFormShow(true);
        QVERIFY(!showing->AutoFormCreate()); // the two exclude each other
        QSignalSpy shown(showing, &TResizeHelper::AfterShow);
        form.show();
        QCOMPARE(shown.count(), 0); // disabled: the hooks do nothing
        QVERIFY(!showing->Target());
        form.hide();
        showing->SetEnabled(true);
        form.resize(300, 200);
        form.show();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(showing->Target(), &form);
        QCOMPARE(showing->GetControlInfo(&form)->Snapshot.Bounds.Width, 300);

        // Outside a form (a plain object between) there is no owning form, and no hook.
        QObject plain;
        TResizeHelper loose(&plain);
        QVERIFY(!loose.OwningForm());
        QCOMPARE(loose.MainScreenWidth(), QGuiApplication::primaryScreen()->size().width());
        QCOMPARE(loose.MainScreenHeight(), QGuiApplication::primaryScreen()->size().height());
    }

    void aPageIsUpdatedFromItsOwnList() {
        TRWNotebook book;
        book.setObjectName("NtbPages");
        book.resize(400, 200);
        TRWPage* first = book.AddPage("First");
        TRWPage* second = book.AddPage("Second");
        first->setObjectName(QString()); // named after its notebook and caption by the snapshot
        auto* one = new QLabel("one", first);
        one->setObjectName("LblOne");
        one->setGeometry(10, 10, 101, 20);
        auto* two = new QLabel("two", second);
        two->setObjectName("LblTwo");
        two->setGeometry(10, 10, 101, 20);
        TResizeHelper helper;
        helper.SetAutoFormResize(false);
        helper.SetTarget(&book);
        QCOMPARE(first->objectName(), QString("NtbPages_First"));
        const TInfosForPage* list = helper.PageInfos(first);
        QVERIFY(list);
        QCOMPARE(list->Infos.size(), size_t(1));
        QCOMPARE(helper.PageInfos(second)->Infos.size(), size_t(1));

        book.resize(500, 300);
        helper.UpdatePage(first);
        QCOMPARE(one->geometry(), QRect(13, 15, 126, 30));
        QCOMPARE(two->geometry(), QRect(10, 10, 101, 20)); // another page's list waits its turn
        helper.UpdatePage(second);
        QCOMPARE(two->geometry(), QRect(13, 15, 126, 30));

        // Once the owner has given the target its room, a page is scaled to that room, not to
        // the notebook's own size.
        helper.UpdateTarget(QSize(600, 400));
        one->setGeometry(10, 10, 101, 20);
        helper.UpdatePage(first);
        QCOMPARE(one->geometry(), QRect(15, 20, 152, 40));
    }

    void freedControlsAndAnEmptySnapshot() {
        TForm f;
        TResizeHelper helper;
        helper.SetTarget(&f.form);
        helper.AddIgnoredControl(f.kept, true, false);
        delete f.moved;
        delete f.kept;
        f.form.resize(1000, 600);
        QTRY_COMPARE(f.laidOut->font().pixelSize(), 14);

        // A target snapshotted at no size is not divided by zero.
        QWidget empty;
        empty.setObjectName("Empty");
        empty.resize(0, 0);
        TResizeHelper zero;
        zero.SetTarget(&empty);
        empty.resize(100, 100);
        zero.UpdateTarget();
        QCOMPARE(zero.Scales().width, 1.0);
    }
};

TESK_QTEST_MAIN(ResizeHelper)
} // namespace ResizeHelper_qtest
#include "ResizeHelper_qtest.moc"
