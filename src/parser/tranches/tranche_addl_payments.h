// Additional payments of tranches: more than one payment in a period, reported by an update
// file either explicitly,
//
//     TRANCHE_ADDLPMT_INFO "A" PAYMENT_DATE 20240215 INTPMT 120.5 PRINPMT 1000
//     TRANCHE_ADDLPMT_INFO NA
//
// or implicitly by a two-in-one update file, whose TRANCHE FACTOR records between CDU_START
// and CDU_END are read a second time (mode 3) as additional payments of their tranches. Both go
// to the tranche's reported history (clock/reported_history.h) at the update file's period.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_ADDLPMT_UNKNOWN_TRANCHE[]; // tranche name

// The handler of a TRANCHE_ADDLPMT_INFO record. Any such record, NA too, stops the second pass
// of its update file.
int cm_pars_tranche_addlpmt_info(cmop deal, int32_t rectype);

// One record of a tranche identifier section for the tranche. In mode 3 the record is read into
// a scratch tranche under an error trap of its own: its reported values become an additional
// payment of the tranche and nothing else of the tranche changes; an error raised while it is
// read drops the record without a message. Other modes read it into the tranche.
void pars_1tr_cusips_etc_addlpmt_cdu(cmop deal, trp t, int32_t mode);

// What the trap of one mode-3 record holds: the trap it replaced and the frame it leaves for.
struct cm_addlpmt_trap {
  cmo_errtrap_fcn saved_fcn;
  void *saved_arg;
  cmo_entry_frame *frame;
};

// The error trap of mode 3 (`arg` is its cm_addlpmt_trap): parse errors of the record (fatal and graded) leave it for the trap's
// frame, silently; anything else (a read failure) goes on to the trap it replaced.
int cm_pars_addlpmt_cdu_errdie_trap(cmop deal, void *arg, int32_t code, const char *message,
                                    int32_t a, int32_t b);
