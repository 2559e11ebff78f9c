#pragma once

#include <string>

#include <QWidget>

namespace torrivane {

// A title with its symbol in front, in the subheadline style: the heading of
// the Monitoring tab's statistics and day summary.
class SymbolTitle : public QWidget {
    Q_OBJECT

public:
    SymbolTitle(const QString& title, std::string symbolName, QWidget* parent = nullptr);

    QString title() const { return title_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    std::string symbolName_;
};

} // namespace torrivane
