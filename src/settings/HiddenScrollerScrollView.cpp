/*
 * Sets up a scroll area around a given widget with both scroll bars off. The area, its viewport
 * and the content each have their own background fill, so it is turned off on all three.
 */
#include "settings/HiddenScrollerScrollView.h"

#include <QScrollBar>

namespace torrivane {

HiddenScrollerScrollView::HiddenScrollerScrollView(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

} // namespace torrivane
