// The program walk's cut-text check on controls placed by hand: a label, button or check box
// narrower than its text, one clipped by its parent and one under another control are named with
// their widths; a text that fits, wraps or is shortened on purpose is not.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "ProgramWalk.h"
#include "QTestMain.h"
#include "Widgets/QtText.h"

namespace CutTextFinder_qtest {

using namespace tesk;

class CutTextFinderTest : public QObject {
    Q_OBJECT

private slots:
    void namesCutClippedAndCoveredTextsOnly() {
        QWidget root;
        root.resize(400, 220);
        const auto place = [&root](QWidget* w, const char* name, QRect at, QWidget* parent = nullptr) {
            if (parent) w->setParent(parent);
            w->setObjectName(name);
            w->setGeometry(at);
            return w;
        };
        const QString longText = "A caption far longer than its room";
        place(new QLabel(longText, &root), "LblCut", {0, 0, 60, 20});
        place(new QLabel("Fits", &root), "LblFits", {0, 30, 100, 20});
        static_cast<QLabel*>(place(new QLabel(longText, &root), "LblWraps", {0, 60, 120, 60}))->setWordWrap(true);
        place(new QLabel(longText, &root), "LblElided", {0, 130, 60, 20})->setProperty(kElidesTextProperty, true);
        place(new QPushButton(longText, &root), "BtnCut", {0, 160, 60, 25});
        place(new QCheckBox(longText, &root), "ChBCut", {0, 190, 80, 20});
        place(new QLabel("Covered", &root), "LblCovered", {200, 0, 100, 20});
        auto* over = static_cast<QFrame*>(place(new QFrame(&root), "FrmOver", {190, 0, 60, 30}));
        over->setFrameShape(QFrame::Box);
        QWidget* narrow = place(new QWidget(&root), "PnlNarrow", {200, 60, 50, 30});
        place(new QLabel("Clipped by its panel", narrow), "LblClipped", {0, 0, 200, 20});
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        TCutTextFinder finder;
        finder.Setting = "English";
        finder.Look(&root, "Root");
        const QString found = finder.Found.join('\n');
        for (const char* name : {"LblCut", "BtnCut", "ChBCut", "LblClipped"})
            QVERIFY2(found.contains(QRegularExpression(QString("English Root \\(%1 Q\\w+\\) \"[^\"]+\": \\d+ px wide, the text \\d+ px").arg(name))),
                     qPrintable(name + QString(" in:\n") + found));
        QVERIFY2(found.contains("(LblCovered QLabel) \"Covered\": under FrmOver (QFrame)"), qPrintable(found));
        for (const char* name : {"LblFits", "LblWraps", "LblElided", "FrmOver"}) QVERIFY2(!found.contains(name + QString(" Q")), qPrintable(found));
        QCOMPARE(finder.Found.size(), 5);
    }
};

TESK_QTEST_MAIN(CutTextFinderTest)
} // namespace CutTextFinder_qtest
#include "CutTextFinder_qtest.moc"
