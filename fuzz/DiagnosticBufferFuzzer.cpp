// The diagnostic buffer file on any bytes. The file is read one element at a
// time; it must read exactly as one parse of the whole document does. A
// buffer read is written back as a file that reads again, and writing that a
// second time gives the same bytes.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "app/DiagnosticLogService.h"

using namespace torrivane;

namespace {

std::optional<std::vector<DiagnosticLogEvent>> decodedWhole(std::string_view text) {
    const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        return std::nullopt;
    }
    std::vector<DiagnosticLogEvent> events;
    for (const auto& element : document) {
        auto event = decodedDiagnosticLogEvent(element);
        if (!event) {
            return std::nullopt;
        }
        events.push_back(std::move(*event));
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = fuzzing::text(data, size);
    const auto events = DiagnosticLogService::decodedBuffer(text);
    fuzzing::check(events == decodedWhole(text), "read by element as by one parse");
    if (!events) {
        return 0;
    }
    const std::string written = DiagnosticLogService::encodedBuffer(*events);
    const auto reread = DiagnosticLogService::decodedBuffer(written);
    fuzzing::check(reread.has_value(), "a written buffer decodes");
    fuzzing::check(reread->size() == events->size(), "every event is written");
    fuzzing::check(DiagnosticLogService::encodedBuffer(*reread) == written, "a buffer written twice is the same file");
    return 0;
}
