#include "app/DiagnosticLogService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/JSONArrayElements.h"
#include "base/UnicodeText.h"
#include "platform/ApplicationSupportFolder.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformSources.h"
#include "platform/ProcessMemory.h"

namespace torrivane {

namespace {

constexpr std::string_view sensitiveKeyParts[] = {"device", "token", "secret", "password", "key"};

// A quoted text as the system-log line shows it: quotes, backslashes and
// control characters escaped, so a value cannot start a line of its own.
void appendQuoted(std::string& line, std::string_view text) {
    line.push_back('"');
    for (const char character : text) {
        switch (character) {
        case '"':
            line.append("\\\"");
            break;
        case '\\':
            line.append("\\\\");
            break;
        case '\n':
            line.append("\\n");
            break;
        case '\r':
            line.append("\\r");
            break;
        case '\t':
            line.append("\\t");
            break;
        default:
            if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(character));
                line.append(escaped);
            } else {
                line.push_back(character);
            }
        }
    }
    line.push_back('"');
}

// Hands each event of a buffer file to `take`, in order; false when the file
// does not decode whole. One element at a time: the parsed form of a whole
// file would be many times its size.
template <typename Take> bool decodeBufferElements(std::string_view bytes, Take take) {
    const auto elements = jsonArrayElements(bytes);
    if (!elements) {
        return false;
    }
    for (const std::string_view element : *elements) {
        const nlohmann::json object = nlohmann::json::parse(element.begin(), element.end(), nullptr, false);
        auto event = object.is_discarded() ? std::nullopt : decodedDiagnosticLogEvent(object);
        if (!event) {
            return false;
        }
        take(std::move(*event));
    }
    return true;
}

SystemLogLevel systemLogLevel(DiagnosticLogLevel level) {
    switch (level) {
    case DiagnosticLogLevel::debug:
        return SystemLogLevel::debug;
    case DiagnosticLogLevel::info:
        return SystemLogLevel::info;
    case DiagnosticLogLevel::warning:
    case DiagnosticLogLevel::error:
        return SystemLogLevel::error;
    }
    return SystemLogLevel::error;
}

} // namespace

DiagnosticLogService::DiagnosticLogService(UserDefaults& defaults, std::filesystem::path storageDirectory,
                                           SystemLog& systemLog, std::function<Date()> now)
    : defaults_(defaults), storageDirectory_(std::move(storageDirectory)), systemLog_(systemLog), now_(std::move(now)),
      writer_(storageDirectory_ / bufferFileName, [this] {
          emitSystemLog(DiagnosticLogLevel::error, DiagnosticLogCategory::app,
                        DiagnosticLogMessages::diagnosticBufferPersistenceFailed);
      }) {}

DiagnosticLogService::~DiagnosticLogService() {
    writer_.flush();
}

DiagnosticLogService& DiagnosticLogService::configureShared(UserDefaults& defaults,
                                                            std::filesystem::path storageDirectory,
                                                            SystemLog& systemLog) {
    // Never released, like the system log it writes to: statics may still log at exit.
    static auto* const service = [&] {
        auto* made = new DiagnosticLogService(defaults, std::move(storageDirectory), systemLog);
        // Released never, but what it recorded reaches the file before the process ends.
        std::atexit([] { DiagnosticLogService::shared().flush(); });
        return made;
    }();
    return *service;
}

DiagnosticLogService& DiagnosticLogService::shared() {
    static DiagnosticLogService& service =
        configureShared(standardUserDefaults(), storageDirectory(), processSystemLog());
    return service;
}

std::filesystem::path DiagnosticLogService::storageDirectory() {
    std::filesystem::path folder = applicationSupportFolder();
    if (folder.empty()) {
        std::error_code error;
        folder = std::filesystem::temp_directory_path(error);
        if (error) {
            folder = "/tmp";
        }
    }
    return folder / "Torrivane";
}

std::string_view DiagnosticLogService::logSubsystem() {
    return applicationLogSubsystem;
}

std::filesystem::path DiagnosticLogService::bufferFile() const {
    return storageDirectory_ / bufferFileName;
}

