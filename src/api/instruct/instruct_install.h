// Where the INSTRUCT layer plugs into the layers below it: the parse driver's handler table of a
// deal opened through the public interface (the built-in handlers with the INSTRUCT writers in
// their slots, so that a deal described by the caller's INSTRUCT callbacks is read from the
// writers' text, and the MBSPOOL record's handler of a deal of one agency pool), the index
// look-up's question to the caller's index function, and the deal teardown's release of pending
// INSTRUCT records.
#pragma once

#include "parser/driver/drive_slots.h"

// Built on first use and never changed afterwards (deals parsed on several threads share it).
const cm_drive_slots &cm_instruct_drive_slots();

// Installs the index look-up's and the teardown's hooks (once for the process).
void cm_install_instruct_services();
