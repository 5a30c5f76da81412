#include "platform/linux/workspace/DesktopEntryLaunch.h"

#include "platform/linux/process/ChildSignals.h"
#include "platform/linux/workspace/DesktopExecutable.h"
#include "platform/linux/bus/SessionBus.h"

#include <gio/gdesktopappinfo.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace kestrova::platform::linux {

namespace {

struct GFreeDeleter {
    void operator()(void* pointer) const { g_free(pointer); }
};
using OwnedString = std::unique_ptr<gchar, GFreeDeleter>;

struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
using OwnedInfo = std::unique_ptr<GDesktopAppInfo, GObjectDeleter>;

struct KeyFileDeleter {
    void operator()(GKeyFile* keyFile) const { g_key_file_unref(keyFile); }
};
using OwnedKeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

constexpr const char* entryGroup = G_KEY_FILE_DESKTOP_GROUP;

// Prepared before the fork: the child may only make async-signal-safe calls.
struct ChildSetup {
    // Where the program starts when the entry names no Path; null to stay where GIO put it.
    const char* directory = nullptr;
};

// Runs in the child between fork and exec.
void setUpChild(gpointer data) {
    const auto* setup = static_cast<const ChildSetup*>(data);
    // A session of its own keeps the program out of the presenter's terminal and process group.
    setsid();
    resetSignalsForExec();
    if (setup != nullptr && setup->directory != nullptr && chdir(setup->directory) != 0) {
        // The presenter's own directory stands in. (A Path that cannot be entered fails the start.)
    }
}

// The standard streams of a started program are /dev/null: an installer reading the presenter's
// output through a pipe must see it end when the presenter ends, not when the application does.
constexpr auto spawnFlags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                                                     G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);

// The variables of the presenter's own start that the program must not take for its own.
void clearInheritedVariables(GAppLaunchContext* context) {
    for (const auto& [name, value] : variablesNotToInherit()) {
        if (value) {
            g_app_launch_context_setenv(context, name, value->c_str());
        } else {
            g_app_launch_context_unsetenv(context, name);
        }
    }
}

