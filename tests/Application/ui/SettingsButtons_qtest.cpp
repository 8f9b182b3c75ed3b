// The settings dialogs' Read, Standard and Write buttons on the view twins of the settings
// commands: what an attached button takes from its command and follows, and what automatic
// writing leaves hidden and unattached.
#include "Application/ui/SettingsButtons.h"
#include "QTestMain.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <map>

namespace SettingsButtons_qtest {

using namespace tesk;

// Checks AttachSettingsButtons with plain QActions and QPushButtons, with read-write shown and
// hidden, and with lookups that find nothing.
class SettingsButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void attachedButtonsCarryTheirCommands_data()
    {
        // One row per writing mode: true shows the Read and Write buttons, false leaves only
        // Standard attached.
        QTest::addColumn<bool>("readWriteShown");
        QTest::newRow("manual writing") << true;
        QTest::newRow("automatic writing") << false;
    }

    void attachedButtonsCarryTheirCommands()
    {
        QFETCH(bool, readWriteShown);
        QWidget dialog;
        std::map<std::string, QAction*> commands;
        for (const char* name : {"ActViewSettingsRead", "ActViewSettingsStandard", "ActViewSettingsWrite"}) {
            // mid(15) drops the 15-letter "ActViewSettings" prefix, so the text becomes "Read
            // settings" and so on.
            auto* action = new QAction(QString(name).mid(15) + " settings", &dialog);
            action->setToolTip(QString("hint of ") + name);
            commands[name] = action;
        }
        // Write starts disabled, which checks that an attached button copies its command's enabled
        // state when it is attached.
        commands["ActViewSettingsWrite"]->setEnabled(false);
        std::map<std::string, QPushButton*> buttons;
        for (const char* name : {"ActViewSettingsRead", "ActViewSettingsStandard", "ActViewSettingsWrite"}) {
            buttons[name] = new QPushButton("own text", &dialog);
            // Every button is hidden before attaching, so any visibility after dialog.show() comes
            // from AttachSettingsButtons.
            buttons[name]->hide();
        }
        AttachSettingsButtons(buttons["ActViewSettingsRead"], buttons["ActViewSettingsStandard"],
                              buttons["ActViewSettingsWrite"], readWriteShown,
                              [&](const std::string& name) { return commands.at(name); });
        dialog.show();

        for (const auto& [name, button] : buttons) {
            // Standard is attached in both modes; Read and Write only when readWriteShown is true.
            // An unattached button keeps its own text, an empty tool tip and its enabled state.
            const bool attached = readWriteShown || name == "ActViewSettingsStandard";
            QAction* action = commands.at(name);
            QSignalSpy triggered(action, &QAction::triggered);
            QCOMPARE(button->isVisible(), attached);
            QCOMPARE(button->text(), attached ? action->text() : QString("own text"));
            QCOMPARE(button->toolTip(), attached ? action->toolTip() : QString());
            // An attached button starts and stays as enabled as its command; a click triggers it.
            QCOMPARE(button->isEnabled(), attached ? action->isEnabled() : true);
            // Flipping the command's state must flip an attached button's state too.
            action->setEnabled(!action->isEnabled());
            QCOMPARE(button->isEnabled(), attached ? action->isEnabled() : true);
            // Re-enabled before the click, because a disabled button emits no click and the
            // trigger count would stay 0.
            action->setEnabled(true);
            button->click();
            QCOMPARE(triggered.count(), attached ? 1 : 0);
        }
    }

    void unknownCommandsLeaveTheButtonsAsTheyAre()
    {
        QWidget dialog;
        auto* read = new QPushButton("Read", &dialog);
        auto* standard = new QPushButton("Standard", &dialog);
        auto* write = new QPushButton("Write", &dialog);
        // Both a lookup that returns null and an empty std::function must leave every button
        // visible, enabled, without a tool tip and with its own text.
        AttachSettingsButtons(read, standard, write, true, [](const std::string&) { return nullptr; });
        AttachSettingsButtons(read, standard, write, true, {});
        dialog.show();
        for (QPushButton* b : {read, standard, write}) {
            QVERIFY(b->isVisible());
            QVERIFY(b->isEnabled());
            QVERIFY(b->toolTip().isEmpty());
        }
        QCOMPARE(read->text(), QString("Read"));
    }
};

TESK_QTEST_MAIN(SettingsButtonsTest)
} // namespace SettingsButtons_qtest
#include "SettingsButtons_qtest.moc"
