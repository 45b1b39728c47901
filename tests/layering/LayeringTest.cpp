// The layering of src/, read from the sources: Qt stays in the windows, the application shell stays
// above the engines, and the Qt-free folders depend on one another one way only.
//
// A file is a Qt file when it includes a Qt header or declares a Qt class, when it includes a Qt
// file of src/, or when the other file of its pair (the same name, .h or .cpp) is one. Everything
// else is Qt-free. A Qt-free file that took in a window header would become a Qt file, so the rules
// below name the files that must stay Qt-free: those the Qt-free programs compile (listed by the
// build) with every header they reach, and every file of the Qt-free folders.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folders of src/ that hold no Qt at all.
const std::vector<std::string> kQtFreeFolders = {"platform", "crypto", "ui", "session", "store"};

// The Qt-free files of each folder include only the Qt-free files of their own floor or of the
// floors below, lowest first. Every folder not named here holds a kind of database, on the top
// floor, and the kinds include one another's engines not at all.
const std::vector<std::string> kFloors = {"platform", "ui",       "crypto",   "session", "store",
                                          "windows",  "schedule", "database", "frames"};

// The floor of a folder of src/ (its first part), kinds on top.
size_t FloorOf(const std::string& folder) {
    const std::string top = folder.substr(0, folder.find('/'));
    const auto floor = std::find(kFloors.begin(), kFloors.end(), top);
    return static_cast<size_t>(floor - kFloors.begin());
}

struct SourceFile {
    std::string text;
    std::vector<std::string> localIncludes; // files of src/, as "folder/File.h"
    std::optional<std::string> qtUse;       // the first Qt header or Qt class it names
};

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FolderOf(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool InFolder(const std::string& file, const std::string& folder) {
    return StartsWith(file, folder + "/");
}

// The other file of a pair: Foo.h for Foo.cpp and the other way round.
std::string PairOf(const std::string& file) {
    const fs::path path(file);
    const std::string other = path.extension() == ".h" ? ".cpp" : ".h";
    return fs::path(path).replace_extension(other).generic_string();
}

class SourceTree {
public:
    explicit SourceTree(const fs::path& root) {
        static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
        static const std::regex qtHeader(R"(^Qt?[A-Z])");
        static const std::regex qtClass(R"(^\s*class\s+(Q[A-Z]\w*)\s*;)");
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            SourceFile file;
            file.text = ReadWhole(entry.path());
            std::istringstream lines(file.text);
            for (std::string line; std::getline(lines, line);) {
                std::smatch m;
                if (std::regex_search(line, m, include)) {
                    const std::string name = m[2];
                    if (m[1] == "\"" && fs::exists(root / name))
                        file.localIncludes.push_back(name);
                    else if (m[1] == "<" && std::regex_search(name, qtHeader) && !file.qtUse)
                        file.qtUse = "<" + name + ">";
                } else if (std::regex_search(line, m, qtClass) && !file.qtUse) {
                    file.qtUse = "class " + m[1].str();
                }
            }
            files_[fs::relative(entry.path(), root).generic_string()] = std::move(file);
        }
        findQtFiles();
    }

    const std::map<std::string, SourceFile>& files() const { return files_; }

    // The folders that see the main window as KindHost: the frames, and every folder that makes a
    // kind's plug-in (names frames::KindPlugIn), outside the application shell that registers
    // them, so a kind written since is held to the same rules as the program's own.
    std::set<std::string> plugInFolders() const {
        std::set<std::string> folders{"frames"};
        for (const auto& [name, file] : files_)
            if (file.text.find("frames::KindPlugIn") != std::string::npos &&
                !StartsWith(name, "app/"))
                folders.insert(FolderOf(name));
        return folders;
    }
    bool has(const std::string& file) const { return files_.count(file) != 0; }
    bool isQt(const std::string& file) const { return qt_.count(file) != 0; }
    // Why a file is a Qt file, one step: the Qt name it uses, or the Qt file of src/ it includes or
    // is paired with (the culprit).
    const std::string& qtReason(const std::string& file) const { return qt_.at(file).reason; }
    const std::string& qtCulprit(const std::string& file) const { return qt_.at(file).culprit; }

    // Every file of src/ reached from the start through includes, each with the chain that
    // reaches it ("a.cpp -> b.h -> c.h").
    std::map<std::string, std::string> reachedFrom(const std::string& start) const {
        std::map<std::string, std::string> chains;
        std::vector<std::pair<std::string, std::string>> pending{{start, start}};
        while (!pending.empty()) {
            const auto [file, chain] = pending.back();
            pending.pop_back();
            if (!has(file) || !chains.emplace(file, chain).second)
                continue;
            for (const std::string& included : files_.at(file).localIncludes)
                pending.emplace_back(included, chain + " -> " + included);
        }
        return chains;
    }

private:
    struct QtUse {
        std::string culprit; // empty when the file names Qt itself
        std::string reason;
    };

    void findQtFiles() {
        for (const auto& [name, file] : files_)
            if (file.qtUse)
                qt_[name] = {{}, "names " + *file.qtUse};
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [name, file] : files_) {
                if (isQt(name))
                    continue;
                std::optional<QtUse> use;
                for (const std::string& included : file.localIncludes)
                    if (isQt(included)) {
                        use = QtUse{included, "includes " + included + ", a Qt file"};
                        break;
                    }
                if (const std::string pair = PairOf(name); !use && isQt(pair))
                    use = QtUse{pair, "is paired with " + pair + ", a Qt file"};
                if (use) {
                    qt_[name] = *use;
                    grew = true;
                }
            }
        }
    }

    std::map<std::string, SourceFile> files_;
    std::map<std::string, QtUse> qt_;
};

