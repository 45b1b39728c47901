#include "services/ServiceCreation.h"

#include "database/ComponentFile.h"
#include "services/ServiceEnumeration.h"
#include "session/StoreContext.h"
#include "store/StoredDatabase.h"
#include "ui/Progress.h"
#include "ui/PumpPacer.h"

#include <functional>
#include <optional>
#include <vector>

namespace services {

namespace {

// Lines gathered before they go to the stored database together.
constexpr size_t kAppendBytes = 1 << 20;

// What a services database and a complete system's services component tell apart in their
// creation.
struct CreationPlan {
    // The stored file the records go to.
    std::string file;
    ServiceCreationFields fields;
    // The standalone creation honours Cancel between services; a component only pumps.
    bool cancellable = true;
    // Shown in the name field once every service is listed.
    std::optional<std::string_view> listedText = std::nullopt;
    // What goes when the creation ends short: the database, or the whole complete system.
    std::string family;
    session::Kind familyKind;
    // Puts the stored file into place with its sealed record and its backup copy, in one commit.
    std::function<void(store::StoredDatabase& out, const database::CreationCommitPlace& target)>
        commit;
    std::optional<int> completeMark = std::nullopt;
    bool awaitOk = true;
};

// Lists the services and appends each record to out, showing the count of full records, paced by
// time. False when the user cancelled between services.
bool AppendServiceRecords(const CreationPlan& plan, platform::ServiceSource& source,
                          ui::Progress& progress, store::StoredDatabase& out) {
    const ServiceCreationFields& fields = plan.fields;
    const std::vector<ServiceEntry> entries = ListServicesToStore(source);
    ui::PumpPacer shown;
    std::string lines;
    std::string name;
    std::string file;
    size_t total = 0;
    const auto show = [&] {
        progress.setText(fields.total, std::to_string(total));
        progress.setText(fields.name, name);
        progress.setText(fields.file, file);
    };
    for (const ServiceEntry& entry : entries) {
        if (shown.due()) {
            shown.restart();
            show();
            if (!plan.cancellable)
                progress.pump();
            else if (progress.checkCancel())
                return false;
        }
        ServiceRecord record = BuildServiceRecord(source, entry);
        if (record.configurationRead) {
            ++total;
            name = record.name;
            file = record.binaryPath;
        }
        lines += record.text();
        lines += "\r\n";
        if (lines.size() >= kAppendBytes) {
            out.append(lines);
            lines.clear();
        }
    }
    out.append(lines);
    show();
    if (plan.listedText)
        progress.setText(fields.name, std::string(*plan.listedText));
    return true;
}

// The one creation of a services file: the records, the commit, and the end the plan asks for.
database::CreationResult CreateServices(const CreationPlan& plan,
                                        const ServiceCreationContext& context) {
    const session::StoreContext& store = context.store;
    ui::Progress& progress = context.progress;
    const ServiceCreationFields& fields = plan.fields;
    std::optional<store::StoredDatabase> out;
    const auto fill = [&](const database::CreationCommitPlace& target) {
        database::OpenFilledDatabase(out, plan.file, store, progress, target.copies);
        if (fields.status != 0)
            progress.setText(fields.status, "");
        if (!AppendServiceRecords(plan, context.source, progress, *out))
            return false;
        progress.pump();
        plan.commit(*out, target);
        return true;
    };
    return database::RunFilledCreation(plan.family, plan.familyKind, store, context.settings,
                                       progress,
                                       {.fill = fill,
                                        .dropPlainCopies = [&] { out.reset(); },
                                        .completeFields = {fields.file, fields.total, fields.name},
                                        .completeMark = plan.completeMark,
                                        .awaitOk = plan.awaitOk});
}

} // namespace

database::CreationResult CreateServicesDatabase(const std::string& path,
                                                const ServiceCreationContext& context) {
    return CreateServices(
        {.file = path,
         .fields = kCreationWindowFields,
         .family = path,
         .familyKind = session::Kind::Services,
         .commit =
             [](store::StoredDatabase& out, const database::CreationCommitPlace& target) {
                 out.commit(target.index, target.copies);
             }},
        context);
}

database::CreationResult CreateCompleteServicesComponent(const session::ComponentContext& run,
                                                         const ServiceComponentSetup& setup) {
    const session::Component& part = session::ComponentOf(session::Kind::Services);
    const database::CreationResult result = CreateServices(
        {.file = run.completeSystemPath + std::string(part.letter),
         .fields = kComponentFields,
         .cancellable = false,
         .listedText = database::kCreationAllDrivesText,
         .family = run.completeSystemPath,
         .familyKind = session::Kind::CompleteSystem,
         .commit =
             [&part](store::StoredDatabase& out, const database::CreationCommitPlace& target) {
                 database::FinishComponentFile(out, part, target.index, target.copies);
             },
         .completeMark = ui::progress_ids::kServicesMark,
         .awaitOk = false},
        {setup.store, setup.settings, setup.source, run.progress});
    // The complete system is not whole without this component: the driver creates nothing more.
    if (result != database::CreationResult::Created)
        run.cancel.creationCancelled = true;
    return result;
}

} // namespace services
