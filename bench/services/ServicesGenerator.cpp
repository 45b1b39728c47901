// Writes a tree of unit folders below ROOT with COUNT service units in the vendor folder, shaped
// as a busy machine's: every other one enabled through a wants link in the administrator's folder,
// a drop-in on every 50th, every 100th masked there, and an alias on every 100th (another one).
// Each unit has a description, dependencies, a command line and an account.
//
//   services_generator ROOT COUNT

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// A link at path to the root-relative target, as systemctl writes them.
void Link(const std::string& target, const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
}

std::string Name(int unit) {
    char name[32];
    std::snprintf(name, sizeof name, "bench-%05d", unit);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: services_generator ROOT COUNT\n");
        return 2;
    }
    const fs::path root = argv[1];
    const int count = std::atoi(argv[2]);
    const std::string vendor = "/usr/lib/systemd/system";
    const std::string admin = "/etc/systemd/system";
    fs::create_directories(root.string() + vendor);
    fs::create_directories(root.string() + admin);
    for (int unit = 0; unit < count; ++unit) {
        const std::string name = Name(unit);
        const std::string file = vendor + "/" + name + ".service";
        const bool aliased = unit % 100 == 25;
        std::string text = "[Unit]\nDescription=Generated service " + std::to_string(unit) +
                           "\nDocumentation=man:" + name +
                           "(8)\nRequires=" + Name((unit + 1) % count) +
                           ".service\nWants=network-online.target " + Name((unit + 7) % count) +
                           ".service\nAfter=network-online.target\n\n" +
                           "[Service]\nType=simple\nUser=" + (unit % 3 == 0 ? "" : "daemon") +
                           "\nExecStart=/usr/sbin/" + name + " --config /etc/" + name +
                           ".conf \\\n    --foreground\nExecReload=/bin/kill -HUP $MAINPID\n" +
                           "Restart=on-failure\n\n[Install]\nWantedBy=multi-user.target\n";
        if (aliased)
            text += "Alias=" + name + "-alias.service\n";
        Write(root.string() + file, text);
        if (unit % 2 == 0)
            Link(file, root.string() + admin + "/multi-user.target.wants/" + name + ".service");
        if (aliased)
            Link(file, root.string() + admin + "/" + name + "-alias.service");
        if (unit % 50 == 10)
            Write(root.string() + admin + "/" + name + ".service.d/10-bench.conf",
                  "[Service]\nExecStart=\nExecStart=/usr/sbin/" + name + " --drop-in\n");
        if (unit % 100 == 75)
            Link("/dev/null", root.string() + admin + "/" + name + ".service");
    }
    return 0;
}
