/*
 * Lists the systemd services known over D-Bus and gathers their properties into a ServiceListing.
 * list() opens one connection, collects service names from two manager calls into a sorted map,
 * then fetches the properties of one name after another and lets the unit-file reader add links. A
 * failed connection, call or read becomes a ServiceListingError, so no partial listing is
 * returned. The reader made by list() is kept and serves later readUnitFiles() calls, which use no
 * bus.
 */
#include "platform/BusServiceSource.h"

#include "platform/KernelModules.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <systemd/sd-bus.h>

namespace platform {
namespace {

constexpr const char* kManagerName = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManagerInterface = "org.freedesktop.systemd1.Manager";
// Passed to GetAll as its argument, to choose whose properties come back; the call itself goes to
// org.freedesktop.DBus.Properties.
constexpr const char* kUnitInterface = "org.freedesktop.systemd1.Unit";

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
// Dropping a message also ends the life of the strings read from it, which point into its body.
struct MessageDeleter {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

[[noreturn]] void Fail(const std::string& what, const std::string& detail) {
    throw ServiceListingError("The service manager did not answer (" + what + "): " + detail);
}

// sd-bus reports failure as a negative errno, hence the sign change for strerror. Zero and
// positive results pass, so a loop can hand in its final r.
void Check(int r, const char* what) {
    if (r < 0)
        Fail(what, std::strerror(-r));
}

Bus Connect(const std::string& address, std::chrono::milliseconds timeout) {
    sd_bus* raw = nullptr;
    if (address.empty()) {
        Check(sd_bus_open_system(&raw), "connect");
    } else {
        Check(sd_bus_new(&raw), "connect");
        // Owns the new bus while the setup calls below may throw; release() then leaves it to the
        // owner made after the branch, so it is closed only once.
        Bus bus(raw);
        Check(sd_bus_set_address(raw, address.c_str()), "connect");
        // Must come before the start: it makes sd-bus introduce itself to the bus daemon, which a
        // client has to do before it may call anyone.
        Check(sd_bus_set_bus_client(raw, 1), "connect");
        Check(sd_bus_start(raw), "connect");
        bus.release();
    }
    Bus bus(raw);
    // sd-bus counts in microseconds: 1500 ms becomes 1500000. The limit holds for one call, not
    // for a whole listing.
    Check(sd_bus_set_method_call_timeout(raw, static_cast<uint64_t>(timeout.count()) * 1000),
          "connect");
    return bus;
}

Message Call(sd_bus* bus, const char* path, const char* interface, const char* member,
             const char* argument = nullptr) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = argument ? sd_bus_call_method(bus, kManagerName, path, interface, member, &error,
                                                &reply, "s", argument)
                           : sd_bus_call_method(bus, kManagerName, path, interface, member, &error,
                                                &reply, "");
    if (r < 0) {
        // Copied into a string before the error is freed, because error.message is gone after
        // that. The bus error's own text is preferred, then its name, then the errno text.
        const std::string detail = sd_bus_error_is_set(&error)
                                       ? (error.message ? error.message : error.name)
                                       : std::strerror(-r);
        sd_bus_error_free(&error);
        Fail(std::string(member) + (argument ? " " + std::string(argument) : ""), detail);
    }
    return Message(reply);
}

// The bare suffix ".service", 8 characters, is refused for having no name before it; "a.service",
// 9 characters, passes.
bool IsServiceName(std::string_view name) {
    constexpr std::string_view suffix = ".service";
    return name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string BaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Needs the message to stand at an "as" array and leaves it just after. The read returns 0 at the
// array's end and a negative errno on failure, so r is checked once the loop is over. An empty
// array gives an empty vector.
std::vector<std::string> ReadStrings(sd_bus_message* m) {
    std::vector<std::string> strings;
    Check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "s"), "read");
    const char* text = nullptr;
    int r;
    while ((r = sd_bus_message_read(m, "s", &text)) > 0)
        strings.emplace_back(text);
    Check(r, "read");
    Check(sd_bus_message_exit_container(m), "read");
    return strings;
}

// The Unit properties of one unit, by GetAll.
void ReadUnitProperties(sd_bus* bus, const std::string& path, ServiceUnit& unit,
                        std::string& unitFileState) {
    Message reply =
        Call(bus, path.c_str(), "org.freedesktop.DBus.Properties", "GetAll", kUnitInterface);
    sd_bus_message* m = reply.get();
    // Filled apart from the unit and stored at the end; a property the reply lacks leaves its
    // field at the default.
    ServiceRuntime runtime;
    Check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}"), "read");
    int r;
    while ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
        const char* key = nullptr;
        Check(sd_bus_message_read(m, "s", &key), "read");
        const std::string_view name = key;
        const char* contents = nullptr;
        // Peeking consumes nothing, so the variant is still whole for the branch that reads or
        // skips it. A known name with an unexpected type goes to the skip instead of failing the
        // listing.
        Check(sd_bus_message_peek_type(m, nullptr, &contents), "read");
        const std::string_view type = contents ? contents : "";
        const auto readString = [m](std::string& into) {
            const char* text = nullptr;
            Check(sd_bus_message_read(m, "v", "s", &text), "read");
            into = text;
        };
        const auto readBool = [m](bool& into) {
            // sd-bus stores a "b" as an int, so reading straight into a bool would write past it.
            int value = 0;
            Check(sd_bus_message_read(m, "v", "b", &value), "read");
            into = value != 0;
        };
        const auto readStrings = [m](std::vector<std::string>& into) {
            // The variant is opened by hand because sd_bus_message_read would need the array's
            // length in advance.
            Check(sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "as"), "read");
            into = ReadStrings(m);
            Check(sd_bus_message_exit_container(m), "read");
        };
        if (type == "s" && name == "LoadState")
            readString(unit.loadState);
        else if (type == "s" && name == "ActiveState")
            readString(runtime.activeState);
        else if (type == "s" && name == "FreezerState")
            readString(runtime.freezerState);
        else if (type == "s" && name == "UnitFileState")
            readString(unitFileState);
        else if (type == "s" && name == "FragmentPath")
            readString(unit.fragmentPath);
        else if (type == "b" && name == "CanStop")
            readBool(runtime.canStop);
        else if (type == "b" && name == "CanReload")
            readBool(runtime.canReload);
        else if (type == "b" && name == "CanFreeze")
            readBool(runtime.canFreeze);
        else if (type == "b" && name == "DefaultDependencies")
            readBool(runtime.defaultDependencies);
        else if (type == "as" && name == "DropInPaths")
            readStrings(unit.dropInPaths);
        else if (type == "as" && name == "TriggeredBy")
            readStrings(unit.triggeredBy);
        else
            Check(sd_bus_message_skip(m, "v"), "read");
        // Succeeds only when the entry is used up, so a branch added above must consume its whole
        // variant.
        Check(sd_bus_message_exit_container(m), "read");
    }
    Check(r, "read");
    Check(sd_bus_message_exit_container(m), "read");
    unit.runtime = runtime;
}

} // namespace

