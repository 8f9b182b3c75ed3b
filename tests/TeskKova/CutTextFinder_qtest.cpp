// The program walk's cut-text check on controls placed by hand: a label, button or check box
// narrower than its text, one clipped by its parent and one under another control are named with
// their widths; a text that fits, wraps or is shortened on purpose is not. Texts a control paints
// itself are held to the same. Texts at their border and buttons touching each other are named too.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "ProgramWalk.h"
#include "QTestMain.h"
#include "Widgets/PaintedTexts.h"
#include "Widgets/QtText.h"

namespace CutTextFinder_qtest {

using namespace tesk;

struct TextBox : QWidget, IPaintsTexts {
    struct Text {
        QRect rect;
        int flags;
        QString text;
    };
    std::vector<Text> draws;
    TPaintedTexts texts;
    using QWidget::QWidget;
    const TPaintedTexts& PaintedTexts() const override { return texts; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        texts.Begin(size(), rect());
        for (const Text& t : draws) texts.Draw(painter, t.rect, t.flags, t.text);
    }
};

// What the finder names under a root once it is on screen, in English.
QStringList FoundUnder(QWidget& root) {
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) return {"the root never reached the screen"};
    TCutTextFinder finder;
    finder.Setting = "English";
    finder.Look(&root, "Root");
    return finder.Found;
}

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

        const QStringList lines = FoundUnder(root);
        const QString found = lines.join('\n');
        for (const char* name : {"LblCut", "BtnCut", "ChBCut", "LblClipped"})
            QVERIFY2(found.contains(QRegularExpression(QString("English Root \\(%1 Q\\w+\\) \"[^\"]+\": \\d+ px wide, the text \\d+ px").arg(name))),
                     qPrintable(name + QString(" in:\n") + found));
        QVERIFY2(found.contains("(LblCovered QLabel) \"Covered\": under FrmOver (QFrame)"), qPrintable(found));
        for (const char* name : {"LblFits", "LblWraps", "LblElided", "FrmOver"}) QVERIFY2(!found.contains(name + QString(" Q")), qPrintable(found));
        QCOMPARE(lines.size(), 5);
    }

    // A control that draws its texts itself: one past its left edge (centred in a column too
    // narrow for it), one cut by the rectangle it was drawn in, one onto another and one past its
    // parent's edge are named; those drawn whole in their room are not, and a record older than
    // the control's size is named as such.
    void namesPaintedTextsOutsideTheirRoomOrOnEachOther() {
        QWidget root;
        root.resize(300, 200);
        auto* panel = new QWidget(&root);
        panel->setGeometry(0, 0, 160, 200);
        auto* box = new TextBox(panel);
        box->setObjectName("PntTexts");
        box->setGeometry(0, 0, 200, 200);
        box->draws = {{{0, 0, 12, 20}, Qt::AlignHCenter | Qt::AlignTop, "10000"},
                      {{0, 30, 80, 20}, Qt::AlignCenter, "Whole"},
                      {{0, 60, 80, 20}, Qt::AlignLeft | Qt::AlignTop, "Under"},
                      {{10, 62, 80, 20}, Qt::AlignLeft | Qt::AlignTop, "Over"},
                      {{140, 90, 60, 20}, Qt::AlignLeft | Qt::AlignTop, "Beyond"},
                      {{60, 120, 20, 20}, Qt::AlignHCenter | Qt::AlignTop, "Clipped"},
                      {{60, 150, 20, 20}, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, "Unclipped"}};
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTRY_VERIFY(box->texts.Paints() > 0);

        TCutTextFinder finder;
        finder.Setting = "English";
        finder.Look(&root, "Root");
        const QString found = finder.Found.join('\n');
        for (const char* text : {"10000", "Beyond", "Clipped"})
            QVERIFY2(found.contains(QRegularExpression(QString("English Root \\(PntTexts \\S+\\) \"%1\": drawn at -?\\d+,").arg(text))),
                     qPrintable(text + QString(" in:\n") + found));
        QVERIFY2(found.contains("\"Under\": drawn at ") && found.contains(" over \"Over\" at "), qPrintable(found));
        for (const char* text : {"\"Whole\"", "\"Unclipped\""}) QVERIFY2(!found.contains(text), qPrintable(found));
        QCOMPARE(finder.Found.size(), 4);

        // Resized, not yet painted again.
        box->resize(180, 200);
        TCutTextFinder stale;
        stale.Look(box, "Box");
        QCOMPARE(stale.Found.size(), 1);
        QVERIFY2(stale.Found[0].contains("painted at 200x200, shown at 180x200"), qPrintable(stale.Found[0]));
    }

    // A text that fits but leaves no room to the border around it (a framed label as wide as its
    // text, a button squeezed below its size to its text) is named with its distance, and so are
    // two buttons side by side with no room between them; the same with room are not.
    void namesTextsAtTheirBorderAndButtonsTouchingEachOther() {
        QWidget root;
        root.resize(600, 200);
        const QString rgb = "RGB: (255,255,255)";
        const int width = root.fontMetrics().horizontalAdvance(rgb);
        const auto framed = [&](const char* name, int y, int margin) {
            auto* label = new QLabel(rgb, &root);
            label->setObjectName(name);
            label->setFrameShape(QFrame::Panel);
            label->setAlignment(Qt::AlignCenter);
            label->setMargin(margin);
            label->setGeometry(0, y, width + 2 * (label->frameWidth() + margin), 30);
        };
        framed("PnlTight", 0, 0);
        framed("PnlRoomy", 40, 6);
        const auto button = [&](const char* name, QRect at) {
            auto* b = new QPushButton(rgb, &root);
            b->setObjectName(name);
            b->setGeometry(at.isNull() ? QRect({300, 0}, b->sizeHint()) : at);
            return b;
        };
        button("BtnSqueezed", {300, 40, width + 2, 28});
        button("BtnHinted", {});
        const int hint = root.findChild<QPushButton*>("BtnHinted")->sizeHint().width();
        button("BtnLeft", {0, 90, hint, 28});
        button("BtnRight", {hint, 90, hint, 28});
        button("BtnApartLeft", {0, 140, hint, 28});
        button("BtnApartRight", {hint + 6, 140, hint, 28});

        const QStringList lines = FoundUnder(root);
        const QString found = lines.join('\n');
        for (const char* name : {"PnlTight", "BtnSqueezed"})
            QVERIFY2(found.contains(QRegularExpression(QString("English Root \\(%1 Q\\w+\\) \"[^\"]+\": -?[0-2] px from its border").arg(name))),
                     qPrintable(name + QString(" in:\n") + found));
        QVERIFY2(found.contains("(BtnLeft QPushButton) \"" + rgb + "\": touches BtnRight (QPushButton)"), qPrintable(found));
        QVERIFY2(found.contains("(BtnRight QPushButton) \"" + rgb + "\": touches BtnLeft (QPushButton)"), qPrintable(found));
        for (const char* name : {"PnlRoomy", "BtnHinted", "BtnApart"}) QVERIFY2(!found.contains(name), qPrintable(found));
        QCOMPARE(lines.size(), 4);
    }
};

TESK_QTEST_MAIN(CutTextFinderTest)
} // namespace CutTextFinder_qtest
#include "CutTextFinder_qtest.moc"
