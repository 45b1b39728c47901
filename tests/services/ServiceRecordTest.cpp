/*
 * Checks how a service or kernel module becomes one line of a services database: ten fields, each
 * ended by 0x7F, or five when the configuration could not be read. Most tests put units, file
 * texts and module data into an in-memory source, have the record built from it, and compare the
 * result with fields written out by hand. The last test runs the same path over real files: a
 * folder tree is listed, sorted into entries, and each entry is turned into a record.
 * Configuration fields come from the unit files, while state and controls come from the runtime
 * data a source reports, so the two are tested apart.
 */
#include "UnitTree.h"
#include "platform/FileServiceSource.h"
#include "services/ServiceEnumeration.h"
#include "services/ServiceWordTables.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using platform::KernelModule;
using platform::ModuleState;
using platform::ServiceRuntime;
using platform::ServiceUnit;
using services::BuildServiceRecord;
using services::ServiceRecord;
using testsupport::UnitTree;

// Fields joined as a record holds them, each followed by 0x7F.
std::string Fields(std::initializer_list<std::string_view> fields) {
    std::string line;
    // The separator follows each field, the last one too, so an empty field still shows: {"a", ""}
    // gives a, 0x7F, 0x7F. This keeps a cut record of five fields distinct from a full one whose
    // last fields are empty.
    for (std::string_view field : fields)
        (line += field) += '\x7F';
    return line;
}

// A source that serves given units and files, and refuses the files of one unit.
class StubSource : public platform::ServiceSource {
public:
    // Returned by list() as it stands. The tests that pass a unit or module straight to
    // BuildServiceRecord leave it empty; the enumeration test fills it in an unsorted order.
    platform::ServiceListing listing;
    std::map<std::string, std::string> files; // fragment path -> text
    std::string unreadable;                   // a unit whose files cannot be read

    platform::ServiceListing list() override { return listing; }
    platform::UnitFileTexts readUnitFiles(const ServiceUnit& unit) override {
        // The refusal is by unit name and comes before any text is looked up, so a unit can have
        // its text in files and still count as unreadable.
        if (unit.name == unreadable)
            throw platform::UnitFileUnreadable(unit.fragmentPath + ": Permission denied");
        platform::UnitFileTexts texts;
        // A fragment path with no entry leaves the fragment text as it was constructed and raises
        // nothing. For drop-ins, at() throws std::out_of_range instead, so each drop-in path a
        // test gives must have its text in files.
        if (const auto found = files.find(unit.fragmentPath); found != files.end())
            texts.fragment = found->second;
        // Texts are appended in the order of dropInPaths, the order in which the unit lists them.
        for (const std::string& path : unit.dropInPaths)
            texts.dropIns.push_back(files.at(path));
        return texts;
    }
};

// Makes a unit and also stores its text in source, so the record must be built with that same
// source. The runtime is left untouched, which yields STOPPED with no controls, and "static"
// yields DEMAND START; a test that needs other values overwrites them afterwards.
ServiceUnit Unit(const std::string& name, std::string fragmentText, StubSource& source) {
    ServiceUnit unit;
    unit.name = name;
    unit.unitFileState = "static";
    unit.loadState = "loaded";
    unit.fragmentPath = "/units/" + name;
    // The path is derived from the name, so a second unit of the same name in one source replaces
    // the first one's text.
    source.files[unit.fragmentPath] = std::move(fragmentText);
    return unit;
}

std::string RecordOf(const ServiceUnit& unit, StubSource& source) {
    return BuildServiceRecord(source, unit).text();
}

