#include "RegistryCheckFixture.h"
#include "support/CheckerSuite.h"

namespace {

using namespace registrytest;

// The registry in the checkers' suite: items are string values of the root key HKEY_CLASSES_ROOT
// of a store of the row's own, a change gives one other data. The other roots' records of the
// empty store are not the suite's items: they are left out of what the suite sees.
class RegistryRow {
public:
    using Change = registry::RegistryChange;
    // A key that can't be read is compared as its "Undefined" record; the checks report, they
    // never change the database.
    static constexpr bool kReadsItems = false;
    static constexpr bool kKeepsRecord = true;

    void record(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            Set(fixture_.live, RegRoot::ClassesRoot, "", name, reg::kSz, recorded(name) + '\0');
        fixture_.create();
    }
    void change(const std::string& name) const {
        Set(fixture_.live, RegRoot::ClassesRoot, "", name, reg::kSz, changed(name) + '\0');
    }
    void makeUnreadable(const std::string&) const {}
    std::string itemName(const std::string& name) const { return kRoot + name; }
    std::string unreadableCause() const { return {}; }

    void check(ui::CheckObserver<Change>& observer) {
        OwnItems own(observer);
        fixture_.check(own, fixture_.live);
    }

    void expectChangeFacts(const Change& change, const std::string& name) const {
        EXPECT_EQ(change.code, registry::RegistryChangeCode::Changed);
        EXPECT_EQ(change.path, itemName(name));
        EXPECT_EQ(change.storedText, "REG_SZ\x7F" + recorded(name));
        EXPECT_EQ(change.liveText, "REG_SZ\x7F" + changed(name));
    }

private:
    // A value of a root key: the root's own path, "\" and the name.
    inline static const std::string kRoot = "HKEY_CLASSES_ROOT\\\\";
    // The key records of the four empty roots.
    static constexpr int64_t kOtherRecords = 4;

    class OwnItems : public testsupport::ForwardingCheckObserver<Change> {
    public:
        using ForwardingCheckObserver::ForwardingCheckObserver;
        void onItem(const std::string& name) override {
            if (name.starts_with(kRoot))
                ForwardingCheckObserver::onItem(name);
        }
        void onFinished(const ui::CheckTotals& totals) override {
            ui::CheckTotals own = totals;
            own.listed -= kOtherRecords;
            if (!own.cancelled) {
                own.checked -= kOtherRecords;
                own.identical -= kOtherRecords;
            }
            ForwardingCheckObserver::onFinished(own);
        }
    };

    static std::string recorded(const std::string& name) { return "recorded " + name; }
    static std::string changed(const std::string& name) { return "changed " + name; }

    mutable RegistryFixture fixture_;
};

} // namespace

namespace testsupport {
INSTANTIATE_TYPED_TEST_SUITE_P(Registry, CheckerSuite, RegistryRow);
}
