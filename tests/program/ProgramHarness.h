#pragma once

// Runs the built program as a person would, in a temporary home with its own
// XDG folders and its own session bus, and watches what it does from outside:
// the files it writes, the windows it reports with TORRIVANE_TRACE_WINDOWS
// and its exit status. Waits poll with a deadline and end as soon as the
// awaited thing happens.
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QRect>
#include <QThread>

#include "support/TemporaryDirectory.h"

namespace torrivane::testing {

using namespace std::chrono_literals;

// Generous for a sanitizer build on a busy machine; a passing run ends long before.
inline constexpr std::chrono::milliseconds programDeadline = 20s;

inline std::filesystem::path programPath() {
    return TORRIVANE_PROGRAM;
}

// Polls `condition` every 20 ms, letting this process's event loop run
// between, until it holds or `deadline` passes.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = programDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        QThread::msleep(10);
    }
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

// A home folder with the XDG folders inside, as a fresh account has them.
class ProgramHome {
public:
    ProgramHome() {
        for (const auto& folder : {config(), data(), cache(), runtime()}) {
            std::filesystem::create_directories(folder);
        }
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    }

    std::filesystem::path home() const { return folder_.path(); }
    std::filesystem::path config() const { return home() / ".config"; }
    std::filesystem::path data() const { return home() / ".local" / "share"; }
    std::filesystem::path cache() const { return home() / ".cache"; }
    std::filesystem::path runtime() const { return home() / "runtime"; }

    std::filesystem::path userDefaults() const { return config() / "torrivane" / "user-defaults.plist"; }
    std::filesystem::path supportFolder() const { return data() / "Torrivane"; }
    std::filesystem::path historyFile() const { return supportFolder() / "thermal-history.plist"; }
    std::filesystem::path diagnosticBuffer() const { return supportFolder() / "diagnostic-events.json"; }

    // The user defaults of someone who accepted the terms in an earlier run.
    void acceptTerms() const {
        folder_.write(std::filesystem::relative(userDefaults(), home()),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n"
                      "\t<key>torrivane.legal.accepted</key>\n\t<true/>\n"
                      "</dict>\n</plist>\n");
    }

    // This machine's environment with the home, the XDG folders, the Qt
    // platform and the window trace set; no display or bus of the caller's.
    QProcessEnvironment environment(const QString& platform) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_DIRS",
                                 "XDG_STATE_HOME", "SESSION_MANAGER", "TORRIVANE_TRACE_WINDOWS"}) {
            environment.remove(QString::fromLatin1(name));
        }
        environment.insert("HOME", QString::fromStdString(home().string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config().string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(data().string()));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString(cache().string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime().string()));
        if (platform.isEmpty()) {
            environment.remove("QT_QPA_PLATFORM");
        } else {
            environment.insert("QT_QPA_PLATFORM", platform);
        }
        environment.insert("TORRIVANE_TRACE_WINDOWS", "1");
        return environment;
    }

    // The names in the support folder, sorted.
    std::vector<std::string> supportFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(supportFolder(), error)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    TemporaryDirectory folder_;
};

// One run of a program, with its standard error collected as it comes.
class ProgramRun {
public:
    ProgramRun() { process_.setReadChannel(QProcess::StandardError); }
    ~ProgramRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    void start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start(program, arguments);
        process_.waitForStarted(5000);
    }

    // Everything written to the standard error so far.
    const std::string& errorOutput() {
        errorOutput_ += process_.readAllStandardError().toStdString();
        return errorOutput_;
    }

    // The windows the trace reported shown, in order: class and title, as
    // `torrivane::FloatingWindow "Torrivane"`.
    std::vector<std::string> shownWindows() {
        std::vector<std::string> windows;
        std::istringstream lines(errorOutput());
        const std::string prefix = "torrivane: window shown: ";
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) == 0) {
                const auto at = line.rfind(" at ");
                windows.push_back(line.substr(prefix.size(), at - prefix.size()));
            }
        }
        return windows;
    }

    // The place and size of the last shown window of `windowClass`, from the trace.
    std::optional<QRect> shownGeometry(const std::string& windowClass) {
        std::optional<QRect> found;
        std::istringstream lines(errorOutput());
        const std::string prefix = "torrivane: window shown: " + windowClass + " ";
        for (std::string line; std::getline(lines, line);) {
            int x = 0, y = 0, width = 0, height = 0;
            const auto at = line.rfind(" at ");
            if (line.rfind(prefix, 0) == 0 && at != std::string::npos &&
                std::sscanf(line.c_str() + at, " at %d,%d %dx%d", &x, &y, &width, &height) == 4) {
                found = QRect(x, y, width, height);
            }
        }
        return found;
    }

    bool waitForShown(const std::string& window) {
        return waitUntil([&] {
            const auto windows = shownWindows();
            return std::find(windows.begin(), windows.end(), window) != windows.end();
        });
    }

    // The program itself: the started process, or its child of that name
    // when it was started through a wrapper (dbus-run-session).
    std::optional<pid_t> programProcess(const std::string& name = "torrivane") const {
        const auto started = static_cast<pid_t>(process_.processId());
        if (commandName(started) == name) {
            return started;
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string text = readFile(entry.path() / "stat");
            const auto close = text.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            char state = 0;
            int parent = 0;
            if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == started &&
                commandName(std::stoi(entry.path().filename().string())) == name) {
                return std::stoi(entry.path().filename().string());
            }
        }
        return std::nullopt;
    }

    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    // Sends `signalNumber` to the program and waits for the run to end; the
    // exit status, or nothing when it did not end in time or crashed.
    std::optional<int> stop(int signalNumber) {
        const auto program = programProcess();
        if (!program) {
            return std::nullopt;
        }
        ::kill(*program, signalNumber);
        return waitForExit();
    }

    std::optional<int> waitForExit() {
        const bool ended = waitUntil([&] { return process_.state() == QProcess::NotRunning; });
        errorOutput();
        if (!ended || process_.exitStatus() != QProcess::NormalExit) {
            return std::nullopt;
        }
        return process_.exitCode();
    }

private:
    static std::string commandName(pid_t process) {
        std::string name = readFile(std::filesystem::path("/proc") / std::to_string(process) / "comm");
        while (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        return name;
    }

    QProcess process_;
    std::string errorOutput_;
};

} // namespace torrivane::testing