OwnedKeyFile loadKeyFile(const std::string& entryPath) {
    OwnedKeyFile keyFile(g_key_file_new());
    if (!g_key_file_load_from_file(keyFile.get(), entryPath.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
        return nullptr;
    }
    return keyFile;
}

// Why GIO would not make an application of the entry: a program it names that is missing or cannot
// be run, or nothing to start at all.
OpenFailure refusal(GKeyFile* keyFile) {
    const OpenFailure nothingToLaunch{OpenFailure::Reason::nothingToLaunch, 0};
    if (keyFile == nullptr) {
        return nothingToLaunch;
    }
    const OwnedString tryExec(g_key_file_get_string(keyFile, entryGroup, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr));
    if (tryExec && *tryExec != '\0' && !OwnedString(g_find_program_in_path(tryExec.get()))) {
        return OpenFailure{OpenFailure::Reason::notFound, ENOENT};
    }
    const OwnedString exec(g_key_file_get_string(keyFile, entryGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    gchar** words = nullptr;
    if (!exec || !g_shell_parse_argv(exec.get(), nullptr, &words, nullptr)) {
        return nothingToLaunch;
    }
    const std::unique_ptr<gchar*, decltype(&g_strfreev)> ownedWords(words, &g_strfreev);
    if (words[0][0] == '%') {
        return nothingToLaunch;
    }
    const OwnedString program(g_find_program_in_path(words[0]));
    if (!program) {
        return OpenFailure{OpenFailure::Reason::notFound, ENOENT};
    }
    if (const auto problem = executableProblem(program.get())) {
        return *problem;
    }
    return nothingToLaunch;
}

// Exec with %k replaced by the entry's path, quoted, so that the command keeps it when it is moved
// into another entry.
std::string withEntryLocation(const std::string& exec, const std::string& entryPath) {
    const OwnedString quoted(g_shell_quote(entryPath.c_str()));
    std::string location;
    for (const char* character = quoted.get(); *character != '\0'; ++character) {
        location += *character;
        if (*character == '%') {
            location += '%';
        }
    }
    std::string result;
    for (std::size_t index = 0; index < exec.size(); ++index) {
        if (exec[index] == '%' && index + 1 < exec.size()) {
            const char code = exec[++index];
            if (code == 'k') {
                result += location;
            } else {
                result += '%';
                result += code;
            }
        } else {
            result += exec[index];
        }
    }
    return result;
}

// The entry with its command run by Debian's x-terminal-emulator (`-e COMMAND...`, which every
// terminal behind that name takes), or nothing to let GIO choose the terminal.
OwnedInfo inDebianTerminal(GKeyFile* keyFile, const std::string& entryPath) {
    const OwnedString terminal(g_find_program_in_path("x-terminal-emulator"));
    const OwnedString exec(g_key_file_get_string(keyFile, entryGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    if (!terminal || !exec) {
        return nullptr;
    }
    const OwnedString quotedTerminal(g_shell_quote(terminal.get()));
    const std::string command = std::string(quotedTerminal.get()) + " -e " + withEntryLocation(exec.get(), entryPath);
    g_key_file_set_string(keyFile, entryGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, command.c_str());
    g_key_file_set_boolean(keyFile, entryGroup, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    return OwnedInfo(g_desktop_app_info_new_from_keyfile(keyFile));
}

using OwnedConnection = std::unique_ptr<GDBusConnection, GObjectDeleter>;

// The session bus to activate the entry on, when GIO activates it there rather than running Exec:
// it asks for it, its file name is an application id, and the desktop's session bus can be
// reached. Holding the connection until the activation has answered spares GIO a second one.
OwnedConnection busToActivateOn(GDesktopAppInfo* info, const std::string& entryPath) {
    OwnedConnection none;
    if (!g_desktop_app_info_get_boolean(info, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE)) {
        return none;
    }
    const OwnedString base(g_path_get_basename(entryPath.c_str()));
    std::string name = base.get();
    constexpr std::string_view suffix = ".desktop";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return none;
    }
    name.resize(name.size() - suffix.size());
    if (!g_dbus_is_name(name.c_str()) || name.front() == ':' || sessionBusAddress().empty()) {
        return none;
    }
    // GIO falls back to Exec when it cannot reach the bus, and would then start the program without
    // the setup above (detached, output to /dev/null); so the bus is tried here first.
    return OwnedConnection(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

OpenFailure spawnFailure(const GError* error) {
    if (error != nullptr && error->domain == G_SPAWN_ERROR) {
        switch (error->code) {
        case G_SPAWN_ERROR_NOENT:
            return OpenFailure{OpenFailure::Reason::system, ENOENT};
        case G_SPAWN_ERROR_ACCES:
        case G_SPAWN_ERROR_PERM:
            return OpenFailure{OpenFailure::Reason::notExecutable, EACCES};
        case G_SPAWN_ERROR_NOEXEC:
            return OpenFailure{OpenFailure::Reason::system, ENOEXEC};
        case G_SPAWN_ERROR_NOMEM:
            return OpenFailure{OpenFailure::Reason::system, ENOMEM};
        case G_SPAWN_ERROR_CHDIR:
            return OpenFailure{OpenFailure::Reason::noWorkingDirectory, 0};
        case G_SPAWN_ERROR_TXTBUSY:
            return OpenFailure{OpenFailure::Reason::system, ETXTBSY};
        case G_SPAWN_ERROR_NFILE:
            return OpenFailure{OpenFailure::Reason::system, ENFILE};
        case G_SPAWN_ERROR_MFILE:
            return OpenFailure{OpenFailure::Reason::system, EMFILE};
        default:
            break;
        }
    }
    if (error != nullptr && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND) {
        // No terminal for a Terminal=true entry.
        return OpenFailure{OpenFailure::Reason::notFound, ENOENT};
    }
    // GIO tells the rest only in words, in the locale's language.
    return OpenFailure{OpenFailure::Reason::system, 0};
}

// Whether the entry has a command to run: GIO makes an application of an entry without Exec, or
// with a blank one, and only fails when it is started.
bool hasCommand(GDesktopAppInfo* info) {
    const char* commandLine = g_app_info_get_commandline(G_APP_INFO(info));
    return commandLine != nullptr && std::string_view(commandLine).find_first_not_of(" \t\r\n") != std::string_view::npos;
}

struct Activation {
    std::function<void(EntryLaunchOutcome)> done;
    OwnedConnection bus;
};

void activated(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Activation> activation(static_cast<Activation*>(data));
    GError* error = nullptr;
    const bool succeeded = g_app_info_launch_uris_finish(G_APP_INFO(source), result, &error);
    g_clear_error(&error);
    EntryLaunchOutcome outcome;
    if (!succeeded) {
        outcome.failure = OpenFailure{OpenFailure::Reason::activationFailed, 0};
    }
    activation->done(std::move(outcome));
}

void recordPid(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<int*>(data) = pid; }

} // namespace

void launchDesktopEntry(const std::string& entryPath, GAppLaunchContext* context,
                        std::function<void(EntryLaunchOutcome)> done) {
    const OwnedKeyFile keyFile = loadKeyFile(entryPath);
    OwnedInfo info(keyFile ? g_desktop_app_info_new_from_filename(entryPath.c_str()) : nullptr);
    if (!info) {
        done(EntryLaunchOutcome{0, refusal(keyFile.get())});
        return;
    }
    clearInheritedVariables(context);

    if (OwnedConnection bus = busToActivateOn(info.get(), entryPath)) {
        g_app_info_launch_uris_async(G_APP_INFO(info.get()), nullptr, context, nullptr, &activated,
                                     new Activation{std::move(done), std::move(bus)});
        return;
    }
    if (!hasCommand(info.get())) {
        done(EntryLaunchOutcome{0, OpenFailure{OpenFailure::Reason::nothingToLaunch, 0}});
        return;
    }
    if (g_desktop_app_info_get_boolean(info.get(), G_KEY_FILE_DESKTOP_KEY_TERMINAL)) {
        if (OwnedInfo wrapped = inDebianTerminal(keyFile.get(), entryPath)) {
            info = std::move(wrapped);
        }
    }

    const OwnedString path(g_desktop_app_info_get_string(info.get(), G_KEY_FILE_DESKTOP_KEY_PATH));
    const OwnedString entryDirectory(g_path_get_dirname(entryPath.c_str()));
    const ChildSetup setup{path && *path != '\0' ? nullptr : entryDirectory.get()};
    int processIdentifier = 0;
    GError* error = nullptr;
    const bool launched = g_desktop_app_info_launch_uris_as_manager(
        info.get(), nullptr, context, static_cast<GSpawnFlags>(spawnFlags | G_SPAWN_DO_NOT_REAP_CHILD), &setUpChild,
        const_cast<ChildSetup*>(&setup), &recordPid, &processIdentifier, &error);
    EntryLaunchOutcome outcome;
    if (!launched || processIdentifier <= 0) {
        outcome.failure = spawnFailure(error);
    } else {
        outcome.processIdentifier = processIdentifier;
    }
    g_clear_error(&error);
    done(std::move(outcome));
}

bool openWithDefaultApplication(const std::string& uri, const char* contentType) {
    GAppInfo* application = g_app_info_get_default_for_type(contentType, FALSE);
    if (application == nullptr) {
        return false;
    }
    GAppLaunchContext* context = g_app_launch_context_new();
    clearInheritedVariables(context);
    GList uris{const_cast<gchar*>(uri.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    bool opened = false;
    if (G_IS_DESKTOP_APP_INFO(application)) {
        // Without G_SPAWN_DO_NOT_REAP_CHILD the program is started through an intermediate child,
        // so it never becomes a child of the presenter that someone must reap.
        opened = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(application), &uris, context, spawnFlags,
                                                            &setUpChild, nullptr, nullptr, nullptr, &error);
    } else {
        opened = g_app_info_launch_uris(application, &uris, context, &error);
    }
    g_clear_error(&error);
    g_object_unref(context);
    g_object_unref(application);
    return opened;
}

} // namespace kestrova::platform::linux