// "cron.service" gives "/org/freedesktop/systemd1/unit/cron_2eservice": a byte other than a letter
// or digit becomes "_" and its two hex digits.
std::string UnitObjectPath(std::string_view unitName) {
    // The manager names its objects with this routine; a copy of it drifts (a leading digit).
    char* encoded = nullptr;
    if (sd_bus_path_encode("/org/freedesktop/systemd1/unit", std::string(unitName).c_str(),
                           &encoded) < 0)
        throw std::bad_alloc(); // the prefix is valid: memory is all it can lack
    const std::unique_ptr<char, decltype(&std::free)> path(encoded, &std::free);
    return path.get();
}

BusServiceSource::BusServiceSource(std::string address, std::string root, KernelModulePaths modules,
                                   std::chrono::milliseconds timeout)
    : address_(std::move(address)), root_(std::move(root)), modules_(std::move(modules)),
      timeout_(timeout) {}

// Makes two calls plus one for each name found, in sequence: 150 services mean 152 calls, each
// with its own timeout.
ServiceListing BusServiceSource::list() {
    Bus bus = Connect(address_, timeout_);
    // Name -> the start state list-unit-files gives it (empty when it has no unit file).
    std::map<std::string, std::string> names;
    {
        Message reply = Call(bus.get(), kManagerPath, kManagerInterface, "ListUnitFiles");
        sd_bus_message* m = reply.get();
        Check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(ss)"), "read");
        const char* path = nullptr;
        const char* state = nullptr;
        int r;
        // try_emplace keeps the first state when two paths end in the same file name.
        while ((r = sd_bus_message_read(m, "(ss)", &path, &state)) > 0)
            if (IsServiceName(BaseName(path)))
                names.try_emplace(BaseName(path), state);
        Check(r, "read");
    }
    {
        // Adds loaded services that the first list lacks. A name already there keeps its state, so
        // the order of the two calls matters: the other way round, the empty states would win.
        Message reply = Call(bus.get(), kManagerPath, kManagerInterface, "ListUnits");
        sd_bus_message* m = reply.get();
        Check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(ssssssouso)"), "read");
        const char *id = nullptr, *description = nullptr, *load = nullptr, *active = nullptr,
                   *sub = nullptr, *following = nullptr, *object = nullptr, *jobType = nullptr,
                   *jobPath = nullptr;
        uint32_t job = 0;
        int r;
        // The whole ten-field struct is read to reach the next one, though only id is used.
        while ((r = sd_bus_message_read(m, "(ssssssouso)", &id, &description, &load, &active, &sub,
                                        &following, &object, &job, &jobType, &jobPath)) > 0)
            if (IsServiceName(id))
                names.try_emplace(id, std::string());
        Check(r, "read");
    }

    // Replaced before the first addLinksOf(), so readUnitFiles() goes on with the same reader as
    // this listing. If a call above throws, the earlier reader stays.
    unitFiles_ = std::make_unique<UnitFileReader>(root_);
    ServiceListing listing;
    for (const auto& [name, fileState] : names) {
        ServiceUnit unit;
        unit.name = name;
        std::string propertyState;
        ReadUnitProperties(bus.get(), UnitObjectPath(name), unit, propertyState);
        // The listed state wins: "enabled" stays whatever the property says, while an empty one
        // takes the unit's UnitFileState property.
        unit.unitFileState = fileState.empty() ? propertyState : fileState;
        unitFiles_->addLinksOf(unit);
        listing.units.push_back(std::move(unit));
    }
    listing.modules = ListKernelModules(modules_);
    return listing;
}

// Works before the first list() too, by making the reader on demand.
UnitFileTexts BusServiceSource::readUnitFiles(const ServiceUnit& unit) {
    if (!unitFiles_)
        unitFiles_ = std::make_unique<UnitFileReader>(root_);
    return unitFiles_->readUnitFiles(unit);
}

} // namespace platform
