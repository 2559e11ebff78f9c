#pragma once

#include <string_view>

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace torrivane {

class TextLabel;

// A page section: a header (symbol and title in the subheadline style) above
// a leading-aligned content block whose rows are 8 points apart. The creator
// adds the rows once, right after creating it.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    SettingsSection(const QString& title, std::string_view symbolName, int contentTopSpacing,
                    QWidget* parent = nullptr);

    // Adds a row to the content block; the section takes ownership.
    void addContent(QWidget* row);
    QVBoxLayout* contentLayout() const { return content; }
    TextLabel* titleLabel() const { return title; }

private:
    TextLabel* title;
    QVBoxLayout* content;
};

} // namespace torrivane
