// The diagnostic buffer file on any bytes. A buffer read is written back as a
// file that reads again, and writing that a second time gives the same bytes.
#include "FuzzSupport.h"
#include "app/DiagnosticLogService.h"

using namespace torrivane;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto events = DiagnosticLogService::decodedBuffer(fuzzing::text(data, size));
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
