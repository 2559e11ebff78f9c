#pragma once

#include <QWidget>

class QVBoxLayout;

namespace torrivane {

// The window dimmed to black at 0.24 with a card centred on it. It covers its
// parent and follows its size; while shown, nothing beneath it gets a click,
// a wheel turn or a key press, and a click on the dimmed area does nothing.
// Only the card's own buttons close it.
class SettingsModalBackdrop : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 270;

    // Takes `card` (padded 16, 270 wide) as its content; `parent` is the window's root view.
    SettingsModalBackdrop(QWidget* card, QWidget* parent);
    ~SettingsModalBackdrop() override;

    QWidget* card() const { return card_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Tab stays on the card: focus never moves to the page beneath.
    bool focusNextPrevChild(bool next) override;

private:
    void placeCard();
    bool isBeneath(QObject* object) const;

    QWidget* card_;
    bool filtering = false;
};

// The card both overlays share: 270 wide, padded 16, on the regular material
// in a rounded rectangle of radius 22 with a hairline border and a soft shadow.
class SettingsModalCard : public QWidget {
    Q_OBJECT

public:
    explicit SettingsModalCard(QWidget* parent = nullptr);

    static constexpr int padding = 16;
    static constexpr double cornerRadius = 22;

    // The card's content: a column padded 16, its blocks 16 apart.
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
};

} // namespace torrivane
