#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "settings/ThemeColor.h"

class QHBoxLayout;

namespace torrivane {

class TextLabel;

// One read-only line of the Info tab: a small symbol, the title in a 68-point
// column and the value on at most two lines in its colour.
class ContextReadoutRow : public QWidget {
    Q_OBJECT

public:
    ContextReadoutRow(const QString& title, std::string_view symbolName, QWidget* parent = nullptr);

    void setValue(const QString& value, ThemeColor color);
    TextLabel* valueLabel() const { return value; }

private:
    TextLabel* value;
};

// The same line with its value as one-line segments, each but the first after
// a thin bar; a help text becomes the row's tooltip.
class ContextSegmentedReadoutRow : public QWidget {
    Q_OBJECT

public:
    ContextSegmentedReadoutRow(const QString& title, std::string_view symbolName, std::optional<QString> helpText,
                               QWidget* parent = nullptr);

    void setSegments(const QStringList& segments, ThemeColor color);
    QStringList segments() const;
    // The segment labels in order.
    std::vector<TextLabel*> segmentLabels() const { return labels; }

private:
    QHBoxLayout* segmentStack;
    std::vector<TextLabel*> labels;
};

} // namespace torrivane
