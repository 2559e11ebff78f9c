#include "app/DiagnosticLogService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/UnicodeText.h"
#include "platform/ApplicationSupportFolder.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformSources.h"

namespace torrivane {

namespace {

constexpr std::string_view sensitiveKeyParts[] = {"device", "token", "secret", "password", "key"};

// One event as it stands inside the pretty-printed array: every line indented
// one level, exactly as the array's own encoding would place it.
std::string encodedChunk(const DiagnosticLogEvent& event) {
    const std::string object = encodedDiagnosticLogEvent(event).dump(4);
    std::string chunk = "    ";
    chunk.reserve(object.size() + object.size() / 8);
    for (const char character : object) {
        chunk.push_back(character);
        if (character == '\n') {
            chunk.append("    ");
        }
    }
    return chunk;
}

// Throws nlohmann::json::exception when an event cannot be encoded.
std::vector<std::string> encodedChunks(const std::vector<DiagnosticLogEvent>& events) {
    std::vector<std::string> chunks;
    chunks.reserve(events.size());
    for (const auto& event : events) {
        chunks.push_back(encodedChunk(event));
    }
    return chunks;
}

// The encoded array's length for `count` chunks of `chunkBytes` bytes in all:
// "[\n", the chunks separated by ",\n", "\n]"; an empty array is "[]".
std::size_t encodedLength(std::size_t count, std::size_t chunkBytes) {
    return count == 0 ? 2 : 4 + chunkBytes + 2 * (count - 1);
}

std::string joinedChunks(const std::vector<std::string>& chunks, std::size_t first) {
    if (first >= chunks.size()) {
        return "[]";
    }
    std::string data = "[\n";
    for (std::size_t index = first; index < chunks.size(); ++index) {
        if (index != first) {
            data.append(",\n");
        }
        data.append(chunks[index]);
    }
    data.append("\n]");
    return data;
}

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
    : defaults_(defaults), storageDirectory_(std::move(storageDirectory)), systemLog_(systemLog), now_(std::move(now)) {
}

DiagnosticLogService& DiagnosticLogService::configureShared(UserDefaults& defaults,
                                                            std::filesystem::path storageDirectory,
                                                            SystemLog& systemLog) {
    // Never released, like the system log it writes to: statics may still log at exit.
    static auto* const service = new DiagnosticLogService(defaults, std::move(storageDirectory), systemLog);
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
    const auto bytes = AtomicFile::read(bufferFile(), maximumStoredBufferBytes);
    std::optional<std::vector<DiagnosticLogEvent>> loaded;
    if (bytes) {
        loaded = decodedBuffer(*bytes);
    } else if (std::error_code error; std::filesystem::is_regular_file(bufferFile(), error) &&
                                      std::filesystem::file_size(bufferFile(), error) > maximumStoredBufferBytes &&
                                      !error) {
        AtomicFile::moveAside(bufferFile());
    }
    events_ = loaded ? std::move(*loaded) : std::vector<DiagnosticLogEvent>{};
    persistLocked();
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
    return events_;
}

void DiagnosticLogService::recordLocked(DiagnosticLogLevel level, DiagnosticLogCategory category,
                                        std::string_view message, const DiagnosticLogMetadata& metadata) {
    const std::string text = truncated(validUTF8(message), maximumMessageCharacters);
    DiagnosticLogMetadata sanitized = sanitize(metadata);
    emitSystemLog(level, category, systemLogText(text, sanitized));
    if (!isConfigured_) {
        return; // before the first configuration, events reach the system log only
    }
    events_.push_back(DiagnosticLogEvent{QUuid::createUuid(), now_(), level, category, text, std::move(sanitized)});
    persistLocked();
}

void DiagnosticLogService::clearLocked() {
    events_.clear();
    std::error_code ignored;
    std::filesystem::remove(bufferFile(), ignored);
}

void DiagnosticLogService::pruneExpiredEventsLocked() {
    const double cutoff = secondsSince1970(now_()) - retentionInterval;
    std::erase_if(events_,
                  [cutoff](const DiagnosticLogEvent& event) { return secondsSince1970(event.timestamp) < cutoff; });
}

void DiagnosticLogService::persistLocked() {
    pruneExpiredEventsLocked();
    std::string data;
    try {
        const std::vector<std::string> chunks = encodedChunks(events_);
        // Each event is encoded once; the oldest are dropped until the whole
        // array fits, from the sizes alone, and the array is joined once.
        std::size_t chunkBytes = 0;
        for (const auto& chunk : chunks) {
            chunkBytes += chunk.size();
        }
        std::size_t first = 0;
        while (first < chunks.size() && encodedLength(chunks.size() - first, chunkBytes) > maximumBufferBytes) {
            chunkBytes -= chunks[first].size();
            ++first;
        }
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(first));
        data = joinedChunks(chunks, first);
    } catch (const nlohmann::json::exception&) {
        data.clear(); // an encoding failure writes an empty file
    }
    writeBufferLocked(data);
}

bool DiagnosticLogService::writeBufferLocked(std::string_view data) {
    if (AtomicFile::write(bufferFile(), data)) {
        return true;
    }
    emitSystemLog(DiagnosticLogLevel::error, DiagnosticLogCategory::app,
                  DiagnosticLogMessages::diagnosticBufferPersistenceFailed);
    return false;
}

void DiagnosticLogService::emitSystemLog(DiagnosticLogLevel level, DiagnosticLogCategory category,
                                         std::string_view message) {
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
    try {
        return joinedChunks(encodedChunks(events), 0);
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

std::optional<std::vector<DiagnosticLogEvent>> DiagnosticLogService::decodedBuffer(std::string_view bytes) {
    const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        return std::nullopt;
    }
    std::vector<DiagnosticLogEvent> events;
    events.reserve(document.size());
    for (const auto& element : document) {
        auto event = decodedDiagnosticLogEvent(element);
        if (!event) {
            return std::nullopt;
        }
        events.push_back(std::move(*event));
    }
    return events;
}

} // namespace torrivane
