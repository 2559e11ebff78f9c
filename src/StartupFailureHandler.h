#pragma once

#include <string>
#include <string_view>

#include <QtGlobal>

namespace torrivane {

// While the application object is being made, a fatal message from Qt means
// that the program cannot start at all, most often because there is no
// display to connect to. This reports it in one clear line on the standard
// error and exits with `exitCode`, instead of Qt's advice to reinstall and an
// abort with a core dump. Qt's other messages pass on unchanged. Installed
// for its lifetime; the previous handler comes back when it goes.
class StartupFailureHandler {
public:
    static constexpr int exitCode = 1;

    StartupFailureHandler();
    ~StartupFailureHandler();
    StartupFailureHandler(const StartupFailureHandler&) = delete;
    StartupFailureHandler& operator=(const StartupFailureHandler&) = delete;

    // The line for a start that failed with these environment values (null:
    // not set).
    static std::string message(const char* display, const char* waylandDisplay, const char* platform);

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMessageHandler previous_;
};

} // namespace torrivane