// Type and control words are joined with nothing between them, so each must bring its own two
// blanks: "OWN PROCESS  " and "INTERACTIVE PROCESS  " together make one type field. The check asks
// for exactly two, since the third character from the end may not be blank.
TEST(ServiceWords, TheWordsKeepTheirBlanks) {
    namespace words = services::ServiceWordTables;
    EXPECT_EQ(words::kAdapter, "ADAPTER");
    for (std::string_view word :
         {words::kKernelDriver, words::kFileSystemDriver, words::kRecognizerDriver,
          words::kOwnProcess, words::kShareProcess, words::kInteractiveProcess, words::kAcceptStop,
          words::kAcceptPauseContinue, words::kAcceptShutdown, words::kAcceptParamChange,
          words::kAcceptNetBindChange})
        EXPECT_TRUE(word.ends_with("  ") && word[word.size() - 3] != ' ') << word;
    // State words stand alone in their field and have no closing blanks; the match is on the whole
    // word, so a single blank after RUNNING makes it no state word.
    EXPECT_TRUE(words::IsStateWord("PAUSE PENDING"));
    EXPECT_FALSE(words::IsStateWord("RUNNING "));
}

// The configuration fields, read from a unit's files.
TEST(ServiceRecords, ConfigurationFieldsFollowTheUnitFiles) {
    // One unit file and the fields it must give. The error field follows the last FailureAction=
    // that is a known word: after poweroff, "sometimes" is ignored and CRITICAL stays, while
    // "none" after kexec goes back to NORMAL.
    struct Case {
        const char* what;
        std::string unitFile;
        // Fields 2 and 3, then 6, 8, 9 and 10.
        std::string display, type, binary, error, account, dependencies;
    };
    const std::string own = "OWN PROCESS  ";
    const std::string interactive = own + "INTERACTIVE PROCESS  ";
    // A backslash at a line's end turns into one blank and the next line keeps its indent: "/bin/a
    // ", one blank and "  --long" give four blanks between the words. Comment lines inside a
    // continuation are skipped. An empty ExecStart= drops the commands before it, but an empty
    // Wants= drops nothing, so w2.service remains. Dependency kinds come out in a fixed order,
    // Requires first and Wants last here, whatever their order in the file.
    const std::vector<Case> cases = {
        {"description, plain command, user",
         "[Unit]\nDescription=Secure shell\n[Service]\nExecStart=/usr/sbin/sshd -D\nUser=sshd\n",
         "Secure shell", own, "/usr/sbin/sshd -D", "ERROR NORMAL", "sshd", ""},
        {"no description: the unit's name", "[Service]\nExecStart=/bin/x\n", "x.service", own,
         "/bin/x", "ERROR NORMAL", "", ""},
        {"a terminal makes it interactive", "[Service]\nStandardInput=tty-force\n", "x.service",
         interactive, "", "ERROR NORMAL", "", ""},
        {"so does a terminal path", "[Service]\nTTYPath=/dev/tty9\nStandardInput=null\n",
         "x.service", interactive, "", "ERROR NORMAL", "", ""},
        {"continuations joined as written, several commands, a reset",
         "[Service]\nExecStart=/bin/old\nExecStart=\nExecStart=/bin/a \\\n  --long \\\n"
         "# a comment inside\n  --more\nExecStart=/bin/b\n",
         "x.service", own, "/bin/a    --long    --more ; /bin/b", "ERROR NORMAL", "", ""},
        {"a continuation on the last line, with no line end, keeps its assignment",
         "[Service]\nExecStart=/bin/a \\\n  --last \\", "x.service", own, "/bin/a    --last",
         "ERROR NORMAL", "", ""},
        {"so does one followed by a comment alone", "[Service]\nUser=early\nUser=late\\\n# c",
         "x.service", own, "", "ERROR NORMAL", "late", ""},
        {"reboot is severe", "[Unit]\nFailureAction=reboot-force\n", "x.service", own, "",
         "ERROR SEVERE", "", ""},
        {"power off is critical; a word the manager ignores changes nothing",
         "[Unit]\nFailureAction=poweroff\nFailureAction=sometimes\n", "x.service", own, "",
         "ERROR CRITICAL", "", ""},
        {"halt, exit and kexec are critical", "[Unit]\nFailureAction=exit-force\n", "x.service",
         own, "", "ERROR CRITICAL", "", ""},
        {"none resets; other actions do not count",
         "[Unit]\nFailureAction=kexec\nFailureAction=none\nSuccessAction=halt\n", "x.service", own,
         "", "ERROR NORMAL", "", ""},
        {"dependencies in their order, sorted, each name once; ordering is not recorded",
         "[Unit]\nWants=w2.service w1.service\nAfter=never.target\nRequires=r.service\n"
         "PartOf=p.target\nWants=\nWants=w1.service\nBindsTo=b.device\nRequisite=q.service\n"
         "Upholds=u.service\nDocumentation=man:x\n",
         "x.service", own, "", "ERROR NORMAL", "",
         "Requires=r.service Requisite=q.service BindsTo=b.device PartOf=p.target "
         "Upholds=u.service Wants=w1.service w2.service"},
        {"text that is no unit at all: empty fields",
         std::string("\x01\x02garbage\xFF\n=\n[Unit\n", 18), "x.service", own, "", "ERROR NORMAL",
         "", ""},
        {"line breaks, 0x7F and % are escaped",
         "[Unit]\nDescription=50% \x7F off\r\n[Service]\nExecStart=/bin/x \"\x7F\"\n",
         "50%25 %7F off", own, "/bin/x \"%7F\"", "ERROR NORMAL", "", ""},
    };
    for (const Case& c : cases) {
        StubSource source;
        const ServiceUnit unit = Unit("x.service", c.unitFile, source);
        // Fields() escapes nothing, so the table gives texts already escaped. A raw 0x7F would end
        // its field early and becomes %7F; % introduces the escapes and so becomes %25. Name,
        // state, controls and start type are the same in every case.
        EXPECT_EQ(RecordOf(unit, source),
                  Fields({"x.service", c.display, c.type, "STOPPED", "", c.binary, "DEMAND START",
                          c.error, c.account, c.dependencies}))
            << c.what;
    }
}

