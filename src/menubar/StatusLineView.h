#pragma once

#include <QString>
#include <QWidget>

#include "app/OnboardingState.h"

namespace torrivane {

class SymbolView;
class TextLabel;

// A line of the hardware check: a symbol and the text, both lime when
// supported, red when unsupported and secondary while checking.
class StatusLineView : public QWidget {
    Q_OBJECT

public:
    StatusLineView(const QString& text, const HardwareCheckStatus& status, QWidget* parent = nullptr);

    void setLine(const QString& text, const HardwareCheckStatus& status);
    TextLabel* textLabel() const { return label; }
    SymbolView* symbolView() const { return symbol; }

private:
    SymbolView* symbol;
    TextLabel* label;
};

} // namespace torrivane
