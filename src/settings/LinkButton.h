#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>

namespace torrivane {

// A word that opens something: underlined text in the accent colour, with
// the pointing hand while hovered.
class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    LinkButton(const QString& title, const QFont& font, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace torrivane