std::vector<std::string> ReadLines(const std::string& path) {
    std::istringstream text(ReadWhole(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// A cycle in a graph of folders, as "a -> b -> a"; empty when there is none.
std::string FindCycle(const std::map<std::string, std::set<std::string>>& edges) {
    enum class Mark { Unseen, OnPath, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::string cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
        marks[folder] = Mark::OnPath;
        path.push_back(folder);
        if (const auto out = edges.find(folder); out != edges.end())
            for (const std::string& next : out->second) {
                if (marks[next] == Mark::OnPath) {
                    for (auto it = std::find(path.begin(), path.end(), next); it != path.end();
                         ++it)
                        cycle += *it + " -> ";
                    cycle += next;
                    return true;
                }
                if (marks[next] == Mark::Unseen && visit(next))
                    return true;
            }
        path.pop_back();
        marks[folder] = Mark::Done;
        return false;
    };
    for (const auto& [folder, targets] : edges)
        if (marks[folder] == Mark::Unseen && visit(folder))
            break;
    return cycle;
}

// The knots of a graph of folders: each set of two or more folders where every one reaches every
// other through includes (the strongly connected components), found by Tarjan's walk.
std::vector<std::set<std::string>>
Knots(const std::map<std::string, std::map<std::string, std::string>>& edges) {
    std::map<std::string, int> order, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::set<std::string>> knots;
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        const int index = static_cast<int>(order.size());
        order[folder] = low[folder] = index;
        stack.push_back(folder);
        onStack.insert(folder);
        if (const auto out = edges.find(folder); out != edges.end())
            for (const auto& [next, include] : out->second) {
                if (order.count(next) == 0) {
                    visit(next);
                    low[folder] = std::min(low[folder], low[next]);
                } else if (onStack.count(next) != 0) {
                    low[folder] = std::min(low[folder], order[next]);
                }
            }
        if (low[folder] != order[folder])
            return;
        std::set<std::string> component;
        for (std::string member; member != folder;) {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            component.insert(member);
        }
        if (component.size() > 1)
            knots.push_back(std::move(component));
    };
    for (const auto& [folder, targets] : edges)
        if (order.count(folder) == 0)
            visit(folder);
    return knots;
}

class Layering : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* root = std::getenv("DARIRUDIZI_TEST_SOURCE_DIR");
        ASSERT_NE(root, nullptr) << "DARIRUDIZI_TEST_SOURCE_DIR names the source tree";
        tree_.emplace(fs::path(root) / "src");
        compiledWithoutQt_ = ReadLines(DARIRUDIZI_QT_FREE_SOURCES);
    }
    static void TearDownTestSuite() {
        tree_.reset();
        compiledWithoutQt_.clear();
    }

    static const SourceTree& tree() { return *tree_; }

    // Every file that must stay free of Qt, with the reason it must.
    static std::map<std::string, std::string> mustBeQtFree() {
        std::map<std::string, std::string> files;
        for (const std::string& source : compiledWithoutQt_)
            for (const auto& [file, chain] : tree().reachedFrom(source))
                files.emplace(file, "built without Qt (" + chain + ")");
        for (const auto& [name, file] : tree().files()) {
            for (const std::string& folder : kQtFreeFolders)
                if (InFolder(name, folder))
                    files.emplace(name, "in " + folder + "/, which holds no Qt");
        }
        return files;
    }

    static const std::vector<std::string>& compiledWithoutQt() { return compiledWithoutQt_; }

private:
    static inline std::optional<SourceTree> tree_;
    static inline std::vector<std::string> compiledWithoutQt_;
};

