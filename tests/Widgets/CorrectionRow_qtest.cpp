// The linear correction rows: typing into a value cell, a variable change while editing, the
// enable option, and pictures of all five rows at releases "J" and "K".
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "QTestMain.h"
#include "WidgetShot.h"
#include "Widgets/CorrectionRow.h"

namespace CorrectionRow_qtest {

using namespace tesk;

namespace {
// Builds kCorrectionPoints values first, first + step, and so on; Ranges(-30, 5) gives -30, -25,
// -20 and onward.
std::vector<double> Ranges(double first, double step) {
    std::vector<double> ranges;
    for (int i = 0; i < kCorrectionPoints; ++i) ranges.push_back(first + i * step);
    return ranges;
}

// Row 0 of the grid holds the header and row 1 holds the values.
QString Cell(TCorrectionRow& row, int r, int c) { return row.Grid()->item(r, c)->text(); }

// Opens the grid's editor on the value cell of the column and returns the QLineEdit it created, or
// null if no editor came up.
QLineEdit* OpenEditor(TCorrectionRow& row, int column) {
    row.Grid()->setFocus();
    row.Grid()->setCurrentCell(1, column);
    row.Grid()->editItem(row.Grid()->item(1, column));
    return row.Grid()->findChild<QLineEdit*>();
}
} // namespace

class CorrectionRowTest : public QObject {
    Q_OBJECT
private slots:
    void typingBeepsOnNonNumbersAndClamps()
    {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* row = new TCorrectionRow(TCorrectionCurve::Tgas);
        auto* other = new QLineEdit;
        layout->addWidget(row);
        layout->addWidget(other);
        host.resize(900, 120);
        int beeps = 0;
        // Beep is swapped for a counter, so each refused keystroke can be counted.
        row->Beep = [&] { ++beeps; };
        QList<QPair<int, double>> written;
        // Each (point, value) pair the row reports is recorded.
        connect(row, &TCorrectionRow::valueEdited, this, [&](int point, double value) {
            written << qMakePair(point, value);
            row->SetValue(point, value); // the binding's echo
        });
        row->SetHeader(TgasTredHeader(TCorrectionCurve::Tgas, true, Ranges(-30, 5)));
        // Point i gets the value i - 5, so the points run from -5 upward.
        for (int i = 0; i < kCorrectionPoints; ++i) row->SetValue(i, i - 5);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QLineEdit* editor = OpenEditor(*row, 3);
        QVERIFY(editor);
        QCOMPARE(row->EditColumn(), 3);
        editor->selectAll();
        QTest::keyClicks(editor, "-");
        QCOMPARE(beeps, 1); // not yet a number
        QVERIFY(written.isEmpty());
        editor->clear();
        QTest::keyClicks(editor, "inf");
        QCOMPARE(beeps, 4); // "i", "in", "inf": never a number
        QVERIFY(written.isEmpty());
        editor->clear();
        // "-1" and "-15" are written as typed, but "-150" is clamped to -99 for this curve; the
        // Psys row below clamps the same input to -127.
        QTest::keyClicks(editor, "-150");
        QCOMPARE(written.last(), qMakePair(3, -99.0));
        // A change of the edited column's variable leaves the typing alone; the others follow.
        row->SetValue(3, 42);
        row->SetValue(4, 17);
        // The editor keeps "-150" even though the stored value is now 42.
        QCOMPARE(editor->text(), QString("-150"));
        QCOMPARE(Cell(*row, 1, 4), QString("17"));
        // Leaving the grid shows the stored value.
        other->setFocus();
        // No column is being edited once focus leaves the grid, so EditColumn reports -1.
        QCOMPARE(row->EditColumn(), -1);
        QCOMPARE(Cell(*row, 1, 3), QString("42"));
    }

    void selectingAnotherColumnShowsTheStoredValue()
    {
        TCorrectionRow row(TCorrectionCurve::Psys);
        row.resize(800, 70);
        row.SetHeader(PsysHeader(Ranges(0.5, 0.25)));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QLineEdit* editor = OpenEditor(row, 2);
        // The edit is echoed back into the row, as the binding would do.
        connect(&row, &TCorrectionRow::valueEdited, &row, &TCorrectionRow::SetValue);
        editor->selectAll();
        QTest::keyClicks(editor, "-150");
        // Moving to column 5 ends the edit of column 2, which then shows the stored, clamped -127
        // instead of the typed -150.
        row.Grid()->setCurrentCell(1, 5);
        QCOMPARE(row.EditColumn(), 5);
        QCOMPARE(Cell(row, 1, 2), QString("-127"));
    }

