// Additional payments of tranches (see parser/tranches/tranche_addl_payments.h).
#include "parser/tranches/tranche_addl_payments.h"

#include <string>

#include "clock/deal_clock.h"
#include "clock/reported_history.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/tranche_id_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/threads/thread_access.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/tranche_declarations.h"
#include "parser/tranches/tranche_identifiers.h"

// Records extra payments of a tranche by two routes. An explicit record is gathered into a local
// array of values and then written to the tranche's history at the update file's period. An
// implicit one is parsed into a scratch tranche, with the real tranche passed alongside, under a
// temporary error trap that abandons the record by throwing to the enclosing frame.
const char CMO_MSG_ADDLPMT_UNKNOWN_TRANCHE[] = "TRANCHE_ADDLPMT_INFO: unknow tranche name \"%s\"";

namespace {

// The keywords of TRANCHE_ADDLPMT_INFO (index = code).
const char *const addlpmt_keywords[] = {"PAYMENT_DATE", "INTPMT", "PRINPMT", nullptr};

// The scratch tranche of one record: the tranche's name and first block link (RECORD_DATE reads
// the block's pay day), its own reported values; released on every way out.
struct scratch_tranche {
  cmop deal;
  trp t;
  scratch_tranche(cmop d, trp real) : deal(d), t(cmo_alloc_record<tranche>(d)) {
    if (!t) return;
    cm_trname_cpy(deal, &t->t_name, &real->t_name, 1);
    // Starts with no reported values, so that only what this record gives can count as its
    // payment.
    cm_reset_t_reported(deal, t);
    t->t_kind = real->t_kind;
    if (real->t_blocks && (t->t_blocks = cmo_alloc_record<trblk>(deal))) {
      t->t_blocks->blk_no = real->t_blocks->blk_no;
      // Only the link is new; the block it points to is the real tranche's own.
      t->t_blocks->blk = real->t_blocks->blk;
      t->t_nblocks = 1;
    }
  }
  ~scratch_tranche() { cmo_free_tranche(deal, &t); }
  scratch_tranche(const scratch_tranche &) = delete;
  scratch_tranche &operator=(const scratch_tranche &) = delete;
};

// Puts the deal's trap back on every way out.
struct trap_restore {
  cmop deal;
  cmo_errtrap_fcn fcn;
  void *arg;
  ~trap_restore() {
    deal->errtrap = fcn;
    deal->errtrap_arg = arg;
  }
};

// The keywords of a TRANCHE_ADDLPMT_INFO record into the values; false when the matcher's error
// came back.
bool pars_addlpmt_keywords(cmop deal, double values[6]) {
  // Slot 0 takes interest, 1 principal and 5 the date; a repeated keyword overwrites its slot.
  // INTPMT 120.5 PRINPMT 1000 sets values[0] to 120.5 and values[1] to 1000, and slots 2 to 4 stay
  // not reported.
  while (!pars_at_record_end(deal)) {
    const int32_t code = pars_ith_name_from_list2(deal, addlpmt_keywords, 0, 1, 2, -1);
    pars_skip_blanks(deal);
    switch (code) {
    case 0: values[5] = pars_date_chk_errlevel(deal, 0); break;
    case 1: values[0] = pars_dbl(deal); break;
    case 2: values[1] = pars_dbl(deal); break;
    default: return false;
    }
  }
  return true;
}

} // namespace

int cm_pars_addlpmt_cdu_errdie_trap(cmop deal, void *arg, int32_t code, const char *message,
                                    int32_t a, int32_t b) {
  const cm_addlpmt_trap *trap = static_cast<const cm_addlpmt_trap *>(arg);
  if (code < 0)
    return trap->saved_fcn ? trap->saved_fcn(deal, trap->saved_arg, code, message, a, b) : 0;
  // The old trap goes back before the throw, so an error raised during unwinding no longer reaches
  // this one, whose argument lives on the stack being left.
  deal->errtrap = trap->saved_fcn;
  deal->errtrap_arg = trap->saved_arg;
  throw cmo_jump{CMO_JUMP_PARSE, trap->frame};
}

void pars_1tr_cusips_etc_addlpmt_cdu(cmop deal, trp t, int32_t mode) {
  if (mode != CMO_TR_IDS_ADDL_FACTOR) {
    pars_1tr_cusips_etc(deal, t, mode, nullptr);
    return;
  }
  // Built outside the frame, so the scratch tranche outlives a jump out of the parse and is still
  // released when this function returns.
  scratch_tranche scratch(deal, t);
  if (!scratch.t) return;
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  cm_run_in_frame(e, [&] {
    cm_addlpmt_trap trap{deal->errtrap, deal->errtrap_arg, e->jmpbuf};
    // Covers the normal return as well, where the trap function never ran to put the old trap
    // back.
    const trap_restore restore{deal, trap.saved_fcn, trap.saved_arg};
    deal->errtrap = &cm_pars_addlpmt_cdu_errdie_trap;
    deal->errtrap_arg = &trap;
    pars_1tr_cusips_etc(deal, scratch.t, mode, t);
  });
}

int cm_pars_tranche_addlpmt_info(cmop deal, int32_t) {
  // Cleared before anything is read, so the early returns below, for NA or an unknown tranche,
  // have the same effect.
  deal->hdr.two_in_one_cdu = 0;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NA")) return 0;
  cm_pars_tmp_trname(deal);
  const std::string name = cm_longname(&deal->items.tmp_trname);
  trp t = get_tranche_trp_choice(deal, name.c_str());
  if (!t) {
    cm_graded_errdief(deal, 12, CMO_MSG_ADDLPMT_UNKNOWN_TRANCHE, name.c_str());
    return 0;
  }
  double values[6] = {CMO_NOT_REPORTED, CMO_NOT_REPORTED, CMO_NOT_REPORTED,
                      CMO_NOT_REPORTED, CMO_NOT_REPORTED, 0.0};
  // Nothing of the tranche has been touched yet, so a record with a bad keyword leaves its history
  // as it was.
  if (!pars_addlpmt_keywords(deal, values)) return 0;
  cm_alloc_hist_pmts(deal, t);
  cm_fill_t_hist_vreported(deal, t, cm_cdu_date_to_curper(deal, deal->clock.cdu_date), values, 1);
  return 0;
}
