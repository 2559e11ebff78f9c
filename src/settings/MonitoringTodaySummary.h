#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "assistant/ThermalHistory.h"
#include "settings/AppBundleIconView.h"
#include "settings/SettingsSection.h"

namespace torrivane {

// What one line of the day summary says.
struct MonitoringSummaryRowValues {
    std::string title;
    std::string value;
    std::string symbolName;
    std::optional<std::string> appBundleIdentifier;
    bool showsAppIcon = false;

    bool operator==(const MonitoringSummaryRowValues&) const = default;
};

// One line of the day summary: symbol, title, and the value with the
// application's icon in front when it names one.
class MonitoringSummaryRow : public QWidget {
    Q_OBJECT

public:
    MonitoringSummaryRow(MonitoringSummaryRowValues values, ApplicationIconLookup lookup, QWidget* parent = nullptr);

    const MonitoringSummaryRowValues& values() const { return values_; }
    void setValues(MonitoringSummaryRowValues values);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MonitoringSummaryRowValues values_;
    ApplicationIconLookup lookup_;
};

// "Today": tracked time, serious and critical episodes and the most frequent load.
class MonitoringTodaySummary : public SettingsSection {
    Q_OBJECT

public:
    explicit MonitoringTodaySummary(const ThermalDailySummary& summary,
                                    ApplicationIconLookup lookup = themeApplicationIcon, QWidget* parent = nullptr);

    void setSummary(const ThermalDailySummary& summary);

    // The four lines, in order.
    static std::vector<MonitoringSummaryRowValues> rows(const ThermalDailySummary& summary);

private:
    std::vector<MonitoringSummaryRow*> lines;
};

} // namespace torrivane