    void enableOptionHidesTheGridAndKeepsTheCheckBox()
    {
        TCorrectionRow row(TCorrectionCurve::Tred);
        row.resize(800, 70);
        row.show();
        QSignalSpy clicks(&row, &TCorrectionRow::enableClicked);
        // When the curve is disabled, the grid is hidden and a disabled label appears, while the
        // check box stays on show.
        row.SetCurveEnabled(false);
        QVERIFY(!row.Grid()->isVisible());
        QVERIFY(row.CheckBox()->isVisible());
        QVERIFY(!row.CheckBox()->isChecked());
        QVERIFY(row.findChild<QWidget*>("LblTredCorrDisabled")->isVisible());
        QCOMPARE(clicks.count(), 0); // programmatic: no user signal
        // A user click emits enableClicked once.
        row.CheckBox()->click();
        QCOMPARE(clicks.count(), 1);
        row.SetCurveEnabled(true);
        QVERIFY(row.Grid()->isVisible());
    }

    // The row fits its columns to the grid's viewport whenever that resizes; the viewport's last
    // events, sent while the grid is half destroyed, must not make the row call into the grid
    // (a sanitizer build reports such a call).
    void gridColumnsFollowTheViewportUntilTheGridGoes()
    {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* row = new TCorrectionRow(TCorrectionCurve::Tgas);
        layout->addWidget(row);
        row->SetHeader(TgasTredHeader(TCorrectionCurve::Tgas, true, Ranges(-30, 5)));
        host.resize(1400, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTableWidget* grid = row->Grid();
        // The columns count as fitted only when their widths add up exactly to the viewport's
        // width.
        const auto fitted = [grid] {
            int width = 0;
            for (int c = 0; c < grid->columnCount(); ++c) width += grid->columnWidth(c);
            return width == grid->viewport()->width();
        };
        // QTRY_VERIFY polls because the refit follows the viewport's resize events rather than the
        // call to resize itself.
        QTRY_VERIFY(fitted());
        const int narrow = grid->viewport()->width();
        host.resize(2000, 120);
        QTRY_VERIFY(grid->viewport()->width() > narrow);
        QVERIFY(fitted());

        QPointer<QWidget> viewport = grid->viewport();
        // Deleting the grid also destroys its viewport, and the row must outlive it.
        delete grid;
        QVERIFY(viewport.isNull());
        QVERIFY(row->isVisible());
    }

    void picturesAtReleasesJAndK()
    {
        // The first pass draws release J and the second draws release K, each with its own host.
        for (const bool releaseK : {false, true}) {
            QWidget host;
            host.resize(1000, 380);
            auto* layout = new QVBoxLayout(&host);
            for (TCorrectionCurve curve : kCorrectionCurves) {
                auto* row = new TCorrectionRow(curve);
                layout->addWidget(row);
                TCorrectionHeader header;
                switch (curve) {
                case TCorrectionCurve::Tgas: header = TgasTredHeader(curve, releaseK, Ranges(-30, 5)); break;
                case TCorrectionCurve::Tred: header = TgasTredHeader(curve, releaseK, Ranges(0, 5)); break;
                case TCorrectionCurve::Pcol: header = PcolHeader(20, true, !releaseK, false, {}, 0.2, 2.0); break;
                case TCorrectionCurve::Rpm: header = RpmHeader(18, false, {}, 500, 9000); break;
                case TCorrectionCurve::Psys: header = PsysHeader(Ranges(0.5, 0.25)); break;
                }
                row->SetHeader(header);
                // The values follow (i - 9) * 7 % 60; for example, i = 0 gives -63 % 60 = -3 under
                // C++ remainder rules.
                for (int i = 0; i < kCorrectionPoints; ++i) row->SetValue(i, (i - 9) * 7 % 60);
                if (curve == TCorrectionCurve::Rpm) row->SetCurveEnabled(false);
            }
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            const auto* tgas = host.findChild<QTableWidget*>("StGTgasCorrections");
            // At release J the Tgas grid has one more column than at K, and that column is headed
            // ">", while at K the last header reads 60.
            QCOMPARE(tgas->columnCount(), releaseK ? 19 : 20);
            QCOMPARE(tgas->item(0, tgas->columnCount() - 1)->text(), QString(releaseK ? "60" : ">"));
            QVERIFY(SaveWidgetShot(host, releaseK ? "CorrectionRows_K" : "CorrectionRows_J"));
        }
    }
};

TESK_QTEST_MAIN(CorrectionRowTest)
} // namespace CorrectionRow_qtest
#include "CorrectionRow_qtest.moc"
