#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QString>

namespace torrivane {

class SettingsHelpPopover;

// The small question mark beside a row title: its tooltip is the message, and
// a click opens the message in a popover below it (a second click, or a click
// elsewhere, closes it).
class SettingsHelpButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsHelpButton(QString message, QWidget* parent = nullptr);
    ~SettingsHelpButton() override;

    const QString& message() const { return message_; }
    bool isPresented() const { return isPresented_; }
    // The open popover, if any.
    QWidget* popover() const;

    QSize sizeHint() const override;

signals:
    void presentedChanged(bool presented);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggle();
    void setPresented(bool presented);

    QString message_;
    bool isPresented_ = false;
    QPointer<SettingsHelpPopover> popover_;
};

} // namespace torrivane