void DiagnosticLogService::configure(bool enabled) {
    std::lock_guard lock(mutex_);
    isEnabled_ = enabled;
    isConfigured_ = true;
    if (!enabled) {
        clearLocked();
        return;
    }
    // The file is outside input, read within a bound: a file somewhat over
    // the cap (written by another build) is trimmed to its newest events by
    // the persist below; one far beyond it is moved aside, never lost unseen.
    // A file that does not decode as a whole starts the buffer over.
    writer_.flush(); // read what this service wrote last
    {
        // The file holds them all now, and they are replaced either way: a
        // full buffer is not held twice while the file is read.
        const std::lock_guard pieces(piecesMutex_);
        buffer_.clear();
    }
    std::optional<DiagnosticLogBuffer> loaded;
    if (auto bytes = AtomicFile::read(bufferFile(), maximumStoredBufferBytes)) {
        loaded = decodedBufferFile(*bytes);
    } else if (std::error_code error; std::filesystem::is_regular_file(bufferFile(), error) &&
                                      std::filesystem::file_size(bufferFile(), error) > maximumStoredBufferBytes &&
                                      !error) {
        AtomicFile::moveAside(bufferFile());
    }
    {
        const std::lock_guard pieces(piecesMutex_);
        if (loaded) {
            buffer_ = std::move(*loaded);
        }
        persistLocked();
    }
    // Reading a full file parses megabytes that are no longer needed.
    returnFreedMemory();
    recordLocked(DiagnosticLogLevel::info, DiagnosticLogCategory::app, DiagnosticLogMessages::diagnosticLogsEnabled,
                 {});
}

void DiagnosticLogService::log(DiagnosticLogLevel level, DiagnosticLogCategory category, std::string_view message,
                               const DiagnosticLogMetadata& metadata) {
    std::lock_guard lock(mutex_);
    if (!isEnabled_) {
        return;
    }
    recordLocked(level, category, message, metadata);
}

void DiagnosticLogService::clear() {
    std::lock_guard lock(mutex_);
    clearLocked();
}

void DiagnosticLogService::flush() {
    writer_.flush();
}

std::string DiagnosticLogService::supportID() {
    std::lock_guard lock(mutex_);
    if (auto stored = defaults_.string(supportIDKey); stored && !stored->empty()) {
        return *stored;
    }
    std::string created = uuidText(QUuid::createUuid());
    defaults_.set(supportIDKey, created);
    return created;
}

std::optional<PlatformError> DiagnosticLogService::exportDiagnostics(const std::filesystem::path& destination,
                                                                     const DiagnosticExportContext& context) {
    if (!isEnabled()) {
        return platformError(DiagnosticLogExportError::disabled);
    }
    // The buffer as it is: no pruning, so an expired event still in memory is exported.
    const auto document = DiagnosticLogExport::make(context, now_(), supportID(), events());
    std::string data;
    try {
        data = document.encoded().dump(4);
    } catch (const nlohmann::json::exception&) {
        return platformError(DiagnosticLogExportError::unavailable);
    }
    data.push_back('\n');
    // The user chose the folder: a missing one is an error, not something to create.
    std::error_code failure;
    if (!AtomicFile::writeReportingError(destination, data, failure, false)) {
        return PlatformError::posix(failure.value());
    }
    log(DiagnosticLogLevel::info, DiagnosticLogCategory::settings, DiagnosticLogMessages::diagnosticLogsExported);
    return std::nullopt;
}

std::string DiagnosticLogService::defaultExportFileName(Date date) {
    // Far beyond any real date the conversion to time_t would overflow.
    constexpr double limit = 1e12;
    const double seconds = secondsSince1970(date);
    const std::time_t time =
        std::isfinite(seconds) ? static_cast<std::time_t>(std::floor(std::clamp(seconds, -limit, limit))) : 0;
    std::tm local{};
    char text[32] = "1970-01-01";
    if (::localtime_r(&time, &local) != nullptr) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    }
    return "torrivane-diagnostics-" + std::string(text) + ".json";
}

std::string DiagnosticLogService::errorSummary(const PlatformError& error) {
    return error.domain + "#" + std::to_string(error.code);
}

bool DiagnosticLogService::isConfigured() const {
    std::lock_guard lock(mutex_);
    return isConfigured_;
}

bool DiagnosticLogService::isEnabled() const {
    std::lock_guard lock(mutex_);
    return isEnabled_;
}

std::vector<DiagnosticLogEvent> DiagnosticLogService::events() const {
    std::lock_guard lock(mutex_);
    return buffer_.events();
}

std::optional<DiagnosticLogBuffer> DiagnosticLogService::decodedBufferFile(std::string_view bytes) {
    DiagnosticLogBuffer buffer;
    if (!decodeBufferElements(bytes, [&buffer](DiagnosticLogEvent event) { buffer.append(std::move(event)); })) {
        return std::nullopt;
    }
    return buffer;
}

