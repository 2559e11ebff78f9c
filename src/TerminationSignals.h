#pragma once

#include <array>
#include <csignal>

#include <QObject>

class QSocketNotifier;

namespace torrivane {

// Turns the signals that ask the program to end (SIGTERM from the session or
// `kill`, SIGINT from Ctrl+C, SIGHUP when the terminal goes away) into a Qt
// signal on the main thread, so the event loop stops in order and every
// store finishes its write. The handler only writes one byte to a socket
// pair, the one thing it may do from any thread at any moment. One instance
// at a time; the previous handlers come back when it goes.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    static constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are in place (a socket pair could be made).
    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    // The number of the signal that arrived, once per arrival.
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, handledSignals.size()> previous_{};
};

} // namespace torrivane