// The freezer state refines only an active unit: active with "frozen" is PAUSED. An unknown
// freezer word leaves the active state's own word, and an unknown active state counts as STOPPED.
// Stop, freeze, default dependencies and reload add the STOP, PAUSE CONTINUE, SHUTDOWN and
// PARAMCHANGE words in that order, but a stopped unit shows none of them: the "inactive" row has
// all four set and expects an empty field.
TEST(ServiceRecords, StateAndControlsComeFromTheManager) {
    struct Case {
        std::string active, freezer;
        bool canStop, canFreeze, defaultDependencies, canReload;
        std::string state, controls;
    };
    const std::vector<Case> cases = {
        {"active", "running", true, false, true, false, "RUNNING",
         "ACCEPT STOP  ACCEPT SHUTDOWN  "},
        {"reloading", "running", true, true, true, true, "RUNNING",
         "ACCEPT STOP  ACCEPT PAUSE CONTINUE  ACCEPT SHUTDOWN  ACCEPT PARAMCHANGE  "},
        {"activating", "running", false, false, false, true, "START PENDING",
         "ACCEPT PARAMCHANGE  "},
        {"deactivating", "running", false, false, false, false, "STOP PENDING", ""},
        {"inactive", "running", true, true, true, true, "STOPPED", ""},
        {"failed", "running", true, false, false, false, "STOPPED", ""},
        {"active", "frozen", true, true, false, false, "PAUSED",
         "ACCEPT STOP  ACCEPT PAUSE CONTINUE  "},
        {"active", "freezing", false, false, false, false, "PAUSE PENDING", ""},
        {"active", "thawing", false, false, false, false, "CONTINUE PENDING", ""},
        // Every state the manager names has a word, and so has one it may name later.
        {"refreshing", "running", true, false, true, false, "RUNNING",
         "ACCEPT STOP  ACCEPT SHUTDOWN  "},
        {"maintenance", "running", true, false, false, false, "STOPPED", ""},
        {"active", "frozen-by-parent", true, true, false, false, "PAUSED",
         "ACCEPT STOP  ACCEPT PAUSE CONTINUE  "},
        {"active", "freezing-by-parent", false, false, false, false, "PAUSE PENDING", ""},
        {"some-later-state", "running", true, false, false, false, "STOPPED", ""},
        {"active", "some-later-state", true, false, false, false, "RUNNING", "ACCEPT STOP  "},
    };
    for (const Case& c : cases) {
        StubSource source;
        ServiceUnit unit = Unit("x.service", "[Service]\nExecStart=/bin/x\n", source);
        // The order here differs from the table's columns, and as the four flags are all bool the
        // compiler would not notice a swap. Passed in table order, the reload flag of the
        // "activating" row would come out as ACCEPT SHUTDOWN.
        unit.runtime = ServiceRuntime{c.active,    c.freezer,   c.canStop,
                                      c.canReload, c.canFreeze, c.defaultDependencies};
        const ServiceRecord record = BuildServiceRecord(source, unit);
        EXPECT_EQ(record.state, c.state) << c.active << "/" << c.freezer;
        EXPECT_EQ(record.controls, c.controls) << c.active << "/" << c.freezer;
    }
}

