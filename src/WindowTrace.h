#pragma once

#include <cstdio>

#include <QObject>

namespace torrivane {

// With TORRIVANE_TRACE_WINDOWS set, the program writes one line per window
// shown or hidden to the standard error:
//   torrivane: window shown: PopoverWindow "" at 612,4 240x318
// so a person or a test can see what opens without a screen.
class WindowTrace final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* environmentVariable = "TORRIVANE_TRACE_WINDOWS";

    explicit WindowTrace(std::FILE* output = stderr, QObject* parent = nullptr);

    static bool isRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::FILE* output_;
};

} // namespace torrivane
