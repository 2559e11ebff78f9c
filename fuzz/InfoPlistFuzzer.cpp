// An application's Info.plist on any bytes: read without crashing, and the
// names it gives are the strings the file holds.
#include "FuzzSupport.h"
#include "platform/linux/LinuxApplicationDirectory.h"

using namespace torrivane;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto information = LinuxApplicationDirectory::parseInfoPlist(fuzzing::text(data, size));
    if (information) {
        for (const auto* value : {&information->displayName, &information->name, &information->identifier}) {
            fuzzing::check(!*value || value->value().size() <= size, "a name is no longer than the file");
        }
    }
    return 0;
}
