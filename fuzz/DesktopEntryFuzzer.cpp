// A desktop entry on any bytes: the parser, the Exec splitter and the index
// that holds the entry among the installed ones, over a small tree whose
// program folder holds a program, links to it and a loop of links.
#include "FuzzSupport.h"
#include "platform/linux/DesktopEntryIndex.h"

using namespace torrivane;

namespace {

// Built once, on the first call, and shared by all later inputs; only fuzz.desktop changes between
// them.
const std::filesystem::path& tree() {
    static const std::filesystem::path root = [] {
        const auto folder = fuzzing::scratchFolder() / "tree";
        fuzzing::writeFile(folder / "usr/bin/program", "#!/bin/true\n");
        std::filesystem::create_symlink("program", folder / "usr/bin/relative");
        // The target is written from "/", so it leads to the program above only if the tree's root
        // is taken as "/".
        std::filesystem::create_symlink("/usr/bin/program", folder / "usr/bin/absolute");
        // From usr/bin two steps up reach the tree's root; the other four would climb out of it
        // unless that root is treated as "/".
        std::filesystem::create_symlink("../../../../../../usr/bin/program", folder / "usr/bin/escaping");
        std::filesystem::create_symlink("loop-b", folder / "usr/bin/loop-a");
        std::filesystem::create_symlink("loop-a", folder / "usr/bin/loop-b");
        std::filesystem::create_directories(folder / "usr/share/applications/vendor");
        return folder;
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = fuzzing::text(data, size);
    const auto entry = DesktopEntryIndex::parse(text);
    if (entry) {
        if (const auto program = DesktopEntryIndex::execProgram(entry->exec)) {
            fuzzing::check(!program->empty(), "a program has a name");
            DesktopEntryIndex::resolvedPath(tree(), *program);
        }
    }
    // The raw input is also split as an Exec value, even when it does not parse as an entry.
    DesktopEntryIndex::execProgram(text);

    // An entry's identifier is its path below applications with "/" turned into "-" and the suffix
    // dropped, so this file is looked up as vendor-fuzz.
    fuzzing::writeFile(tree() / "usr/share/applications/vendor/fuzz.desktop", text);
    DesktopEntryIndex index(tree(), {"/usr/share"}, {"/usr/bin"}, std::chrono::seconds(0));
    const auto application = index.application("vendor-fuzz");
    const bool listed = entry && !entry->hidden && entry->type == "Application";
    fuzzing::check(application.has_value() == listed, "an application entry is listed, any other is not");
    if (application) {
        fuzzing::check(application->displayName.value_or("") == entry->name, "the entry's name is shown");
        // Finding nothing is allowed, as the input's Exec may name another program.
        if (const auto starting = index.applicationStarting("/usr/bin/program")) {
            fuzzing::check(starting->identifier == "vendor-fuzz", "the program belongs to the one entry");
        }
    }
    return 0;
}
