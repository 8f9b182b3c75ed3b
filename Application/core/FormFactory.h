#pragma once
// Forms as the logic sees them: created, translated, released and re-parented through a factory
// that the UI library implements (tests use a fake). The core never sees a widget.
#include <functional>
#include <string>

namespace tesk {

// A control or form of the user interface; opaque to the core.
class IControl {
public:
    virtual ~IControl() = default;
};

class IForm : public IControl {
public:
    // Shows the form modally and returns its modal result.
    virtual int ShowModal() = 0;
    // Closes a modal form with this result.
    virtual void SetModalResult(int result) = 0;
};

// The "Device connection" dialog: fires the status-label handler while it searches.
class IConnectionDialog : public IForm {
public:
    virtual void SetOnShowStatusLabels(std::function<void()> handler) = 0;
};

class IFormFactory {
public:
    virtual ~IFormFactory() = default;
    // A new form of the class, owned by the application; null when the class is unknown.
    virtual IForm* NewForm(const std::string& formClass) = 0;
    // Translates the form and registers it for retranslation.
    virtual void Translate(IForm& form) = 0;
    virtual void UnTranslate(IForm& form) = 0;
    // Frees the form once its pending events are handled.
    virtual void Release(IForm& form) = 0;
    // Translates the form that contains the control, when there is one.
    virtual void TranslateParentForm(IControl& /*control*/) {}
    // Makes source a child of destination that fills it and comes to the front; it lives as long
    // as the destination.
    virtual void ChangeControlParent(IControl& /*destination*/, IControl& /*source*/) {}
};

} // namespace tesk
