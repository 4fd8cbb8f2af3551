// The REVERSE_MORTGAGE clause (see parser/features/reverse_mortgages.h).
#include "parser/features/reverse_mortgages.h"

#include "deal/errors/graded_errors.h"
#include "parser/features/keyword_clauses.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

// Reads a loan's reverse-mortgage terms keyword by keyword into its main record and, when
// initial-period data appears, builds a second record from it. The entry function presets the main
// record, then a keyword loop hands each code to the clause object. Initial-period values wait in
// that object until the loop ends, because the second record starts as a copy of the main terms
// and these may still change while keywords are being read.
const char *const cm_reverse_mortgage_list[] = {
    "TYPE",           "MIP_RATE",        "GROWTH_RATE",   "MAX_CLAIM_AMOUNT", "SERVICING_FEE",
    "SCHED_PMT_TERM", "SCHED_PMT",       "PRINCIPAL_LIMIT", "AVAILABLE_LOC",  "INIT_PER_LEN",
    nullptr};

const char CMO_MSG_RML_SERVFEE_NEG[] = "SERVICING_FEE can't be negative";
const char CMO_MSG_RML_PRINCIPAL_NEG[] = "PRINCIPAL_LIMIT can't be negative";
const char CMO_MSG_RML_LOC_NEG[] = "AVAILABLE_LOC can't be negative";
const char CMO_MSG_RML_INIT_PER_LEN[] = "INIT_PER_LEN must be positive";
const char CMO_MSG_RML_MISSING_TYPE[] = "missing reverse mortgage TYPE";
const char CMO_MSG_RML_LOC_MISSING[] = "AVAILABLE_LOC is missing";

namespace {

// Each code is the position of its word in cm_reverse_mortgage_list, so both must keep the same
// order.
enum : int32_t {
  K_TYPE, K_MIP_RATE, K_GROWTH_RATE, K_MAX_CLAIM_AMOUNT, K_SERVICING_FEE, K_SCHED_PMT_TERM,
  K_SCHED_PMT, K_PRINCIPAL_LIMIT, K_AVAILABLE_LOC, K_INIT_PER_LEN,
};

constexpr int32_t kMatchWholeWord = 2; // the type word
// Compared exactly, which works because it is only assigned, never computed; a given value of 0
// still counts as given.
constexpr double kInitUnset = -1e20;

struct clause {
  cmop deal;
  pirml *r;
  pirml_terms init{};       // the initial period's values, collected as they come
  bool has_init = false;

  // Only the first call sets the marks; a later one, as for INIT_PER_LEN after SCHED_PMT INIT 500,
  // must not wipe the 500.
  void start_init() {
    if (has_init) return;
    has_init = true;
    init.pirml_sched_pmt = kInitUnset;
    init.pirml_available_loc = kInitUnset;
  }
  // The value of a keyword that INIT may follow: into the initial period's slot after INIT.
  double value_or_init(double pirml_terms::*field) {
    pars_skip_blanks(deal);
    const bool initial = pars_maybe_word(deal, "INIT") != 0;
    if (initial) start_init();
    const double v = pars_dbl(deal);
    pirml_terms &target = initial ? init : *r;
    target.*field = v;
    return v;
  }
  void type() {
    pars_skip_blanks(deal);
    pars_exact_char(deal, '"');
    const int32_t t = pars_ith_name_from_list2(deal, cm_rml_type_list, 0, 1, kMatchWholeWord, -1);
    pars_exact_char(deal, '"');
    // Otherwise the type stays as it was, and finish() treats 0 as missing.
    if (t > 0) r->pirml_type = t;
  }

  void keyword(int32_t code) {
    switch (code) {
    case K_TYPE: type(); break;
    case K_MIP_RATE: r->pirml_mip_rate = pars_dbl(deal); break;
    case K_GROWTH_RATE: r->pirml_growth_rate = pars_dbl(deal); break;
    case K_MAX_CLAIM_AMOUNT: r->pirml_max_claim_amount = pars_dbl(deal); break;
    case K_SERVICING_FEE:
      r->pirml_servicing_fee = pars_dbl(deal);
      if (r->pirml_servicing_fee < 0.0) {
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_RML_SERVFEE_NEG);
        r->pirml_servicing_fee = 0.0;
      }
      break;
    case K_SCHED_PMT_TERM: r->pirml_sched_pmt_term = pars_longint(deal); break;
    case K_SCHED_PMT: value_or_init(&pirml_terms::pirml_sched_pmt); break;
    case K_PRINCIPAL_LIMIT:
      r->pirml_principal_limit = pars_dbl(deal);
      if (r->pirml_principal_limit < 0.0)
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RML_PRINCIPAL_NEG);
      break;
    case K_AVAILABLE_LOC:
      // The value comes back whichever slot took it, so this check covers the main and the INIT
      // amount alike.
      if (value_or_init(&pirml_terms::pirml_available_loc) < 0.0)
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RML_LOC_NEG);
      break;
    case K_INIT_PER_LEN:
      // A length alone is enough to make finish() create the initial record.
      start_init();
      r->pirml_init_per_len = pars_longint(deal);
      if (r->pirml_init_per_len < 1)
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RML_INIT_PER_LEN);
      break;
    default: break;
    }
  }

  void finish(pool *pip) {
    if (r->pirml_type == 0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RML_MISSING_TYPE);
    // An INIT amount does not count here, since it never reaches the main record; the test relies
    // on CMO_RML_UNSET being negative.
    if (r->pirml_available_loc < 0.0)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_RML_LOC_MISSING);
    if (!has_init) return;
    pirml_terms *ip = cm_malloc_pirmlp(deal, pip, 1);
    if (!ip) return;
    *ip = *r;
    // With SCHED_PMT 1000 and SCHED_PMT INIT 1500 the initial record gets 1500 and the main one
    // keeps 1000; without the INIT value both hold 1000.
    if (init.pirml_sched_pmt != kInitUnset) ip->pirml_sched_pmt = init.pirml_sched_pmt;
    if (init.pirml_available_loc != kInitUnset) ip->pirml_available_loc = init.pirml_available_loc;
  }
};

} // namespace

void cm_pars_reverse_mortgage(cmop deal, pool *pip) {
  pirml *r = static_cast<pirml *>(cm_malloc_pirmlp(deal, pip, 0));
  if (!r) return;
  deal->coll.cmo_coll_has_rml = 1;
  // Must precede the keyword loop, which overwrites these marks with the values given.
  r->pirml_principal_limit = CMO_RML_UNSET;
  r->pirml_available_loc = CMO_RML_UNSET;
  r->pirml_growth_rate = CMO_RML_NO_GROWTH;
  clause c{deal, r};
  // On failure finish() is skipped, so no initial record is made.
  if (!cm_pars_keyword_clause(deal, cm_reverse_mortgage_list, [&](int32_t code) { c.keyword(code); }))
    return;
  c.finish(pip);
}
