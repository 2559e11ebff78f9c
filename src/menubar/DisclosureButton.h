#pragma once

#include <string_view>

#include <QAbstractButton>
#include <QString>

namespace torrivane {

// A plain button that shows or hides a list below it: a chevron (down while
// shown, right while hidden) and its caption; its whole rectangle takes clicks.
class DisclosureButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit DisclosureButton(const QString& title, QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return isExpanded_; }
    std::string_view chevronName() const { return isExpanded_ ? "chevron.down" : "chevron.right"; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isExpanded_ = false;
};

} // namespace torrivane
