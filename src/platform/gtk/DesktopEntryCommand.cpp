/*
 * Turns the text of a desktop entry into a launch command or the reason why it cannot be launched.
 * desktopEntryCommand loads the text as a GLib key file, checks Type and TryExec, splits Exec into
 * words and then lets appendExpanded replace the field codes in each word. Splitting comes first,
 * so a name with spaces that replaces a code stays inside one argument. The first argument left
 * after that is looked up to find the executable.
 */
#include "platform/gtk/DesktopEntryCommand.h"

#include "platform/gtk/DesktopExecutable.h"

#include <glib.h>

#include <cerrno>
#include <memory>
#include <optional>

namespace kestrova::platform {

namespace {

constexpr const char* entryGroup = G_KEY_FILE_DESKTOP_GROUP;

struct GFreeDeleter {
    void operator()(void* pointer) const { g_free(pointer); }
};
using OwnedString = std::unique_ptr<gchar, GFreeDeleter>;

std::optional<std::string> stringKey(GKeyFile* keyFile, const char* key) {
    const OwnedString value(g_key_file_get_string(keyFile, entryGroup, key, nullptr));
    if (!value) {
        return std::nullopt;
    }
    return std::string(value.get());
}

// An empty value counts as unset, so an empty Path keeps the entry's own directory and an empty
// TryExec is not checked.
std::optional<std::string> nonEmptyStringKey(GKeyFile* keyFile, const char* key) {
    auto value = stringKey(keyFile, key);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

// Takes the translation for the current locale, or the untranslated value if there is none. A
// missing key gives an empty string, so %c then expands to nothing.
std::string localeStringKey(GKeyFile* keyFile, const char* key) {
    const OwnedString value(g_key_file_get_locale_string(keyFile, entryGroup, key, nullptr, nullptr));
    return value ? std::string(value.get()) : std::string();
}

// The absolute path of a program named in Exec or TryExec, or nothing when it is nowhere.
std::optional<std::string> locateProgram(const std::string& program, const std::string& workingDirectory) {
    // This form and the relative one below are returned without a look at the file system; the
    // callers test the result with executableProblem.
    if (g_path_is_absolute(program.c_str())) {
        return program;
    }
    if (program.find('/') != std::string::npos) {
        // "bin/demo" with the working directory "/opt/demo" becomes "/opt/demo/bin/demo".
        const OwnedString joined(g_build_filename(workingDirectory.c_str(), program.c_str(), nullptr));
        return std::string(joined.get());
    }
    const OwnedString found(g_find_program_in_path(program.c_str()));
    if (!found) {
        return std::nullopt;
    }
    return std::string(found.get());
}

bool isFileListCode(char code) {
    switch (code) {
    case 'f':
    case 'F':
    case 'u':
    case 'U':
    case 'd':
    case 'D':
    case 'n':
    case 'N':
    case 'v':
    case 'm':
        return true;
    default:
        return false;
    }
}

struct EntryFields {
    std::string name;
    std::optional<std::string> icon;
    // A reference to the caller's string, so the fields must not outlive it.
    const std::string& location;
};

// Replaces the field codes of one word; a word that is only a code for files or URLs disappears,
// as no files are passed.
void appendExpanded(std::vector<std::string>& arguments, const std::string& word, const EntryFields& fields) {
    if (word.size() == 2 && word[0] == '%') {
        if (isFileListCode(word[1])) {
            return;
        }
        // Standing alone, %i becomes two arguments, or none without an icon; inside a longer word
        // only the icon's name is inserted.
        if (word[1] == 'i') {
            if (fields.icon) {
                arguments.emplace_back("--icon");
                arguments.push_back(*fields.icon);
            }
            return;
        }
    }
    std::string expanded;
    for (std::size_t index = 0; index < word.size(); ++index) {
        // A percent sign at the very end of a word has no code after it and is kept, as in "100%".
        if (word[index] != '%' || index + 1 == word.size()) {
            expanded += word[index];
            continue;
        }
        // Steps over the code as well, so "%%f" gives the literal "%f": the second percent sign
        // cannot start another code.
        const char code = word[++index];
        if (code == '%') {
            expanded += '%';
        } else if (code == 'c') {
            expanded += fields.name;
        } else if (code == 'k') {
            expanded += fields.location;
        } else if (code == 'i' && fields.icon) {
            expanded += *fields.icon;
        }
        // Any other code stands for files or is deprecated; it expands to nothing.
    }
    // The word is added even when its codes expanded to nothing: "--file=%f" becomes "--file=",
    // and "%f%u" an empty argument.
    arguments.push_back(std::move(expanded));
}

} // namespace

std::variant<LaunchCommand, OpenFailure> desktopEntryCommand(std::string_view contents, const std::string& entryPath) {
    const OpenFailure nothingToLaunch{OpenFailure::Reason::nothingToLaunch, 0};
    const std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> keyFile(g_key_file_new(), &g_key_file_unref);
    if (!g_key_file_load_from_data(keyFile.get(), contents.data(), contents.size(), G_KEY_FILE_NONE, nullptr) ||
        !g_key_file_has_group(keyFile.get(), entryGroup)) {
        return nothingToLaunch;
    }
    // A missing Type compares unequal as well, so such an entry is refused.
    if (stringKey(keyFile.get(), G_KEY_FILE_DESKTOP_KEY_TYPE) != G_KEY_FILE_DESKTOP_TYPE_APPLICATION) {
        return nothingToLaunch;
    }

    const OwnedString entryDirectory(g_path_get_dirname(entryPath.c_str()));
    std::string workingDirectory = entryDirectory.get();
    if (const auto path = nonEmptyStringKey(keyFile.get(), G_KEY_FILE_DESKTOP_KEY_PATH)) {
        workingDirectory = *path;
    }

    if (const auto tryExec = nonEmptyStringKey(keyFile.get(), G_KEY_FILE_DESKTOP_KEY_TRY_EXEC)) {
        const auto program = locateProgram(*tryExec, workingDirectory);
        // Whatever is wrong with the TryExec program, the entry is reported as not found.
        if (!program || executableProblem(*program)) {
            return OpenFailure{OpenFailure::Reason::notFound, ENOENT};
        }
    }

    const auto exec = stringKey(keyFile.get(), G_KEY_FILE_DESKTOP_KEY_EXEC);
    if (!exec) {
        return nothingToLaunch;
    }
    gchar** words = nullptr;
    // Only quoting and escapes are handled as in a shell; variables and wildcards stay as written.
    // An empty Exec fails here too.
    if (!g_shell_parse_argv(exec->c_str(), nullptr, &words, nullptr)) {
        return nothingToLaunch;
    }
    const std::unique_ptr<gchar*, decltype(&g_strfreev)> ownedWords(words, &g_strfreev);

    const EntryFields fields{localeStringKey(keyFile.get(), G_KEY_FILE_DESKTOP_KEY_NAME),
                             nonEmptyStringKey(keyFile.get(), G_KEY_FILE_DESKTOP_KEY_ICON), entryPath};
    LaunchCommand command;
    for (gchar** word = words; *word != nullptr; ++word) {
        appendExpanded(command.arguments, *word, fields);
    }
    // An Exec of just "%f" leaves no arguments, and one that starts with a quoted empty string
    // names no program.
    if (command.arguments.empty() || command.arguments.front().empty()) {
        return nothingToLaunch;
    }

    // For the Exec line demo --title "%c" and the name My Demo, the arguments are "demo",
    // "--title" and "My Demo". The executable becomes the path where the search finds demo, while
    // the first argument stays "demo".
    const auto program = locateProgram(command.arguments.front(), workingDirectory);
    if (!program) {
        return OpenFailure{OpenFailure::Reason::notFound, ENOENT};
    }
    if (const auto problem = executableProblem(*program)) {
        return *problem;
    }
    command.executable = *program;
    command.workingDirectory = std::move(workingDirectory);
    return command;
}

} // namespace kestrova::platform
