// The recorder panel's value labels on the UI tick: each row shows its channel's UI-side twin.
// Its row descriptions draw the language in force, also after a switch while it is shown.
#include "LanguageSwitch.h"
#include "QTestMain.h"
#include "ReadingsRig.h"
#include "Services/Translation.h"
#include "ui/CtlRecorderPanel.h"
#include "ui/FormTranslator.h"

#include <QtTest>

namespace CtlRecorderPanel_qtest {

using namespace tesk;

class CtlRecorderPanelTest : public QObject {
    Q_OBJECT
private slots:
    // The twin once found is kept from tick to tick; a channel without one is looked up again on
    // the next tick, and a new lookup or another channel replaces what was found.
    void valueLabelsFollowTheTwinTheLookupGivesNow()
    {
        test::ReadingsRig rig;
        TCtlRecorderPanel panel(rig.recorder);
        panel.SetVariablesType(RECORDER_ALL_VARIABLES);
        const TVariable* twin = nullptr;
        int lookups = 0;
        panel.SetVariableLookup([&](const std::string&) {
            ++lookups;
            return twin;
        });
        panel.PrepareValuesPanel(1, false);
        QVERIFY(panel.Model().Rows()[0].HasChannel());
        QLabel* label = panel.Widgets()[0].AValue;
        const QString before = label->text();
        panel.UpdateValueLabels();
        QCOMPARE(label->text(), before);

        twin = &rig.V("RealRPM");
        rig.Set("RealRPM", 2100);
        panel.UpdateValueLabels();
        QCOMPARE(label->text(), QString("2100.0"));
        const int found = lookups;
        rig.Set("RealRPM", 900);
        panel.UpdateValueLabels();
        QCOMPARE(label->text(), QString("900.0"));
        QCOMPARE(lookups, found);

        rig.Set("RealAnalogInput1", 3.4);
        panel.SetVariableLookup([&](const std::string&) { return &rig.V("RealAnalogInput1"); });
        panel.UpdateValueLabels();
        QCOMPARE(label->text(), QString("3.4"));

        panel.SetVariableLookup([&](const std::string& name) { return rig.ui.FindVariable(name); });
        const TVariableRecList& channels = panel.Variables();
        int rpm = -1;
        for (int i = 0; i < channels.Count(); ++i)
            if (RecChannelName(channels.Item(i)) == "RealRPM") rpm = i;
        QVERIFY(rpm >= 0);
        panel.UpdateValueLabels();
        QVERIFY(panel.SelectVariableForChannel(0, rpm));
        panel.UpdateValueLabels();
        QCOMPARE(label->text(), QString("900.0"));
    }

    // The form translator and the panel both put the new language's text on a description button,
    // whichever first; what the button draws is that text. A description without a unit is a
    // catalogue text as it stands, so the form translator's write already matches the panel's.
    void descriptionsDrawTheLanguageInForceAfterEachSwitch()
    {
        TEnglishAfterwards english;
        SetTranslationLanguage("en");
        test::ReadingsRig rig;
        const std::vector<std::pair<const char*, const char*>> rows = {{"RealRPM", "Light level AVG"},
                                                                       {"RealSupplyVoltage", "Supply voltage"}};
        for (const auto& [name, desc] : rows) rig.V(name).SetVarDesc(desc);
        TCtlRecorderPanel panel(rig.recorder);
        panel.SetVariablesType(RECORDER_ALL_VARIABLES);
        panel.SetVariableLookup([&](const std::string& name) { return rig.ui.FindVariable(name); });
        panel.PrepareValuesPanel(static_cast<int>(rows.size()), false);
        panel.RetranslateUI();
        TFormTranslator::Instance().Translate(&panel);
        panel.resize(600, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        for (const char* language : {"it", "gr", "en", "it"}) {
            // The program's order: catalogue, form translator, then the pages' own retranslation.
            SetTranslationLanguage(language);
            TFormTranslator::Instance().Retranslate();
            panel.RetranslateUI();
            for (size_t i = 0; i < rows.size(); ++i) {
                const TRecRow& row = panel.Model().Rows()[i];
                QCOMPARE(QString::fromStdString(row.Name()), QString(rows[i].first));
                const QString want = QString::fromStdString(Translate(rows[i].second));
                QCOMPARE(panel.Widgets()[i].BDesc->text(), want);
                QCOMPARE(ShownDescription(*panel.Widgets()[i].BDesc).second.replace('\n', ' '), want);
            }
        }
    }
};

TESK_QTEST_MAIN(CtlRecorderPanelTest)
} // namespace CtlRecorderPanel_qtest
#include "CtlRecorderPanel_qtest.moc"