// The reading itself: a wrong source folder or a stale list of sources would pass every rule.
TEST_F(Layering, ReadsTheTreeAndTellsQtFilesFromTheOthers) {
    ASSERT_FALSE(compiledWithoutQt().empty());
    for (const std::string& source : compiledWithoutQt())
        EXPECT_TRUE(tree().has(source)) << source << " is built but was not found under src/";
    for (const char* file : {"app/CMainFrame.h", "filecontents/list/CListview.h"})
        EXPECT_TRUE(tree().isQt(file)) << file;
    EXPECT_TRUE(tree().isQt("windows/QtPrompter.h")) << "paired with a .cpp that uses Qt";
    EXPECT_FALSE(tree().isQt("session/DatabaseKind.h"));
    const std::set<std::string> plugIns = tree().plugInFolders();
    for (const char* folder : {"frames", "permissions", "completesystem", "filecontents/check"})
        EXPECT_EQ(plugIns.count(folder), 1u) << folder << " makes a plug-in";
    EXPECT_EQ(plugIns.count("filecontents/list"), 0u) << "the shell's own commands";
}

// Each place where Qt enters is named once: the file that names Qt itself, or that includes or is
// paired with a Qt file from outside the files that must stay Qt-free.
TEST_F(Layering, QtStaysOutOfTheEnginesAndTheQtFreeFolders) {
    const std::map<std::string, std::string> qtFree = mustBeQtFree();
    for (const auto& [file, why] : qtFree) {
        if (!tree().isQt(file))
            continue;
        const std::string& culprit = tree().qtCulprit(file);
        if (culprit.empty() || qtFree.count(culprit) == 0)
            ADD_FAILURE() << file << " is " << why << " but " << tree().qtReason(file);
    }
}

// The shell stands on top: it includes the kinds, the shared frames and windows, and none of them
// includes it back; they reach the main window through the host it implements. Only the program's
// entry point, beside the folders, starts it.
TEST_F(Layering, TheApplicationShellHoldsOnlyQtClassesAndNothingBelowIncludesIt) {
    for (const auto& [name, file] : tree().files()) {
        if (InFolder(name, "app")) {
            EXPECT_TRUE(tree().isQt(name)) << name << " uses no Qt: it belongs below app/";
            continue;
        }
        if (FolderOf(name).empty())
            continue;
        for (const std::string& included : file.localIncludes)
            EXPECT_FALSE(InFolder(included, "app")) << name << " includes " << included;
    }
}

// The windows every kind shares stand on their own: they reach the main window through the seam
// it implements, and no window of another folder nor the commands on databases or the frames that
// use them, so any kind can use them.
TEST_F(Layering, SharedWindowsIncludeNoShellAndNoOtherFoldersWindows) {
    for (const auto& [name, file] : tree().files()) {
        if (!InFolder(name, "windows"))
            continue;
        for (const std::string& included : file.localIncludes) {
            if (InFolder(included, "app"))
                ADD_FAILURE() << name << " includes " << included << " of the application shell";
            else if (InFolder(included, "database") || InFolder(included, "frames"))
                ADD_FAILURE() << name << " includes " << included << ", which stands above it";
            else if (tree().isQt(included) && !InFolder(included, "windows"))
                ADD_FAILURE() << name << " includes " << included << ", a window of another folder";
        }
    }
}

