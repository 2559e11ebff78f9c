#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>

namespace torrivane {

// A checkbox with its leading words ("I accept the"); clicking either ticks it.
class AcceptanceCheckBox : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int boxSide = 14;

    AcceptanceCheckBox(const QString& text, const QFont& font, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace torrivane
