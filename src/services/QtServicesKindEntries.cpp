#include "frames/ListKindPlugIn.h"
#include "services/CServcreate.h"
#include "services/CServscheck.h"
#include "services/CServview.h"
#include "services/ServiceChecker.h"
#include "services/ServiceComponent.h"
#include "services/ServiceCreation.h"
#include "services/ServicePass.h"
#include "services/ServicesKindEntries.h"

namespace services {

namespace {

inline constexpr std::string_view kCheckTitle = "Checking All Services In Services Database: ";
// The window pass shows two windows, as designed: the outer one over the whole pass, whose bar
// fills at its end, and the services window with the counts, the bar and the Cancel that stops
// the pass.
inline constexpr std::string_view kPassOuterTitle = "Checking All Files In Services Database: ";

using Source = std::unique_ptr<platform::ServiceSource>;

// One check's comparison of the services listed now, shown in the check window.
struct CheckNow {
    explicit CheckNow(Source made) : source(std::move(made)), comparison(*source, &show) {}

    Source source;
    ProgressServiceShow show{kCheckWindowIds};
    ServiceChecker comparison;
};

} // namespace

frames::KindPlugIn PlugIn(ServiceSourceMaker makeSource) {
    if (!makeSource)
        makeSource = [] { return platform::MakeServiceSource(); };
    return frames::ListKindPlugIn<CheckNow, Source>(
        {.kind = session::Kind::Services,
         .checkWindow = frames::WindowOf<CServscheck>(kCheckTitle, 0, kCheckWindowCompletion),
         .compare =
             [makeSource](const frames::KindRun&) {
                 return std::make_unique<CheckNow>(makeSource());
             },
         .report = ServiceReportFormat(),
         .log = ServiceLogFormat(),
         .passOuterTitle = std::string(kPassOuterTitle),
         .checkComponent =
             [](const frames::KindRun& run, const Source& source,
                const session::ComponentContext& component) {
                 CheckCompleteServicesComponent(
                     component, {.store = run.store, .settings = run.settings, .source = *source});
             },
         .creationWindow = frames::WindowOf<CServcreate>(kCreationTitle),
         .readMachine = [makeSource](const frames::KindRun&) { return makeSource(); },
         .createDatabase =
             [](const frames::KindRun& run, const Source& source, const std::string& path,
                ui::Progress& window) {
                 CreateServicesDatabase(path, {run.store, run.settings, *source, window});
             },
         .createComponent =
             [](const frames::KindRun& run, const Source& source,
                const session::ComponentContext& component) {
                 CreateCompleteServicesComponent(component, {run.store, run.settings, *source});
             },
         .reportView = CServview::Register});
}

} // namespace services
