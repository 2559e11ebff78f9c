/*
 * Reduces a button to a click area sized by its layout, so the parts placed inside supply both the
 * look and the dimensions.
 */
#include "settings/PlainContentButton.h"

#include <QLayout>

#include "settings/PointingHandCursor.h"

namespace torrivane {

PlainContentButton::PlainContentButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::attach(this);
}

void PlainContentButton::passClicksThrough() {
    // findChildren goes through nested parts too, but finds only those that exist now; one added
    // later would still take clicks itself.
    for (QWidget* part : findChildren<QWidget*>()) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QSize PlainContentButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize();
}

QSize PlainContentButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize();
}

void PlainContentButton::paintEvent(QPaintEvent*) {}

} // namespace torrivane
