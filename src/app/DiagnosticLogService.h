#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/CoalescingFileWriter.h"
#include "app/DiagnosticLogBuffer.h"
#include "app/DiagnosticLogEvent.h"
#include "app/DiagnosticLogExport.h"
#include "platform/Date.h"
#include "platform/PlatformError.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"

namespace torrivane {

// The local diagnostic event log. While logging is on, each event is cleaned of
// sensitive metadata, written to the system log and appended to a bounded
// buffer kept in "diagnostic-events.json"; while it is off nothing is recorded
// and the stored buffer is gone. Calls are serialised, so any thread may log.
// Each event is encoded once, when it is recorded; the file is rewritten from
// those pieces on a writer thread, in order, so that logging never waits for
// the disk. Clearing, switching off and reloading wait for that writer first.
class DiagnosticLogService {
public:
    static constexpr std::size_t maximumBufferBytes = 5'242'880;
    // A stored file up to this size is read and trimmed to the cap; a larger
    // one is set aside.
    static constexpr std::size_t maximumStoredBufferBytes = 4 * maximumBufferBytes;
    static constexpr double retentionInterval = 604'800; // 7 days
    static constexpr std::size_t maximumMessageCharacters = 420;
    static constexpr std::size_t maximumMetadataValueCharacters = 160;
    static constexpr std::string_view bufferFileName = "diagnostic-events.json";
    static constexpr std::string_view supportIDKey = "torrivane.diagnostics.support-id";

    // `defaults` holds the support identifier, `storageDirectory` the buffer
    // file; `now` is the clock events are stamped and pruned with.
    DiagnosticLogService(UserDefaults& defaults, std::filesystem::path storageDirectory, SystemLog& systemLog,
                         std::function<Date()> now = currentDate);
    // Writes what is still pending.
    ~DiagnosticLogService();
    DiagnosticLogService(const DiagnosticLogService&) = delete;
    DiagnosticLogService& operator=(const DiagnosticLogService&) = delete;

    // The instance the coordinator holds, never released. The program's entry
    // hands it its store, folder and system log once at start-up; the first
    // call makes it, and any later call gives the service already made.
    // `shared()` on its own makes it over the installed platform sources
    // (PlatformSources.h) and the default folder.
    static DiagnosticLogService& configureShared(UserDefaults& defaults, std::filesystem::path storageDirectory,
                                                 SystemLog& systemLog);
    static DiagnosticLogService& shared();

    // "Torrivane" in the Application Support folder, or in the temporary
    // folder when there is none.
    static std::filesystem::path storageDirectory();

    // The system log's subsystem for every line.
    static std::string_view logSubsystem();

    void configure(bool enabled);
    void log(DiagnosticLogLevel level, DiagnosticLogCategory category, std::string_view message,
             const DiagnosticLogMetadata& metadata = {});
    void clear();
    // Returns once the buffer file holds every event recorded before (or the
    // write failed and the system log says so).
    void flush();

    // The identifier of this installation in exported documents, created and
    // stored on first use; an empty stored text counts as none.
    std::string supportID();

    // Writes the export document (the support identifier, `context` and the
    // buffer as it is) to `destination` atomically, replacing what is there,
    // then records "Diagnostic logs exported". Nothing when it worked; else
    // the export error or the file system's, and nothing is written.
    std::optional<PlatformError> exportDiagnostics(const std::filesystem::path& destination,
                                                   const DiagnosticExportContext& context);

    // "torrivane-diagnostics-2024-05-01.json": the date in the user's time zone.
    static std::string defaultExportFileName(Date date);

    // "domain#code", the value of the "error" metadata of failure events.
    static std::string errorSummary(const PlatformError& error);

    bool isConfigured() const;
    bool isEnabled() const;
    // The buffer, oldest first.
    std::vector<DiagnosticLogEvent> events() const;
    std::filesystem::path bufferFile() const;

    // Drops keys that may name a secret or a device and cuts long values.
    static DiagnosticLogMetadata sanitize(const DiagnosticLogMetadata& metadata);
    static bool isSensitiveMetadataKey(std::string_view key);
    // The first `maximumCharacters` characters and "..." when the text is longer.
    static std::string truncated(std::string_view text, std::size_t maximumCharacters);
    // The message, then for metadata a blank and ["key": "value", ...].
    static std::string systemLogText(std::string_view message, const DiagnosticLogMetadata& metadata);
    // The buffer file's bytes for these events: a pretty-printed JSON array.
    static std::string encodedBuffer(const std::vector<DiagnosticLogEvent>& events);
    // The events of a buffer file, or nothing when it does not decode whole.
    static std::optional<std::vector<DiagnosticLogEvent>> decodedBuffer(std::string_view bytes);

private:
    // The buffer of a file, or nothing when it does not decode whole.
    static std::optional<DiagnosticLogBuffer> decodedBufferFile(std::string_view bytes);

    void recordLocked(DiagnosticLogLevel level, DiagnosticLogCategory category, std::string_view message,
                      const DiagnosticLogMetadata& metadata);
    void clearLocked();
    void persistLocked();
    void writeBufferLocked();
    // The file's bytes for the buffer as it is; called by the writer.
    std::string currentBuffer() const;
    void emitSystemLog(DiagnosticLogLevel level, DiagnosticLogCategory category, std::string_view message);

    mutable std::mutex mutex_;
    UserDefaults& defaults_;
    std::filesystem::path storageDirectory_;
    SystemLog& systemLog_;
    std::function<Date()> now_;
    // The events change under both locks; the writer reads them under
    // `piecesMutex_` alone, so that waiting for it under `mutex_` is safe.
    mutable std::mutex piecesMutex_;
    DiagnosticLogBuffer buffer_;
    bool isConfigured_ = false;
    bool isEnabled_ = true;
    std::mutex systemLogMutex_; // the writer reports failures from its thread
    CoalescingFileWriter writer_;
};

} // namespace torrivane
