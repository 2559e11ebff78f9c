/*
 * Keeps a desktop entry in the user's autostart folder so that the session starts this program at
 * login. Registering asks the stored function for the executable's path, builds the entry text
 * with a quoted Exec line and writes the file; unregistering deletes it. No registration state is
 * held in memory: the status is worked out from the file on each call, so changes made elsewhere
 * are seen. The path is checked before it is quoted, because the quoting has escapes only for the
 * control characters that the check lets through.
 */
#include "platform/linux/AutostartLoginItem.h"

#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "base/UnicodeText.h"
#include "platform/ApplicationSupportFolder.h"
#include "platform/AtomicFile.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/ProcfsProcessTable.h"

namespace torrivane {
namespace {

// An entry larger than this is not one we wrote, nor one a session would read.
constexpr std::size_t maximumEntryBytes = 64 * 1024;

bool isWritableInEntry(std::string_view text) {
    // Text that validUTF8 would alter is refused, since an altered path would name another file.
    if (validUTF8(text) != text) {
        return false;
    }
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        // Line breaks and tabs pass because quotedExecArgument can write them as escapes. The
        // unsigned byte matters: as a signed char, the bytes of a non-ASCII letter would be
        // negative and count as below 0x20.
        if ((byte < 0x20 && character != '\n' && character != '\t' && character != '\r') || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace

AutostartLoginItem::AutostartLoginItem(std::filesystem::path configurationFolder,
                                       std::function<std::optional<std::string>()> executable)
    : configurationFolder_(std::move(configurationFolder)), executable_(std::move(executable)) {}

std::unique_ptr<AutostartLoginItem> AutostartLoginItem::forThisProgram() {
    return std::make_unique<AutostartLoginItem>(configurationFolder(), &AutostartLoginItem::thisExecutable);
}

std::filesystem::path AutostartLoginItem::entryFile() const {
    if (configurationFolder_.empty()) {
        return {};
    }
    return configurationFolder_ / "autostart" / entryFileName;
}

std::optional<std::string> AutostartLoginItem::thisExecutable() {
    std::array<char, 4096> buffer;
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long target off without an error, so a completely filled buffer is taken as
    // truncated.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    const std::string_view target(buffer.data(), static_cast<std::size_t>(length));
    const std::string_view path = ProcfsProcessTable::executableFromLink(target);
    if (path.size() != target.size() || path.empty() || path.front() != '/') {
        return std::nullopt; // replaced or removed since it was started
    }
    std::string executable(path);
    struct stat status {};
    // Execute permission alone is not enough, because on a folder it means permission to search
    // it.
    if (::stat(executable.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::access(executable.c_str(), X_OK) != 0) {
        return std::nullopt;
    }
    return executable;
}

PlatformError AutostartLoginItem::error(Error error) {
    switch (error) {
    case Error::executableNotFound:
        return {std::string(errorDomain), 0, "The Torrivane program file could not be found."};
    case Error::noConfigurationFolder:
        return {std::string(errorDomain), 1, "There is no home folder to keep the login item in."};
    case Error::executableNotWritable:
        return {std::string(errorDomain), 2, "The location of the Torrivane program cannot be used for a login item."};
    }
    // Reached only by a value outside the enumeration. With no default case above, compilers can
    // warn when a new enumerator is not handled.
    return {std::string(errorDomain), -1, "The login item could not be changed."};
}

std::string AutostartLoginItem::quotedExecArgument(std::string_view argument) {
    // Two passes, in this order: /opt/a$b first becomes "/opt/a\$b" in quotes, then "/opt/a\\$b"
    // as the entry's value. A reader undoes them in reverse, value escapes first.
    std::string quoted = "\"";
    for (const char character : argument) {
        if (character == '"' || character == '`' || character == '$' || character == '\\') {
            quoted += '\\';
        } else if (character == '%') {
            quoted += '%'; // a literal percent sign, not a field code
        }
        quoted += character;
    }
    quoted += '"';
    // The value's own escapes come on top of the quoting.
    std::string escaped;
    escaped.reserve(quoted.size());
    for (const char character : quoted) {
        switch (character) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

std::optional<std::string> AutostartLoginItem::entryText(std::string_view executable) {
    if (executable.empty() || executable.front() != '/' || !isWritableInEntry(executable)) {
        return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Torrivane\n"
           "Exec=" +
           quotedExecArgument(executable) +
           "\n"
           "Terminal=false\n";
}

LoginItemStatus AutostartLoginItem::status() const {
    // Without an executable the answer is notFound even when an entry file exists.
    if (!executable_ || !executable_()) {
        return LoginItemStatus::notFound;
    }
    const auto file = entryFile();
    if (file.empty()) {
        return LoginItemStatus::notRegistered;
    }
    struct stat status {};
    // Checked before reading, because a failed read alone would not tell an absent file, which is
    // simply not registered, from one that cannot be examined.
    if (::stat(file.c_str(), &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? LoginItemStatus::notRegistered : LoginItemStatus::unknown;
    }
    const auto text = AtomicFile::read(file, maximumEntryBytes);
    if (!text) {
        return LoginItemStatus::unknown;
    }
    const auto entry = DesktopEntryIndex::parse(*text);
    return entry && !entry->hidden ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

std::optional<PlatformError> AutostartLoginItem::registerItem() {
    const auto executable = executable_ ? executable_() : std::nullopt;
    if (!executable) {
        return error(Error::executableNotFound);
    }
    const auto file = entryFile();
    if (file.empty()) {
        return error(Error::noConfigurationFolder);
    }
    const auto text = entryText(*executable);
    if (!text) {
        return error(Error::executableNotWritable);
    }
    std::error_code failure;
    // The whole file is replaced, so registering also turns an entry marked Hidden=true back on
    // and updates an old program path.
    if (!AtomicFile::writeReportingError(file, *text, failure)) {
        return PlatformError::posix(failure.value());
    }
    return std::nullopt;
}

std::optional<PlatformError> AutostartLoginItem::unregisterItem() {
    const auto file = entryFile();
    if (file.empty()) {
        return error(Error::noConfigurationFolder);
    }
    // An entry that is already gone counts as success, so unregistering twice does no harm. The
    // executable is not asked for, so an entry can be removed even when the program's file is
    // missing.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
        return PlatformError::posix(errno);
    }
    return std::nullopt;
}

} // namespace torrivane
