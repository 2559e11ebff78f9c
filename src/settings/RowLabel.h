#pragma once

#include <optional>
#include <string_view>

#include <QString>
#include <QWidget>

namespace torrivane {

class SettingsHelpButton;
class SymbolView;
class TextLabel;

// A row's label: its symbol in a 16-point column, then the title on one line
// (with a help button when there is a help text, even an empty one) and,
// when there is a non-empty detail, the detail on at most two lines below.
class RowLabel : public QWidget {
    Q_OBJECT

public:
    RowLabel(const QString& title, std::string_view symbolName, std::optional<QString> detail = std::nullopt,
             std::optional<QString> helpText = std::nullopt, QWidget* parent = nullptr);

    TextLabel* titleLabel() const { return title; }
    // Absent when the row has no detail line.
    TextLabel* detailLabel() const { return detail; }
    // Absent when the row has no help text.
    SettingsHelpButton* helpButton() const { return help; }
    SymbolView* symbolView() const { return symbol; }

private:
    SymbolView* symbol;
    TextLabel* title;
    TextLabel* detail = nullptr;
    SettingsHelpButton* help = nullptr;
};

} // namespace torrivane