void DiagnosticLogService::recordLocked(DiagnosticLogLevel level, DiagnosticLogCategory category,
                                        std::string_view message, const DiagnosticLogMetadata& metadata) {
    const std::string text = truncated(validUTF8(message), maximumMessageCharacters);
    DiagnosticLogMetadata sanitized = sanitize(metadata);
    emitSystemLog(level, category, systemLogText(text, sanitized));
    if (!isConfigured_) {
        return; // before the first configuration, events reach the system log only
    }
    const std::lock_guard pieces(piecesMutex_);
    buffer_.append(DiagnosticLogEvent{QUuid::createUuid(), now_(), level, category, text, std::move(sanitized)});
    persistLocked();
}

void DiagnosticLogService::clearLocked() {
    {
        const std::lock_guard pieces(piecesMutex_);
        buffer_.clear();
    }
    writer_.flush(); // a write still on its way would bring the file back
    std::error_code ignored;
    std::filesystem::remove(bufferFile(), ignored);
}

void DiagnosticLogService::persistLocked() {
    buffer_.dropEarlierThan(secondsSince1970(now_()) - retentionInterval);
    // An event that cannot be encoded makes the whole encoding fail: the file
    // is then empty and nothing is dropped for size.
    if (buffer_.isEncodable()) {
        // The oldest are dropped until the whole array fits, from the sizes alone.
        while (!buffer_.empty() && buffer_.encodedLength() > maximumBufferBytes) {
            buffer_.dropFirst();
        }
    }
    writeBufferLocked();
}

void DiagnosticLogService::writeBufferLocked() {
    // Asked for now, made when the writer gets to it: a burst of events
    // gives one write of the newest buffer.
    writer_.request([this] { return currentBuffer(); });
}

std::string DiagnosticLogService::currentBuffer() const {
    const std::lock_guard pieces(piecesMutex_);
    return buffer_.encoded();
}

void DiagnosticLogService::emitSystemLog(DiagnosticLogLevel level, DiagnosticLogCategory category,
                                         std::string_view message) {
    const std::lock_guard lock(systemLogMutex_);
    systemLog_.write(systemLogLevel(level), logSubsystem(), toRawValue(category), message);
}

DiagnosticLogMetadata DiagnosticLogService::sanitize(const DiagnosticLogMetadata& metadata) {
    DiagnosticLogMetadata sanitized;
    for (const auto& [key, value] : metadata) {
        std::string validKey = validUTF8(key);
        if (isSensitiveMetadataKey(validKey)) {
            continue;
        }
        sanitized.emplace(std::move(validKey), truncated(validUTF8(value), maximumMetadataValueCharacters));
    }
    return sanitized;
}

bool DiagnosticLogService::isSensitiveMetadataKey(std::string_view key) {
    const std::string lowered = lowercased(key);
    for (const std::string_view part : sensitiveKeyParts) {
        if (lowered.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string DiagnosticLogService::truncated(std::string_view text, std::size_t maximumCharacters) {
    std::string prefix = characterPrefix(text, maximumCharacters);
    if (prefix.size() == text.size()) {
        return prefix;
    }
    prefix.append("...");
    return prefix;
}

std::string DiagnosticLogService::systemLogText(std::string_view message, const DiagnosticLogMetadata& metadata) {
    std::string line(message);
    if (metadata.empty()) {
        return line;
    }
    line.append(" [");
    bool first = true;
    for (const auto& [key, value] : metadata) {
        if (!first) {
            line.append(", ");
        }
        first = false;
        appendQuoted(line, key);
        line.append(": ");
        appendQuoted(line, value);
    }
    line.push_back(']');
    return line;
}

std::string DiagnosticLogService::encodedBuffer(const std::vector<DiagnosticLogEvent>& events) {
    DiagnosticLogBuffer buffer;
    for (const auto& event : events) {
        buffer.append(event);
    }
    return buffer.encoded();
}

std::optional<std::vector<DiagnosticLogEvent>> DiagnosticLogService::decodedBuffer(std::string_view bytes) {
    std::vector<DiagnosticLogEvent> events;
    if (!decodeBufferElements(bytes, [&events](DiagnosticLogEvent event) { events.push_back(std::move(event)); })) {
        return std::nullopt;
    }
    return events;
}

} // namespace torrivane
