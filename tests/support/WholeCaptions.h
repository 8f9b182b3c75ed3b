#pragma once
// The captions under a root that a person cannot read whole: a shown label (one that does not
// wrap), check box or group box title narrower than its text needs.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

inline QStringList CutCaptions(QWidget& root) {
    QStringList cut;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        int needed = 0;
        if (auto* box = qobject_cast<QGroupBox*>(w)) needed = box->fontMetrics().horizontalAdvance(box->title()) + 8;
        else if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) needed = label->minimumSizeHint().width();
        else if (qobject_cast<QCheckBox*>(w)) needed = w->minimumSizeHint().width();
        if (w->width() < needed) cut << QString("%1 %2 px of %3").arg(w->objectName()).arg(w->width()).arg(needed);
    }
    return cut;
}
