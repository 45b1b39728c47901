/*
 * Turns a plug-in into slots of the host's kind table. RegisterKind wraps each step the plug-in
 * gives in a lambda that supplies the host, and KindRunOf gathers the store and settings that one
 * run works with.
 */
#include "frames/KindPlugIn.h"

#include "windows/ShellHost.h"

namespace frames {

KindRun KindRunOf(KindHost& host) {
    return {host.store(), host.settings()};
}

KindRun KindRunOf(KindHost& host, const session::ComponentContext& component) {
    return {session::ComponentStore(host.store(), component), host.settings()};
}

void RegisterKind(ShellHost& shell, const KindPlugIn& plugIn) {
    KindHost& host = shell;
    if (plugIn.reportView)
        plugIn.reportView(shell);
    session::KindEntryPointTable& table = host.kindEntryPoints();
    session::KindEntryPoints entries = table.of(plugIn.kind);
    if (plugIn.create)
        entries.create = [&host, create = plugIn.create](const std::string& path) {
            create(host, path);
        };
    if (plugIn.check)
        entries.check = [&host, check = plugIn.check] { check(host); };
    // step is copied into the slot, which therefore doesn't need plugIn to outlive this call.
    const auto bound = [&host](const KindPlugIn::ComponentStep& step) {
        return [&host, step](const session::ComponentContext& run) { step(host, run); };
    };
    if (plugIn.componentCreate)
        entries.componentCreate = bound(plugIn.componentCreate);
    if (plugIn.componentCheck)
        entries.componentCheck = bound(plugIn.componentCheck);
    table.registerKind(plugIn.kind, std::move(entries));
    // Follows registerKind because RegisterKindPasses starts from the row now in the table;
    // entries was copied before the pass slots were filled.
    if (plugIn.passes.logged)
        RegisterKindPasses(host, plugIn.kind, plugIn.passes);
    shell.KindRegistered();
}

} // namespace frames
