#pragma once

#include <optional>

#include <QWidget>

namespace torrivane {

// "+2" on a small rounded plate: how many processes a consumer has besides
// its first. At least 20 wide, exactly 15 high.
class ProcessCountBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 15;
    static constexpr int minimumWidth = 20;

    explicit ProcessCountBadge(int count, QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    QString text() const;

    // The badge's count for a consumer of `processCount` processes: nothing
    // for fewer than 2, else all but the first.
    static std::optional<int> countFor(int processCount);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
};

} // namespace torrivane
