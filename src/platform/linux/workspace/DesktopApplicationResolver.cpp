/*
 * Turns a path into something to start: a command with its working directory, a desktop entry to
 * be launched elsewhere, or the reason why neither was found. resolveApplication sorts the path by
 * its type on disk and passes directories to directoryCommand, which tries AppRun, then the bundle
 * layout, then a lone desktop entry. Once a layout is recognised, its failure is the answer and
 * later layouts are not tried. Nothing is started here, so the files can still change before the
 * launch.
 */
#include "platform/linux/workspace/DesktopApplicationResolver.h"

#include "platform/FileManager.h"
#include "platform/linux/workspace/DesktopBundleInfo.h"
#include "platform/linux/workspace/DesktopExecutable.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace kestrova::platform::linux {

namespace {

// Info.plist files and desktop entries are a few kilobytes; anything far larger is not one.
constexpr std::size_t maximumDescriptionBytes = 256 * 1024;

const OpenFailure nothingToLaunch{OpenFailure::Reason::nothingToLaunch, 0};

// The root directory already ends in a slash: "/" and "AppRun" give "/AppRun", not "//AppRun".
std::string joined(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Uses lstat, so a symbolic link whose target is missing still counts as present.
bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

bool hasDesktopSuffix(const std::string& name) {
    constexpr std::string_view suffix = ".desktop";
    // The strict comparison leaves out a file named just ".desktop", which has no name before the
    // suffix.
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The names of the regular files in a directory, sorted so that the choice never depends on the
// order in which the file system lists them.
std::vector<std::string> regularFileNames(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // A directory that is missing or cannot be read yields no names instead of an exception; an
    // error midway ends the listing with the names found so far.
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (isRegularFile(joined(directory, name))) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

LaunchCommand programCommand(const std::string& program, const std::string& workingDirectory) {
    return LaunchCommand{program, {program}, workingDirectory, {}};
}

ResolvedApplication entryFile(const std::string& entryPath) {
    struct stat status {};
    // The size limit is inclusive: 262144 bytes pass, one more does not.
    if (stat(entryPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) > maximumDescriptionBytes) {
        return nothingToLaunch;
    }
    return DesktopEntryFile{entryPath};
}

ResolvedApplication bundleCommand(const std::string& bundle) {
    const std::string programs = bundle + "/Contents/MacOS";
    const auto propertyList = FileManager::readRegularFile(
        FileURL::fileURLWithPath(bundle + "/Contents/Info.plist", PathKind::file), maximumDescriptionBytes);
    if (const auto name = propertyList ? bundleExecutableName(*propertyList) : std::nullopt) {
        // The name must be a single path component, since a slash or ".." would lead out of
        // Contents/MacOS.
        if (name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos) {
            return nothingToLaunch;
        }
        const std::string program = joined(programs, *name);
        if (const auto problem = executableProblem(program)) {
            // A missing program is reported as nothing to launch, because notFound would suggest
            // that the bundle itself, which does exist, is missing. Other problems pass through
            // unchanged.
            return problem->reason == OpenFailure::Reason::notFound ? nothingToLaunch : *problem;
        }
        return programCommand(program, bundle);
    }

    // Reached only when no name could be read from Info.plist; a name that was read but is
    // unusable has already returned above.
    const std::vector<std::string> files = regularFileNames(programs);
    std::vector<std::string> executables;
    std::copy_if(files.begin(), files.end(), std::back_inserter(executables),
                 [&](const std::string& name) { return !executableProblem(joined(programs, name)); });
    if (executables.size() == 1) {
        return programCommand(joined(programs, executables.front()), bundle);
    }
    if (executables.empty()) {
        // Files without a runnable one among them point to a permission problem, which is told
        // apart from an empty directory.
        return files.empty() ? nothingToLaunch : OpenFailure{OpenFailure::Reason::notExecutable, EACCES};
    }
    // For a bundle at /opt/Viewer.app the stem is "Viewer", so Contents/MacOS/Viewer wins over a
    // helper beside it. Without such a match the choice stays open and nothing is started.
    const std::string stem = std::filesystem::path(bundle).stem().string();
    if (std::find(executables.begin(), executables.end(), stem) != executables.end()) {
        return programCommand(joined(programs, stem), bundle);
    }
    return nothingToLaunch;
}

ResolvedApplication directoryCommand(const std::string& directory) {
    const std::string appRun = joined(directory, "AppRun");
    // A broken AppRun link enters this branch too, so its problem is reported instead of the
    // search moving on to the other layouts.
    if (exists(appRun)) {
        if (const auto problem = executableProblem(appRun)) {
            return *problem;
        }
        LaunchCommand command = programCommand(appRun, directory);
        command.environment.emplace_back("APPDIR", directory);
        return command;
    }
    if (FileManager::isDirectoryAtPath(directory + "/Contents/MacOS")) {
        return bundleCommand(directory);
    }
    std::vector<std::string> entries = regularFileNames(directory);
    // Other files do not matter: one desktop entry beside a readme is still a clear choice, while
    // two entries are not.
    std::erase_if(entries, [](const std::string& name) { return !hasDesktopSuffix(name); });
    if (entries.size() == 1) {
        return entryFile(joined(directory, entries.front()));
    }
    return nothingToLaunch;
}

} // namespace

ResolvedApplication resolveApplication(const std::string& path) {
    const std::string location = withoutTrailingSlashes(path);
    struct stat status {};
    if (stat(location.c_str(), &status) != 0) {
        // ENOTDIR means that a component before the last is not a directory, so the path names
        // nothing, just as with ENOENT.
        if (errno == ENOENT || errno == ENOTDIR) {
            return OpenFailure{OpenFailure::Reason::notFound, errno};
        }
        return OpenFailure{OpenFailure::Reason::system, errno};
    }
    if (S_ISDIR(status.st_mode)) {
        return directoryCommand(location);
    }
    if (S_ISREG(status.st_mode) && hasDesktopSuffix(std::filesystem::path(location).filename().string())) {
        return entryFile(location);
    }
    if (const auto problem = executableProblem(location)) {
        return *problem;
    }
    // For /opt/tool/run the program starts in /opt/tool.
    return programCommand(location, std::filesystem::path(location).parent_path().string());
}

} // namespace kestrova::platform::linux
