#pragma once

#include <string_view>

#include <QString>
#include <QWidget>

namespace torrivane {

// One menu row of the popover: a symbol and a title, the whole row
// clickable, filled with the accent colour while the pointer is over it.
class MenuActionButton : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;
    static constexpr int horizontalPadding = 10;
    static constexpr int symbolWidth = 14;
    static constexpr int spacing = 8;

    MenuActionButton(QString title, std::string_view symbolName, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSymbolName(std::string_view symbolName);
    const QString& title() const { return title_; }
    std::string_view symbolName() const { return symbolName_; }
    bool isHovering() const { return hovering_; }

    QSize sizeHint() const override;

signals:
    void triggered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString title_;
    std::string_view symbolName_;
    bool hovering_ = false;
    bool pressed_ = false;
};

} // namespace torrivane
