#pragma once
// The program's form factory for a rig's logic, noting each embedding the logic asks of it:
// "translate <form>" for the form translated before a panel moves, "move <panel> -> <host>" for
// the move itself (object names). The embedding itself is the real one.
#include "Application/core/BaseLogic.h"
#include "Application/ui/QtFormFactory.h"

#include <QWidget>

#include <string>
#include <vector>

namespace tesk::test {

class RecordingFormFactory : public TQtFormFactory {
public:
    explicit RecordingFormFactory(TBaseLogic& logic) : TQtFormFactory(logic, nullptr), FLogic(logic) {
        FLogic.SetFormFactory(this);
    }
    ~RecordingFormFactory() override { FLogic.SetFormFactory(nullptr); }
    RecordingFormFactory(const RecordingFormFactory&) = delete;
    RecordingFormFactory& operator=(const RecordingFormFactory&) = delete;

    void TranslateParentForm(IControl& control) override {
        if (QWidget* w = Of(control)) calls.push_back("translate " + w->window()->objectName().toStdString());
        TQtFormFactory::TranslateParentForm(control);
    }
    void ChangeControlParent(IControl& destination, IControl& source) override {
        if (QWidget* to = Of(destination); to && Of(source))
            calls.push_back("move " + Of(source)->objectName().toStdString() + " -> " + to->objectName().toStdString());
        TQtFormFactory::ChangeControlParent(destination, source);
    }

    std::vector<std::string> calls;

private:
    static QWidget* Of(IControl& control) {
        auto* qt = dynamic_cast<TQtControl*>(&control);
        return qt ? qt->Widget() : nullptr;
    }
    TBaseLogic& FLogic;
};

} // namespace tesk::test
