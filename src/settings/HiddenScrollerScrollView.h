#pragma once

#include <QScrollArea>

namespace torrivane {

// A vertical scroll area that shows no scrollers and draws no background or
// border: its content is as wide as the area and as tall as it wants to be,
// and scrolls by wheel or trackpad only.
class HiddenScrollerScrollView : public QScrollArea {
    Q_OBJECT

public:
    // Takes ownership of `content`.
    explicit HiddenScrollerScrollView(QWidget* content, QWidget* parent = nullptr);
};

} // namespace torrivane