// Both enabled states start automatically and a masked one is disabled; the rest, "disabled"
// included, can still be started by hand and so give DEMAND START.
TEST(ServiceRecords, StartTypeFromTheStartState) {
    const std::map<std::string, std::string> cases = {
        {"enabled", "AUTO START"},      {"enabled-runtime", "AUTO START"},
        {"masked-runtime", "DISABLED"}, {"disabled", "DEMAND START"},
        {"static", "DEMAND START"},     {"indirect", "DEMAND START"},
        {"generated", "DEMAND START"},  {"transient", "DEMAND START"},
        {"alias", "DEMAND START"},      {"linked", "DEMAND START"},
    };
    for (const auto& [state, word] : cases) {
        StubSource source;
        ServiceUnit unit = Unit("x.service", "[Service]\n", source);
        // Replaces the "static" that Unit() sets, leaving the start state as the only thing that
        // differs between cases.
        unit.unitFileState = state;
        EXPECT_EQ(BuildServiceRecord(source, unit).startType, word) << state;
    }
}

TEST(ServiceRecords, UnreadableOrMissingConfigurationGivesTheCutRecord) {
    StubSource source;
    // This unit keeps the load state "loaded", so the refused read alone must cut its record. The
    // exception has to be caught while the record is built, or one locked file would end a whole
    // enumeration.
    source.unreadable = "locked.service";
    ServiceUnit locked = Unit("locked.service", "[Service]\nExecStart=/bin/x\n", source);
    const ServiceRecord record = BuildServiceRecord(source, locked);
    EXPECT_FALSE(record.configurationRead);
    EXPECT_EQ(record.text(),
              Fields({"locked.service", "locked.service", "OWN PROCESS  ", "STOPPED", ""}));
    // Here the files could be read, and the load state alone cuts the record. Without that check
    // the result would be a full record of ten fields with empty or default values.
    for (const char* loadState : {"error", "bad-setting", "not-found"}) {
        ServiceUnit unit = Unit("x.service", "[Service]\n", source);
        unit.loadState = loadState;
        EXPECT_EQ(RecordOf(unit, source),
                  Fields({"x.service", "x.service", "OWN PROCESS  ", "STOPPED", ""}))
            << loadState;
    }
}

