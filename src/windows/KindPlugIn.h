#pragma once

#include "windows/KindHost.h"

// A kind of database as the shell registers it: its report view in the frame's table, and its
// work (creation, standalone and component checks, scheduled passes with their windows) in the
// host's entry table. Each kind gives one; the shell registers them all the same way, so a new
// kind writes no frame code.
struct KindPlugIn {
    // Makes the kind's report view the one shown for its reports; none while the kind has none.
    void (*registerView)(ViewFrame& frame) = nullptr;
    void (*registerWork)(KindHost& host) = nullptr;

    void registerIn(KindHost& host) const {
        if (registerView)
            registerView(host);
        registerWork(host);
    }
};
