#pragma once

#include "platform/FileError.h"

#include <cstdint>
#include <string>

// What a checker tells whoever acts on its findings. The checker of each kind compares what was
// recorded with what is there now and reports every item here; the observer decides what a change
// leads to (a prompt, a log line, a line of a report) and the checker carries out the update it
// asks for, so every way of checking shares one comparison.
namespace ui {

enum class CheckDecision {
    Keep,                 // the recorded item stays as it was
    Update,               // the recorded item becomes what was found
    UpdateAndRenewBackup, // and, for a kind that keeps one, so does its backup copy
};

struct CheckTotals {
    int64_t listed = 0;
    int64_t checked = 0; // checked and identical are counted only for a check that ran to its end
    int64_t changed = 0;
    int64_t identical = 0;
    int64_t unchecked = 0;
    bool cancelled = false;
};

// Change holds the facts of one changed item of the checker's kind.
template <class Change> class CheckObserver {
public:
    virtual ~CheckObserver() = default;

    // The checker takes up the item of this name.
    virtual void onItem(const std::string& name) = 0;
    // bytesRead of the item in hand have been read so far.
    virtual void onRead(uint64_t bytesRead) = 0;
    // Asked between reads: true stops the check where it stands.
    virtual bool cancelRequested() = 0;
    virtual CheckDecision onChange(const Change& change) = 0;
    // The item could not be read, so it was not compared.
    virtual void onUnreadable(const std::string& name, const platform::FileError& error) = 0;
    // The checker takes up one of the entries it stored, where its items are not those entries
    // (a listing of now, matched with the stored ones by name).
    virtual void onStoredEntry() {}
    // Called once, when the check ends or is cancelled.
    virtual void onFinished(const CheckTotals& totals) = 0;
};

// Passes everything on to another observer; a subclass adds to what it hears.
template <class Change> class ForwardingCheckObserver : public CheckObserver<Change> {
public:
    explicit ForwardingCheckObserver(CheckObserver<Change>& to) : to_(to) {}

    void onItem(const std::string& name) override { to_.onItem(name); }
    void onRead(uint64_t bytesRead) override { to_.onRead(bytesRead); }
    bool cancelRequested() override { return to_.cancelRequested(); }
    CheckDecision onChange(const Change& change) override { return to_.onChange(change); }
    void onUnreadable(const std::string& name, const platform::FileError& error) override {
        to_.onUnreadable(name, error);
    }
    void onStoredEntry() override { to_.onStoredEntry(); }
    void onFinished(const CheckTotals& totals) override { to_.onFinished(totals); }

private:
    CheckObserver<Change>& to_;
};

} // namespace ui
