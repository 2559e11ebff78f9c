#pragma once

#include <QWidget>

namespace torrivane {

// A one-point horizontal rule in the separator colour, as wide as it is laid out.
class SettingsDivider : public QWidget {
    Q_OBJECT

public:
    explicit SettingsDivider(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace torrivane