// Whole folders, both halves together (a folder's Qt-free files and its Qt files one node): no
// folder includes a folder that includes it back, however long the way round. Each knot is named
// whole, with one include that makes each of its edges, so the fix can start anywhere in it.
TEST_F(Layering, NoFoldersFormAnIncludeKnot) {
    std::map<std::string, std::map<std::string, std::string>> edges; // folder -> folder -> include
    for (const auto& [name, file] : tree().files()) {
        if (FolderOf(name).empty())
            continue;
        for (const std::string& included : file.localIncludes)
            if (FolderOf(included) != FolderOf(name))
                edges[FolderOf(name)].emplace(FolderOf(included), name + " -> " + included);
    }
    for (const std::set<std::string>& knot : Knots(edges)) {
        std::ostringstream told;
        for (const std::string& folder : knot)
            told << " " << folder;
        told << "\n  held by:";
        for (const std::string& folder : knot)
            for (const auto& [target, include] : edges[folder])
                if (knot.count(target) != 0)
                    told << "\n    " << folder << " -> " << target << " (" << include << ")";
        ADD_FAILURE() << "these folders include one another:" << told.str();
    }
}

TEST_F(Layering, QtFreeFoldersIncludeOneAnotherOneWayOnly) {
    std::map<std::string, std::set<std::string>> edges;
    for (const auto& [name, file] : tree().files()) {
        if (tree().isQt(name))
            continue;
        for (const std::string& included : file.localIncludes)
            if (!tree().isQt(included) && FolderOf(included) != FolderOf(name))
                edges[FolderOf(name)].insert(FolderOf(included));
    }
    EXPECT_EQ(FindCycle(edges), "") << "these folders include one another";
}

TEST_F(Layering, QtFreeFilesIncludeOnlyTheirOwnFloorAndTheFloorsBelow) {
    for (const auto& [name, file] : tree().files()) {
        if (tree().isQt(name))
            continue;
        const std::string top = FolderOf(name).substr(0, FolderOf(name).find('/'));
        for (const std::string& included : file.localIncludes) {
            if (tree().isQt(included))
                continue;
            const std::string theirs = FolderOf(included).substr(0, FolderOf(included).find('/'));
            const bool kinds = FloorOf(top) == kFloors.size() && FloorOf(theirs) == kFloors.size();
            EXPECT_TRUE(FloorOf(theirs) < FloorOf(top) || theirs == top ||
                        (FloorOf(theirs) == FloorOf(top) && !kinds))
                << name << " includes " << included << ", a floor above it";
            EXPECT_FALSE(kinds && theirs != top)
                << name << " includes " << included << ", the engine of another kind";
        }
    }
}

TEST_F(Layering, PlatformIncludesNoUserInterfaceHeader) {
    for (const auto& [name, file] : tree().files()) {
        if (!InFolder(name, "platform"))
            continue;
        for (const std::string& included : file.localIncludes)
            EXPECT_FALSE(InFolder(included, "ui")) << name << " includes " << included;
    }
}

// Engines take what they need of the frame's state (a store context, the open database's fields),
// never the whole of it: only Qt classes and the state's own helpers in session/ see it whole.
TEST_F(Layering, NoEngineTakesTheWholeFrameState) {
    for (const auto& [name, file] : tree().files()) {
        if (tree().isQt(name) || InFolder(name, "session"))
            continue;
        EXPECT_EQ(file.text.find("MainFrameState"), std::string::npos) << name;
    }
}

// The kinds' plug-ins and the frames reach the main window through KindHost, which gives them what
// they work with and none of the frame's state: only the shell's own commands (the file-contents
// list and its commands, the commands on databases and logs) see it whole, through ShellHost.
TEST_F(Layering, NoKindNorFrameReadsTheFramesWholeState) {
    const std::set<std::string> plugInFolders = tree().plugInFolders();
    for (const auto& [name, file] : tree().files()) {
        const bool kindOrFrame = std::any_of(
            plugInFolders.begin(), plugInFolders.end(),
            [&name = name](const std::string& folder) { return InFolder(name, folder); });
        if (!kindOrFrame)
            continue;
        for (const char* whole : {"MainFrameState", "state()"})
            if (file.text.find(whole) != std::string::npos)
                ADD_FAILURE() << name << " names " << whole;
    }
}

// Store calls are typed constants, so a wrong one does not compile; none is looked up by name.
TEST_F(Layering, NoStoreCallIsChosenByName) {
    for (const auto& [name, file] : tree().files())
        EXPECT_EQ(file.text.find("CallFor(\""), std::string::npos) << name;
}

} // namespace
