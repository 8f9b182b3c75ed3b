/*
 * Keeps a QButtonGroup of radio buttons inside the box's vertical layout, each button's id being
 * its item position. The group's idClicked is forwarded as itemClicked, and the checked id is the
 * item index.
 */
#include "ui/RadioGroup.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tesk {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), FGroup(new QButtonGroup(this)) {
    new QVBoxLayout(this);
    connect(FGroup, &QButtonGroup::idClicked, this, &TRadioGroup::itemClicked);
}

// Old buttons are removed and deleted first, so ids restart at 0 and match positions in items. The
// new buttons start unchecked, so the index reads -1 until one is set or clicked.
void TRadioGroup::setItems(const QStringList& items) {
    for (QAbstractButton* b : FGroup->buttons()) {
        FGroup->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        FGroup->addButton(button, i);
        layout()->addWidget(button);
    }
}

QStringList TRadioGroup::items() const {
    QStringList result;
    for (QAbstractButton* b : FGroup->buttons()) result << b->text();
    return result;
}

// checkedId gives -1 when no button is checked.
int TRadioGroup::itemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::setItemIndex(int index) {
    if (QAbstractButton* b = FGroup->button(index)) {
        b->setChecked(true);
        return;
    }
    // No valid index: no button checked, which an exclusive group refuses unless lifted.
    if (QAbstractButton* checked = FGroup->checkedButton()) {
        FGroup->setExclusive(false);
        checked->setChecked(false);
        FGroup->setExclusive(true);
    }
}

} // namespace tesk
