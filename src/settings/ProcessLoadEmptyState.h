#pragma once

#include <QString>
#include <QWidget>

namespace torrivane {

class TextLabel;

// A one-line state of the CPU section ("Collecting CPU data..."), shown as
// given, in the caption style, padded 4 above and below.
class ProcessLoadEmptyState : public QWidget {
    Q_OBJECT

public:
    explicit ProcessLoadEmptyState(const QString& text, QWidget* parent = nullptr);

    TextLabel* label() const { return label_; }

private:
    TextLabel* label_;
};

} // namespace torrivane
