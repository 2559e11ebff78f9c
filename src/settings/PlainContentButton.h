#pragma once

#include <QAbstractButton>

namespace torrivane {

// A plain button whose label is a layout of other views: it draws nothing of
// its own, its whole rectangle takes the click (the views inside take none)
// and it shows the pointing hand.
class PlainContentButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlainContentButton(QWidget* parent = nullptr);

    // Makes the views inside let clicks through to the button; call once the
    // label is built.
    void passClicksThrough();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace torrivane
