#pragma once

#include <string_view>

// The fixed words of a service record. Stored databases carry them, blanks and all, so they never
// change: every type and control word ends in two blanks, except "ADAPTER".
namespace services::ServiceWordTables {

// Type words.
inline constexpr std::string_view kKernelDriver = "KERNEL DRIVER  ";
inline constexpr std::string_view kFileSystemDriver = "FILE SYSTEM DRIVER  ";
inline constexpr std::string_view kAdapter = "ADAPTER";
inline constexpr std::string_view kRecognizerDriver = "RECOGNIZER DRIVER  ";
inline constexpr std::string_view kOwnProcess = "OWN PROCESS  ";
inline constexpr std::string_view kShareProcess = "SHARE PROCESS  ";
inline constexpr std::string_view kInteractiveProcess = "INTERACTIVE PROCESS  ";

// State words; the report view knows a services report by them.
inline constexpr std::string_view kStopped = "STOPPED";
inline constexpr std::string_view kStartPending = "START PENDING";
inline constexpr std::string_view kStopPending = "STOP PENDING";
inline constexpr std::string_view kRunning = "RUNNING";
inline constexpr std::string_view kContinuePending = "CONTINUE PENDING";
inline constexpr std::string_view kPausePending = "PAUSE PENDING";
inline constexpr std::string_view kPaused = "PAUSED";
inline constexpr std::string_view kStateWords[] = {
    kStopped, kStartPending, kStopPending, kRunning, kContinuePending, kPausePending, kPaused};

// Accepted-control words, in the order a record lists them.
inline constexpr std::string_view kAcceptStop = "ACCEPT STOP  ";
inline constexpr std::string_view kAcceptPauseContinue = "ACCEPT PAUSE CONTINUE  ";
inline constexpr std::string_view kAcceptShutdown = "ACCEPT SHUTDOWN  ";
inline constexpr std::string_view kAcceptParamChange = "ACCEPT PARAMCHANGE  ";
inline constexpr std::string_view kAcceptNetBindChange = "ACCEPT NETBINDCHANGE  ";

// Start-type words.
inline constexpr std::string_view kBootStart = "BOOT START";
inline constexpr std::string_view kSystemStart = "SYSTEM START";
inline constexpr std::string_view kAutoStart = "AUTO START";
inline constexpr std::string_view kDemandStart = "DEMAND START";
inline constexpr std::string_view kDisabled = "DISABLED";

// Error-control words.
inline constexpr std::string_view kErrorIgnore = "ERROR IGNORE";
inline constexpr std::string_view kErrorNormal = "ERROR NORMAL";
inline constexpr std::string_view kErrorSevere = "ERROR SEVERE";
inline constexpr std::string_view kErrorCritical = "ERROR CRITICAL";

// Whether a field holds one of the state words.
constexpr bool IsStateWord(std::string_view field) {
    for (std::string_view word : kStateWords)
        if (word == field)
            return true;
    return false;
}

} // namespace services::ServiceWordTables
