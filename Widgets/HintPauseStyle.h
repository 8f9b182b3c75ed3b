#pragma once
// The application's look with its own hint pause: how long the pointer rests on a control before
// the control's hint shows.
#include <QProxyStyle>

namespace tesk {

class THintPauseStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes the base style (nullptr: the platform's default).
    explicit THintPauseStyle(int hintPauseMs, QStyle* base = nullptr);
    int HintPause() const { return FHintPause; }
    void SetHintPause(int milliseconds) { FHintPause = milliseconds; }
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    int FHintPause;
};

// Puts the hint pause in force for the whole application, keeping its current look.
void SetApplicationHintPause(int milliseconds);

} // namespace tesk