TEST(ServiceRecords, KernelModules) {
    StubSource source;
    // Arguments are positional and the last two are both bool: first whether the module lies under
    // the file systems, then whether it was loaded at start.
    const auto module = [](std::string name, ModuleState state, long refcount, std::string file,
                           bool fs, bool atStart) {
        KernelModule m;
        m.name = std::move(name);
        m.state = state;
        m.refcount = refcount;
        m.filePath = std::move(file);
        m.underFileSystems = fs;
        m.loadedAtStart = atStart;
        return m;
    };
    // The stop word needs a live module with a reference count of 0: loop has it, btrfs with a
    // count of 1 does not, and neither do built-in, loading or unloading modules at 0. Built in
    // outranks loaded at start, so ext4, which is both, gives BOOT START, while loop gives SYSTEM
    // START.
    const std::vector<std::pair<KernelModule, std::string>> cases = {
        {module("btrfs", ModuleState::Live, 1, "/m/kernel/fs/btrfs.ko", true, false),
         Fields({"btrfs", "btrfs", "FILE SYSTEM DRIVER  ", "RUNNING", "", "/m/kernel/fs/btrfs.ko",
                 "DEMAND START", "ERROR NORMAL", "", ""})},
        {module("loop", ModuleState::Live, 0, "/m/loop.ko", false, true),
         Fields({"loop", "loop", "KERNEL DRIVER  ", "RUNNING", "ACCEPT STOP  ", "/m/loop.ko",
                 "SYSTEM START", "ERROR NORMAL", "", ""})},
        {module("ext4", ModuleState::BuiltIn, 0, "", true, true),
         Fields({"ext4", "ext4", "FILE SYSTEM DRIVER  ", "RUNNING", "", "", "BOOT START",
                 "ERROR NORMAL", "", ""})},
        {module("new", ModuleState::Loading, 0, "/m/new.ko", false, false),
         Fields({"new", "new", "KERNEL DRIVER  ", "START PENDING", "", "/m/new.ko", "DEMAND START",
                 "ERROR NORMAL", "", ""})},
        {module("old", ModuleState::Unloading, 0, "", false, false),
         Fields({"old", "old", "KERNEL DRIVER  ", "STOP PENDING", "", "", "DEMAND START",
                 "ERROR NORMAL", "", ""})},
    };
    for (const auto& [entry, expected] : cases)
        EXPECT_EQ(BuildServiceRecord(source, entry).text(), expected) << entry.name;
}

TEST(ServiceRecords, EnumerationIsSortedBytewiseAndAFailedListingIsNotEmpty) {
    StubSource source;
    for (const char* name : {"b.service", "B.service", "a@x.service", "a.service"})
        source.listing.units.push_back(Unit(name, "", source));
    KernelModule module;
    module.name = "ahci";
    source.listing.modules.push_back(module);
    std::vector<std::string> names;
    for (const services::ServiceEntry& entry : services::EnumerateServices(source))
        names.push_back(services::EntryName(entry));
    EXPECT_EQ(names, (std::vector<std::string>{"B.service", "a.service", "a@x.service", "ahci",
                                               "b.service"}));

    // If the exception were swallowed, the result would look like a machine with no services, and
    // a check would then take every stored service for removed. The override may be private, as it
    // is called through the base class.
    class FailingSource : public StubSource {
        platform::ServiceListing list() override {
            throw platform::ServiceListingError("no answer");
        }
    } failing;
    EXPECT_THROW(services::EnumerateServices(failing), platform::ServiceListingError);
}

