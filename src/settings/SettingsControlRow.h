#pragma once

#include <optional>
#include <string_view>

#include <QString>
#include <QWidget>

namespace torrivane {

class RowLabel;

// A row with a trailing control: the row label on the leading side, at least
// 8 points of room, then the control, all centred vertically across the width.
class SettingsControlRow : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of `content`.
    SettingsControlRow(const QString& title, std::string_view symbolName, std::optional<QString> detail,
                       std::optional<QString> helpText, QWidget* content, QWidget* parent = nullptr);

    RowLabel* label() const { return label_; }
    QWidget* content() const { return content_; }

private:
    RowLabel* label_;
    QWidget* content_;
};

} // namespace torrivane
