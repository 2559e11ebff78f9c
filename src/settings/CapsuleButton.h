#pragma once

#include <functional>

#include <QAbstractButton>
#include <QColor>

namespace torrivane {

// A plain button drawn as a text centred on a capsule that fills its width:
// the buttons of the confirmation card and the About panel.
class CapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Colors {
        QColor text;
        QColor fill;
    };
    using ColorsForAppearance = std::function<Colors(bool dark)>;

    CapsuleButton(const QString& title, int height, ColorsForAppearance colors, QWidget* parent = nullptr);

    Colors colors() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorsForAppearance colors_;
};

} // namespace torrivane
