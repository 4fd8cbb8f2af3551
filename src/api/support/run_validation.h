// The check a run entry makes of its tranche before a run starts.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Refuses, with messages beginning with `caller`: tranche 0 of a deal without a residual
// ("%.500s can't get tranche number 0; deal has no residual"), a tranche above the last
// ("%.500s tranche number(%d) > ntranches(%d) ") and a deal parsed for information only
// ("%.500s is not allowed for INFO-ONLY deals (ocmo_no_payrules_modeled=TRUE)"). A tranche number
// below 0 skips the tranche checks. For a top deal every deal of the tree then points both its
// balloon-extension records at the shared empty one. Returns 1, or 0 when a refusal came back.
int cmoi_validate_cashflows_parameters(cmop deal, int32_t trno, const char *caller);

// Refuses, with a message beginning with `caller`, a tranche of the deal that is supported by
// groups the deal did not parse fully, or by groups that the deal's partial latest update does
// not carry: "... is supported by groups unavailable in partial CDU ..." when the settings'
// altu_single_tranche_only is "*", else "... is supported by groups not fully parsed when ..."
// with that setting (or NULL). A deal is parsed whole here and a partial update that leaves out
// a group of the deal is refused at open, so an opened deal passes; the checks stay so that no
// call goes on with a tranche whose collateral is not up to date. A missing tranche is the
// caller's to refuse. Returns 1, or 0 when a refusal came back.
int cmoi_validate_for_single_tranche_only_group(cmop deal, int32_t trno, const char *caller);
