/*
 * Swaps in a Qt message handler for the lifetime of one object. Messages below fatal go to the
 * handler that was there before, while a fatal one is turned into a single line built from three
 * environment variables and ends the process. Qt takes a plain function, so the earlier handler is
 * also kept in a file-level variable, which leaves room for one instance at a time.
 */
#include "StartupFailureHandler.h"

#include <cstdio>
#include <cstdlib>

namespace torrivane {
namespace {

QtMessageHandler previousHandler = nullptr;

// A variable that is set but empty counts as not set.
bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

} // namespace

StartupFailureHandler::StartupFailureHandler() : previous_(qInstallMessageHandler(&StartupFailureHandler::handle)) {
    previousHandler = previous_;
}

StartupFailureHandler::~StartupFailureHandler() {
    qInstallMessageHandler(previous_);
    previousHandler = nullptr;
}

std::string StartupFailureHandler::message(const char* display, const char* waylandDisplay, const char* platform) {
    if (!isSet(display) && !isSet(waylandDisplay) && !isSet(platform)) {
        return "Torrivane cannot start: there is no display to show it on (DISPLAY and WAYLAND_DISPLAY are not "
               "set). Start it from a desktop session.";
    }
    // With DISPLAY=:0, no WAYLAND_DISPLAY and QT_QPA_PLATFORM=xcb this becomes "DISPLAY=:0,
    // QT_QPA_PLATFORM=xcb".
    std::string settings;
    for (const auto& [name, value] :
         {std::pair{"DISPLAY", display}, {"WAYLAND_DISPLAY", waylandDisplay}, {"QT_QPA_PLATFORM", platform}}) {
        if (isSet(value)) {
            settings += (settings.empty() ? "" : ", ") + std::string(name) + "=" + value;
        }
    }
    return "Torrivane cannot start: the display could not be opened (" + settings + ").";
}

void StartupFailureHandler::handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (previousHandler) {
            previousHandler(type, context, text);
        }
        return;
    }
    const std::string line =
        message(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
    std::fprintf(stderr, "%s\n", line.c_str());
    // _Exit runs no destructors or atexit functions and need not flush streams, so the line is
    // flushed first.
    std::fflush(stderr);
    // Nothing has been built yet: there is nothing to finish or save.
    std::_Exit(exitCode);
}

} // namespace torrivane
