#pragma once

#include <QWidget>

#include "sensing/ProcessOffenderModel.h"

namespace torrivane {

class ProcessCountBadge;
class TextLabel;

// A consumer's display name on one line, followed by the process-count badge
// when it has two or more processes.
class ProcessOffenderNameLine : public QWidget {
    Q_OBJECT

public:
    explicit ProcessOffenderNameLine(QWidget* parent = nullptr);

    void setOffender(const ProcessOffender& offender);

    TextLabel* nameLabel() const { return name; }
    // Hidden while the consumer has fewer than two processes.
    ProcessCountBadge* badge() const { return badge_; }

private:
    TextLabel* name;
    ProcessCountBadge* badge_;
};

} // namespace torrivane
