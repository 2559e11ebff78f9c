#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace torrivane {

class TextLabel;

// A two-column line of the machine details: the title in the secondary
// colour on the leading side, the value in the primary colour on the trailing side.
class DetailRow : public QWidget {
    Q_OBJECT

public:
    DetailRow(const QString& title, const QString& value, const QFont& font, QWidget* parent = nullptr);

    TextLabel* titleLabel() const { return title; }
    TextLabel* valueLabel() const { return value; }

private:
    TextLabel* title;
    TextLabel* value;
};

} // namespace torrivane
