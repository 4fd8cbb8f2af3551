// Benefit-program lists of loans (see parser/features/benefit_program_lists.h).
#include "parser/features/benefit_program_lists.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

// Reads a loan's benefit programs with their eligibility fractions, resolves each name to a
// program record, and checks the chosen programs against each other. Two entry points make the
// list on need, one for the servicing record and one for the student-loan record, and hand it to
// the same reader. The list is a pair of parallel vectors ended by a null program, so `programs`
// and `fracs` must change together. It holds pointers, so a value corrected by the cross-check
// changes the program record itself, not a copy kept for the loan.
const char CMO_MSG_BP_ELIGIBILITY[] = "Eligibility percentage must be between 0 and 100";
const char CMO_MSG_BP_BAD_NAME[] = "bad %sBENEFIT_PROGRAM name - \"%s\"";
const char CMO_MSG_BP_TWICE[] = "%sBENEFIT_PROGRAM \"%s\" defined twice with different eligibility frac";
const char CMO_MSG_BP_BALRED_AMORT[] =
    "For deal %.200s BALRED benefit programs \"%s\" and \"%s\" starting at the same month must "
    "have the same amortization type (RECAST or NONE)";
const char CMO_MSG_BP_BALRED_TIMING[] =
    "For deal %.200s BALRED benefit programs \"%s\" and \"%s\" starting at the same month must "
    "have the same timing type (FRONT or BACK)";
const char CMO_MSG_BP_RATERED_AMORT[] =
    "For deal %.200s RATERED benefit programs \"%s\" and \"%s\" must have the same amortization "
    "type (RECAST or NONE)  ";

namespace {

// Formats the message into the error record's buffer without raising it; returns 1.
__attribute__((format(printf, 2, 3))) int32_t leave_message(cmop deal, const char *fmt, ...) {
  char text[CMO_MSGBUF_SIZE];
  va_list args;
  va_start(args, fmt);
  // A text longer than the buffer is cut but still terminated. The fixed result of 1 lets callers
  // return this call directly as their failure code.
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  cm_msgbuf_set(cm_thread_get_cmoerrp(deal), text);
  return 1;
}

// The chosen programs in list order: balance reductions starting in one month agree on their
// amortisation type and timing, rate reductions on the first one's amortisation type. After a
// skipped error (or below SERIOUS for rate reductions) the later program takes the earlier
// one's value.
void check_chosen(cmop deal, cm_loan_bp_list *list) {
  const char *dname = deal->deal_name.c_str();
  cmobpp *first_rate = nullptr;
  for (size_t i = 0; i < list->programs.size() && list->programs[i]; ++i) {
    cmobpp *p = list->programs[i];
    if (p->kind == CMO_BP_RATE_REDUCTION) {
      // Rate reductions are compared whatever their start month. Comparing with the first is
      // enough, because each later one is made to match it.
      if (!first_rate) {
        first_rate = p;
      } else if (p->amort != first_rate->amort) {
        cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_BP_RATERED_AMORT, dname,
                          first_rate->name.c_str(), p->name.c_str());
        p->amort = first_rate->amort;
      }
      continue;
    }
    if (p->kind != CMO_BP_BALANCE_REDUCTION) continue;
    // Looking back only at earlier programs meets each pair once. For balance reductions starting
    // in months 3, 5 and 3, only the third finds a partner, the first.
    for (size_t j = 0; j < i; ++j) {
      cmobpp *e = list->programs[j];
      if (e->kind != CMO_BP_BALANCE_REDUCTION || e->start_month != p->start_month) continue;
      if (e->amort != p->amort) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BP_BALRED_AMORT, dname, e->name.c_str(),
                   p->name.c_str());
        p->amort = e->amort;
      }
      if (e->timing != p->timing) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BP_BALRED_TIMING, dname, e->name.c_str(),
                   p->name.c_str());
        p->timing = e->timing;
      }
    }
  }
}

// A double-quoted program name (as written).
std::string program_name(cmop deal) {
  char *text = nullptr;
  pars_skip_blanks(deal);
  cm_pars_quoted_string(deal, &text, 1, 1, "BENEFIT_PROGRAM", "name");
  // The name is copied out before its buffer is released; a missing text becomes an empty name.
  std::string name = text ? text : "";
  cmo_release(deal, text);
  return name;
}

} // namespace

