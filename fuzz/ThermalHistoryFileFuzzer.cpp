// The history file decoder on any bytes. What it accepts, the encoder writes
// back as a file the decoder reads again, and that second file is the first
// one exactly: a history read once is never lost by being written.
#include "FuzzSupport.h"
#include "assistant/ThermalHistoryFile.h"

using namespace torrivane;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto decoded = ThermalHistoryFile::decode(fuzzing::text(data, size));
    if (!decoded) {
        return 0;
    }
    const std::string written = ThermalHistoryFile::encode(*decoded);
    fuzzing::check(!written.empty(), "a decoded history encodes");
    const auto reread = ThermalHistoryFile::decode(written);
    fuzzing::check(reread.has_value(), "a written history decodes");
    fuzzing::check(reread->samples.size() == decoded->samples.size(), "every sample is written");
    fuzzing::check(ThermalHistoryFile::encode(*reread) == written, "a history written twice is the same file");
    return 0;
}