// The records of a unit tree: every kind of unit file the folders hold.
TEST(ServiceRecords, RecordsOfAUnitTree) {
    // The tree comes with units of its own, which the expected records below include; the writes
    // that follow add the special cases.
    const UnitTree tree;
    tree.write(std::string(UnitTree::kVendor) + "/escaped\\x2dname.service",
               "[Service]\nExecStart=/bin/e\n");
    // A drop-in that cannot be read as a file: the unit's configuration was not read.
    tree.write(std::string(UnitTree::kVendor) + "/fifo.service", "[Service]\nExecStart=/bin/f\n");
    // A FIFO exists but is no regular file, and an ordinary open for reading would wait for a
    // writer, so reading it blindly could hang the test. The unit's own file is readable, yet one
    // bad drop-in is enough to cut its record to five fields.
    testsupport::MakeFifo(tree.at("/srv/pipe"));
    tree.link("/srv/pipe", std::string(UnitTree::kAdmin) + "/fifo.service.d/pipe.conf");
    // Drop-ins shared by the units whose names start "web-".
    tree.write(std::string(UnitTree::kVendor) + "/web-front-end.service",
               "[Service]\nExecStart=/bin/w\n");
    // The folder name ends in a dash before ".service.d", so it applies to each service whose name
    // begins with "web-". User=www therefore reaches web-front-end.service, whose own file names
    // no user.
    tree.write(std::string(UnitTree::kAdmin) + "/web-.service.d/user.conf",
               "[Service]\nUser=www\n");
    // A line of a mebibyte, read whole.
    const std::string longCommand = "/bin/long " + std::string(1 << 20, 'x');
    // The command is 10 + 1,048,576 = 1,048,586 bytes long and must reach the record uncut, which
    // a line buffer of fixed size would not allow.
    tree.write(std::string(UnitTree::kVendor) + "/long.service",
               "[Service]\nExecStart=" + longCommand + "\n");
    platform::FileServiceSource source(tree.root(), tree.noModules());
    std::map<std::string, std::string> records;
    for (const services::ServiceEntry& entry : services::EnumerateServices(source))
        records[services::EntryName(entry)] = BuildServiceRecord(source, entry).text();
    const std::string own = "OWN PROCESS  ";
    // Template specifiers are not expanded, only escaped: "%i" is stored as "%25i". The escape in
    // "escaped\x2dname.service" likewise stays as it is in the file name. For t.service the timers
    // that trigger it follow its own dependencies, sorted by name.
    const std::map<std::string, std::string> expected = {
        {"a.service", Fields({"a.service", "Alpha daemon", own, "STOPPED", "", "/bin/a --serve",
                              "AUTO START", "ERROR NORMAL", "", "Wants=net.target"})},
        {"m.service", Fields({"m.service", "m.service", own, "STOPPED", "", "", "DISABLED",
                              "ERROR NORMAL", "", ""})},
        {"empty.service", Fields({"empty.service", "empty.service", own, "STOPPED", "", "",
                                  "DISABLED", "ERROR NORMAL", "", ""})},
        {"g@.service", Fields({"g@.service", "g@.service", own, "STOPPED", "", "/bin/g %25i",
                               "DEMAND START", "ERROR NORMAL", "", ""})},
        {"hh.service", Fields({"hh.service", "hh.service", own, "STOPPED", "", "/bin/h",
                               "DEMAND START", "ERROR NORMAL", "", ""})},
        {"o.service", Fields({"o.service", "Admin", own, "STOPPED", "", "/bin/admin",
                              "DEMAND START", "ERROR NORMAL", "", ""})},
        {"p.service", Fields({"p.service", "p.service", own, "STOPPED", "", "/bin/p new",
                              "DEMAND START", "ERROR NORMAL", "", "Requires=y.socket z.service"})},
        {"t.service",
         Fields({"t.service", "t.service", own, "STOPPED", "", "/bin/t", "DEMAND START",
                 "ERROR NORMAL", "", "Wants=b.service TriggeredBy=other.timer t.timer"})},
        {"dangling.service", Fields({"dangling.service", "dangling.service", own, "STOPPED", ""})},
        {"web-front-end.service",
         Fields({"web-front-end.service", "web-front-end.service", own, "STOPPED", "", "/bin/w",
                 "DEMAND START", "ERROR NORMAL", "www", ""})},
        {"fifo.service", Fields({"fifo.service", "fifo.service", own, "STOPPED", ""})},
        {"long.service", Fields({"long.service", "long.service", own, "STOPPED", "", longCommand,
                                 "DEMAND START", "ERROR NORMAL", "", ""})},
        {"escaped\\x2dname.service",
         Fields({"escaped\\x2dname.service", "escaped\\x2dname.service", own, "STOPPED", "",
                 "/bin/e", "DEMAND START", "ERROR NORMAL", "", ""})},
    };
    // A name that was not listed yields an empty text through operator[], so a missing unit fails
    // as a mismatch under its own name and the remaining ones are still compared.
    for (const auto& [name, record] : expected)
        EXPECT_EQ(records[name], record) << name;
}

} // namespace
