/*
 * Supplies the texts and options of the complete system's backup choice to CAddall, which does all
 * the work.
 */
#include "completesystem/CCompcreate.h"

// The fields are set by designated initialisers, which must follow the order in which the base's
// parameter type declares them; a field left out takes its default.
CCompcreate::CCompcreate(QWidget* parent)
    : CAddall({.title = "Create Complete System Database.",
               .helpTopic = "compcreate.html",
               .objectName = "compcreate",
               .caption = "Create Complete System Database.",
               .radios = {"Don't backup every file.  [ Fast. Will detect all modifications to "
                          "your system. File restoration unavailable ].",
                          "Backup every file. [ Slower. Will detect all modifications to your "
                          "system. File restoration enabled ]. ",
                          "Backup every file and encrypt backup files. [ Slower. Will detect all "
                          "modifications to your system.\n File restoration enabled. Secure "
                          "backup files - 256 bit AES encryption ]."},
               .offersNotify = false},
              parent) {}
