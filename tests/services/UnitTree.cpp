/*
 * Builds a small systemd layout on disk for the service tests: unit files, drop-in folders and the
 * symlinks that enable, alias or mask units. The constructor makes the whole tree through write
 * and link, which tests can call again later to change it. Both put the root before the path they
 * create, but a link's target is stored as given, so a reader has to resolve absolute targets
 * against root() to stay inside the tree.
 */
#include "UnitTree.h"

#include "support/FixtureTree.h"

namespace testsupport {

std::string UnitTree::at(std::string_view path) const {
    return dir_.path() + std::string(path);
}

// Const because only the disk changes, not the object; a test can hold a const tree and still edit
// its units.
void UnitTree::write(std::string_view path, std::string_view text) const {
    WriteFile(at(path), text);
}

// Only procModules is set; anything else in the struct keeps its default.
platform::KernelModulePaths UnitTree::NoModules(const std::string& root) {
    platform::KernelModulePaths paths;
    paths.procModules = root + "/no-such-proc-modules";
    return paths;
}

// The target gets no root in front, so "/dev/null" stays literal and is recognized as a mask.
void UnitTree::link(std::string_view target, std::string_view linkPath) const {
    MakeSymlink(std::string(target), at(linkPath));
}

UnitTree::UnitTree() {
    const std::string v(kVendor), e(kAdmin), r(kRuntime);
    write(v + "/a.service", "[Unit]\nDescription=Alpha daemon\nWants=net.target\n"
                            "[Service]\nExecStart=/bin/a --serve\n"
                            "[Install]\nWantedBy=multi-user.target\n");
    link(v + "/a.service", e + "/multi-user.target.wants/a.service");
    // Same [Install] section as a.service but no link in multi-user.target.wants, so it is not
    // enabled there. The next unit, c.service, has no [Install] section at all.
    write(v + "/b.service", "[Service]\nExecStart=/bin/b\n[Install]\nWantedBy=multi-user.target\n");
    write(v + "/c.service", "[Service]\nExecStart=/bin/c\n");
    link(v + "/c.service", v + "/calias.service");
    // Its [Install] section has only Also=, so there is nothing to enable in d.service itself.
    write(v + "/d.service", "[Service]\nExecStart=/bin/d\n[Install]\nAlso=a.service\n");
    write(v + "/g@.service",
          "[Service]\nExecStart=/bin/g %i\n[Install]\nWantedBy=multi-user.target\n");
    link(v + "/g@.service", e + "/multi-user.target.wants/g@x.service");
    write(v + "/h.service",
          "[Service]\nExecStart=/bin/h\n[Install]\nAlias=hh.service\nWantedBy=multi-user.target\n");
    link(v + "/h.service", e + "/hh.service");
    link(v + "/h.service", e + "/multi-user.target.wants/h.service");
    // systemd treats a unit file of zero length as masked, like a link to /dev/null.
    write(v + "/empty.service", "");
    write(v + "/m.service", "[Service]\nExecStart=/bin/m\n");
    link("/dev/null", e + "/m.service");
    write(v + "/r.service", "[Service]\nExecStart=/bin/r\n");
    // A mask under /run lasts until the next boot, unlike the one for m.service under /etc.
    link("/dev/null", r + "/r.service");
    write("/opt/l.service", "[Service]\nExecStart=/bin/l\n[Install]\nWantedBy=multi-user.target\n");
    link("/opt/l.service", e + "/l.service");
    link("/nowhere/x.service", e + "/dangling.service");
    // Two links that point to each other; following them has to end in an error. The first can be
    // made before the second exists, as a symlink's target is not checked.
    link("loop2.service", e + "/loop1.service");
    link("loop1.service", e + "/loop2.service");
    write(v + "/rt.service",
          "[Service]\nExecStart=/bin/rt\n[Install]\nWantedBy=multi-user.target\n");
    link(v + "/rt.service", r + "/multi-user.target.wants/rt.service");
    // The administrator's copy overrides the vendor's.
    write(v + "/o.service", "[Unit]\nDescription=Vendor\n[Service]\nExecStart=/bin/vendor\n");
    write(e + "/o.service", "[Unit]\nDescription=Admin\n[Service]\nExecStart=/bin/admin\n"
                            "[Install]\nWantedBy=multi-user.target\n");
    // A drop-in that replaces the command, and one that adds a dependency.
    write(v + "/p.service", "[Service]\nExecStart=/bin/p old\n");
    // The empty ExecStart= clears the vendor's command first; without it the new one would be
    // added to the old.
    write(e + "/p.service.d/10-cmd.conf", "[Service]\nExecStart=\nExecStart=/bin/p new\n");
    write(v + "/p.service.d/20-deps.conf", "[Unit]\nRequires=z.service y.socket\n");
    // Only names ending in ".conf" count as drop-ins, so this command must not show up.
    write(v + "/p.service.d/ignored.txt", "[Service]\nExecStart=/bin/ignored\n");
    // A timer that starts a service, and one that names another unit.
    write(v + "/t.service", "[Service]\nExecStart=/bin/t\n");
    // Without Unit= a timer starts the service of its own name, so both timers lead to t.service.
    write(v + "/t.timer", "[Timer]\nOnCalendar=daily\n[Install]\nWantedBy=timers.target\n");
    write(v + "/other.timer", "[Timer]\nOnCalendar=daily\nUnit=t.service\n");
    // A unit's own wants links.
    link(v + "/b.service", e + "/t.service.wants/b.service");
    // Not listed: not a unit name, a folder, another type.
    write(v + "/README", "not a unit\n");
    write(v + "/notes.service.txt", "not a unit\n");
    write(v + "/x.target", "[Unit]\nDescription=target\n");
}

} // namespace testsupport