int32_t cm_fill_loan_benefit_program_vectors(cmop deal, int32_t stl, const char *name,
                                             double frac, cm_loan_bp_list *list) {
  // The value is a fraction although the message speaks of a percentage: 0.25 passes, 25 is
  // refused, and both 0 and 1 are allowed.
  if (frac < 0.0 || frac > 1.0) return leave_message(deal, "%s", CMO_MSG_BP_ELIGIBILITY);
  const char *prefix = stl ? "STL_" : "";
  cmobpp *p = cm_find_cmobpp_from_name(deal, name, 0);
  // A program of the other kind is refused like an unknown name. Comparing both flags with 0 makes
  // different nonzero values count as equal.
  if (!p || (p->stl != 0) != (stl != 0)) return leave_message(deal, CMO_MSG_BP_BAD_NAME, prefix, name);
  size_t slot = 0;
  for (; slot < list->programs.size() && list->programs[slot]; ++slot) {
    if (list->programs[slot] != p) continue;
    // The first entry stands in either case: 0.5 followed by 0.5 passes, while 0.5 followed by
    // 0.25 is refused and leaves 0.5 in the list.
    if (list->fracs[slot] == frac) return 0;
    return leave_message(deal, CMO_MSG_BP_TWICE, prefix, name);
  }
  // The list has room for every program of the deal plus its terminator.
  if (slot + 1 >= list->programs.size()) {
    // Keeps a null slot after the new entry, since the loops take it as the end. With two entries
    // in vectors of size 3, slot is 2, 3 >= 3 holds, and the size becomes 4, leaving index 3 as
    // the terminator.
    list->programs.resize(slot + 2, nullptr);
    list->fracs.resize(slot + 2, 0.0);
  }
  list->programs[slot] = p;
  list->fracs[slot] = frac;
  return 0;
}

void cm_pars_loan_bp_list(cmop deal, pool *pip, cm_loan_bp_list *list) {
  const size_t room = deal->benefit_programs.list.size() + 1;
  list->programs.assign(room, nullptr);
  list->fracs.assign(room, 0.0);
  const cmpiserv *serv = pip->pi_cmpiservp;
  // Decides which kind of program names this list accepts.
  const int32_t stl = serv && serv->cmpiserv_pistlp ? 1 : 0;
  do {
    pars_skip_blanks(deal);
    // The fraction may be left out: a quote at the cursor means the name stands alone and counts
    // in full. The list "A" & 0.5 "B" gives 1.0 and 0.5.
    const double frac = pars_peek_char(deal, '"') ? 1.0 : pars_dbl(deal);
    const std::string name = program_name(deal);
    if (cm_fill_loan_benefit_program_vectors(deal, stl, name.c_str(), frac, list)) {
      // Copied so that the argument does not point into the message buffer while the error is
      // raised. The "%s" format keeps a percent sign in a program name from being read as a
      // conversion.
      const std::string message = cm_thread_get_cmoerrp(deal)->msgbuf;
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", message.c_str());
    }
    pars_skip_blanks(deal);
  } while (pars_maybe_char(deal, '&'));
  // Waits for the whole list, because the check compares programs with each other.
  check_chosen(deal, list);
}

void cm_pars_loan_bp_info(cmop deal, pool *pip) {
  cmpiserv *serv = cm_get_piserv(deal, pip);
  if (!serv) return;
  if (!serv->cmpiserv_bpp) serv->cmpiserv_bpp = cm_new_loan_bp_list(deal);
  if (cm_loan_bp_list *list = cm_pool_bp_list(serv)) cm_pars_loan_bp_list(deal, pip, list);
}

// The list comes from `stl`, but the kind of names accepted is taken from the pool's servicing
// record, so the student-loan record must already be attached there for STL programs to be
// accepted.
void cm_pars_student_loan_benefit_program(cmop deal, pool *pip, pistl *stl) {
  if (!stl->pistl_bpp) stl->pistl_bpp = cm_new_loan_bp_list(deal);
  if (stl->pistl_bpp) cm_pars_loan_bp_list(deal, pip, stl->pistl_bpp);
}
