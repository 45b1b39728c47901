/*
 * Builds one list of kernel modules: the loaded ones from the proc list, then the built-in ones,
 * with details looked up in modules.dep and the load-at-start configuration. ListKernelModules
 * joins these sources by module name, which is why names from files and configuration pass through
 * KernelName. A list file that does not exist counts as absent, while another failure to read one
 * ends the whole listing with ServiceListingError.
 */
#include "platform/KernelModules.h"

#include "platform/FileError.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unordered_map>

namespace platform {
namespace {

// The order is the precedence: a file name found in an earlier folder hides the same name in later
// ones. The paths are relative so that JoinRoot can put a root before them.
const char* const kModulesLoadFolders[] = {"etc/modules-load.d", "run/modules-load.d",
                                           "usr/local/lib/modules-load.d", "usr/lib/modules-load.d",
                                           "lib/modules-load.d"};

// The lines are views into text, which must outlive them. "a\n\nb\n" gives "a", "" and "b": empty
// lines are kept, but a final newline adds none.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string_view FirstWord(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    line.remove_prefix(first);
    return line.substr(0, line.find_first_of(" \t\r"));
}

// The kernel's spelling of a module name: '-' and '_' are the same to it.
std::string KernelName(std::string_view name) {
    std::string kernel(name);
    std::replace(kernel.begin(), kernel.end(), '-', '_');
    return kernel;
}

// "kernel/fs/ext4/ext4.ko.xz" -> "ext4".
std::string NameOfModuleFile(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Cuts whatever follows ".ko", so compressed files give the same name: "snd-hda-intel.ko.zst"
    // becomes "snd_hda_intel". A name without ".ko" stays whole.
    base = base.substr(0, base.find(".ko"));
    return KernelName(base);
}

bool UnderFileSystems(std::string_view relativePath) {
    // With position 0 rfind can match only at the start, which makes it a prefix test.
    return relativePath.rfind("kernel/fs/", 0) == 0;
}

// A list of the kernel or the packages; nothing when it is not there.
std::optional<std::string> ReadList(const std::string& path) {
    try {
        return ReadKernelFile(path);
    } catch (const FileError& error) {
        if (error.osError() == ENOENT)
            return std::nullopt;
        throw ServiceListingError("Couldn't read " + path + ": " + error.causeName());
    }
}

std::string DefaultModulesFolder() {
    utsname names{};
    ::uname(&names);
    const std::string usr = std::string("/usr/lib/modules/") + names.release;
    struct stat st {};
    // lstat does not follow a symlink, so only a real folder is taken here; the /lib path is
    // returned without a check.
    if (::lstat(usr.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return usr;
    return std::string("/lib/modules/") + names.release;
}

std::string JoinRoot(const std::string& root, std::string_view path) {
    std::string joined = root;
    // An empty root means "/": both "" and "/" give "/etc/modules", and "/mnt" gives
    // "/mnt/etc/modules".
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    return joined.append(path);
}

// Modules named to be loaded at start: /etc/modules and the modules-load.d folders.
std::set<std::string> ModulesLoadedAtStart(const std::string& root) {
    std::set<std::string> names;
    // Takes the first word of each line, so anything after a module's name is ignored. A leading
    // ";" marks a comment only in the .conf files, not in etc/modules.
    const auto take = [&names](std::string_view text, bool semicolonComments) {
        for (std::string_view line : Lines(text)) {
            const std::string_view word = FirstWord(line);
            if (word.empty() || word.front() == '#' || (semicolonComments && word.front() == ';'))
                continue;
            names.insert(KernelName(word));
        }
    };
    if (const auto text = ReadList(JoinRoot(root, "etc/modules")))
        take(*text, false);
    std::map<std::string, std::string> confs; // by file name; the first folder's copy wins
    for (const char* folder : kModulesLoadFolders) {
        const std::string path = JoinRoot(root, folder);
        DIR* dir = ::opendir(path.c_str());
        // A folder that cannot be opened is passed over, whatever the reason, unlike a list that
        // cannot be read.
        if (!dir)
            continue;
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // The length test leaves out a file called just ".conf".
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0)
                confs.try_emplace(name, path + "/" + name);
        }
        ::closedir(dir);
    }
    // Read only once every folder has been walked, so a hidden copy is never opened and its
    // contents are not merged in.
    for (const auto& [name, path] : confs)
        if (const auto text = ReadList(path))
            take(*text, true);
    return names;
}

} // namespace

std::vector<KernelModule> ListKernelModules(const KernelModulePaths& paths) {
    const auto proc = ReadList(paths.procModules);
    // Without the proc list the built-in modules are left out as well.
    if (!proc)
        return {};
    const std::string folder =
        paths.modulesFolder.empty() ? DefaultModulesFolder() : paths.modulesFolder;

    std::unordered_map<std::string, std::string> files; // name -> path below the folder
    if (const auto dep = ReadList(folder + "/modules.dep"))
        for (std::string_view line : Lines(*dep)) {
            // A line is a module's path, a colon and the paths it depends on; only the part before
            // the colon matters here.
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos)
                files.try_emplace(NameOfModuleFile(line.substr(0, colon)),
                                  std::string(line.substr(0, colon)));
        }
    const std::set<std::string> atStart = ModulesLoadedAtStart(paths.configRoot);

    std::vector<KernelModule> modules;
    // Names already listed, shared by both loops: a module that is loaded keeps that entry even if
    // modules.builtin names it too.
    std::set<std::string> seen;
    for (std::string_view line : Lines(*proc)) {
        // name size refcount dependencies state offset
        std::vector<std::string_view> words;
        size_t start = 0;
        // Five words reach as far as the state, so the offset is never split off. "ext4 1007616 2
        // jbd2, Live 0x0" gives name "ext4", refcount 2 and state "Live".
        while (start < line.size() && words.size() < 5) {
            const size_t end = std::min(line.find(' ', start), line.size());
            if (end > start)
                words.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        if (words.size() < 5)
            continue;
        KernelModule module;
        module.name = std::string(words[0]);
        // strtol gives 0 for a word that is no number, such as "-".
        module.refcount = std::strtol(std::string(words[2]).c_str(), nullptr, 10);
        // A state word other than these two counts as Live.
        module.state = words[4] == "Loading"     ? ModuleState::Loading
                       : words[4] == "Unloading" ? ModuleState::Unloading
                                                 : ModuleState::Live;
        if (const auto file = files.find(module.name); file != files.end()) {
            module.filePath = folder + "/" + file->second;
            module.underFileSystems = UnderFileSystems(file->second);
        }
        module.loadedAtStart = atStart.count(module.name) != 0;
        // insert copies the name before the module is moved away, so the two steps must stay in
        // this order.
        if (seen.insert(module.name).second)
            modules.push_back(std::move(module));
    }
    if (const auto builtin = ReadList(folder + "/modules.builtin"))
        for (std::string_view line : Lines(*builtin)) {
            if (FirstWord(line).empty())
                continue;
            // A built-in module gets no filePath; its line serves only for the name and the file
            // system test.
            KernelModule module;
            module.name = NameOfModuleFile(FirstWord(line));
            module.state = ModuleState::BuiltIn;
            module.underFileSystems = UnderFileSystems(FirstWord(line));
            module.loadedAtStart = atStart.count(module.name) != 0;
            if (seen.insert(module.name).second)
                modules.push_back(std::move(module));
        }
    return modules;
}

} // namespace platform
