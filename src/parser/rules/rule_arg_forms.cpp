// The shared mechanics and graded checks of the fixed argument forms.
#include "parser/rules/rule_arg_forms.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/deal_items.h"
#include "deal/items/definevar.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "parser/lexer/parse_cursor.h"
#include "deal/items/hedges.h"
#include "parser/rules/rule_arg_parsers.h"
#include "parser/sections/symvar_names.h"
#include "util/error_record.h"

namespace {

constexpr const char *kRootClassFmt =
    "%s: CLASS( \"ROOT\" or \"ROOT-LISTED CLASS\" ) statement useless because it occurs before "
    "bucket has been tipped";
constexpr const char *kPikMixFmt =
    " pay: CLASS INTSHORT on class \"%s\" is unclear because some of its subclasses are pik";
constexpr const char *kSubaccountVarFmt = "For deal %.200s \"%s\" could not use %s variable %s";

// The typed argument kind of a hedge leg.
constexpr int32_t kLegKind = 2;
// SUBJECT PAYRULE_OK code of BUCKET_TIPPING.
constexpr int32_t kBucketTipping = 0;
// The interest-shortfall treatment that makes a class PIK: SHORTFALL_EARN_INT AS_BALANCE.
constexpr uint8_t kEarnIntAsBalance = 4;

// The checks of tipped buckets apply to rules of the unnamed section whose block does not say
// that bucket tipping is fine.
bool in_untipped_scope(cmop deal, payrule *block) {
  // A null block gives false, so the graded checks below say nothing for a rule without one.
  return block && !block->pb_section && !cm_is_payrule_ok(deal, block, kBucketTipping);
}

// Only direct children of the root count, and only while the root's distribution is
// CMO_DISTRIB_ROOTLIST; a class two levels below the root gives false.
bool is_root_or_listed(cmop deal, const cmo_class *k) {
  const cmo_class *root = deal->items.cmo_root_classp;
  if (!root || !k) return false;
  if (k == root) return true;
  return root->class_distrib_class == CMO_DISTRIB_ROOTLIST && k->class_parent == root;
}

bool is_pik(const cmo_class *k) {
  return k->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == kEarnIntAsBalance;
}

} // namespace

bool pra_form_open(pra_form &f) {
  if (!pars_exact_char(f.deal, '(')) return false;
  if (!f.rule->pr_segs && cm_add_argsect(f.deal, f.rule->pr_segs, f.rule->pr_nsegs) < 0)
    return false;
  // Set on both paths: a rule that already had its segment array keeps it, but the form starts
  // again with one segment.
  f.rule->pr_nsegs = 1;
  f.seg = 0;
  f.previous = f.current = nullptr;
  return true;
}

bool pra_form_close(pra_form &f) { return pars_exact_char(f.deal, ')') != 0; }

int pra_form_read(pra_form &f, int32_t kind) {
  // The segment's last record: kinds may have appended records of their own.
  prap *last = f.rule->pr_segs[f.seg];
  while (last && last->pra_next) last = last->pra_next;
  prap *pra = cm_append_prap(f.deal, f.rule->pr_segs[f.seg], last);
  // Callers such as pra_form_hedge_legs read f.current without a null test, so it must point at a
  // record even here; the 0 ends their loops.
  if (!pra) {
    // An allocation failure that came back: the readers go on with a record of no segment.
    f.scratch = prap{};
    f.current = &f.scratch;
    return 0;
  }
  f.previous = last;
  f.current = pra;
  // The addresses of the pair are passed because a kind may append records itself. For an amount,
  // a comma and a class read as kind 14, previous ends on the amount record and current on the
  // class record.
  return cm_pars_one_rule_arg(f.deal, &f.previous, &f.current, kind);
}

// Stops at the first result other than 1. Kind 3 also answers 1 for an absent keyword, so its 1
// does not prove that a comma was read.
void pra_form_list(pra_form &f, int32_t kind) {
  while (pra_form_read(f, kind) == 1) {}
}

bool pra_form_new_segment(pra_form &f) {
  const int32_t seg = cm_add_argsect(f.deal, f.rule->pr_segs, f.rule->pr_nsegs);
  if (seg < 0) return false;
  // Runs after the segment is added, so that the work vectors are sized by the new count.
  cm_grow_segment_work_vectors(f.deal, f.rule->pr_nsegs);
  f.seg = seg;
  f.previous = f.current = nullptr;
  return true;
}

// False has two meanings: no ';' stood there, or it was consumed and the segment could not be
// opened.
bool pra_form_maybe_segment(pra_form &f) {
  return pars_maybe_char(f.deal, ';') && pra_form_new_segment(f);
}

// Call it right after a hedge argument: the cast of pra_objp is unchecked. A failed read stores
// NULL as the current hedge, so that later legs are not looked up in the hedge of an earlier rule.
hedge *pra_form_take_hedge(pra_form &f) {
  hedgep h = static_cast<hedgep>(f.current ? f.current->pra_objp : nullptr);
  f.deal->items.records.cur_hedge = h;
  const std::string &section = f.deal->items.rules.payrule_section_non_paymonth;
  if (h && !section.empty() && cm_applicable_rule(f.deal, section.c_str(), f.block))
    f.deal->items.rules.args.nonpay_hedges.push_back(h->hg_number);
  return h;
}

// For a hedge followed by legs L1 and L2, the comma after the hedge gives more = 1, L1 with its
// comma gives 1 again, and L2 gives 0, which ends the loop with true. With more = 0 on entry no
// leg is read and the result is also true.
bool pra_form_hedge_legs(pra_form &f, int more, int32_t direction, const char *fmt) {
  while (more == 1) {
    more = pra_form_read(f, kLegKind);
    hleg *leg = static_cast<hleg *>(f.current->pra_objp);
    // The leg reader has already reported an unknown name, so no second message is raised here.
    if (!leg) return false;
    if (leg->hl_direction != direction) {
      const hedgep h = f.deal->items.records.cur_hedge;
      cm_errdief(f.deal, 0, fmt, h ? h->hg_name : "", leg->hl_name);
      return false;
    }
    leg->hl_flags |= CMO_HLEG_IN_PAYRULE; // a payment rule names the leg
  }
  return true;
}

void pra_check_root_class(pra_form &f, const prap *arg, const char *word) {
  cmop deal = f.deal;
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  // Speaks only while bucket_tipping is still unset; pra_check_bucket_tipped tests the same flag
  // the other way round.
  if (deal->items.rules.args.bucket_tipping || !in_untipped_scope(deal, f.block)) return;
  if (!is_root_or_listed(deal, static_cast<const cmo_class *>(arg->pra_objp))) return;
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kRootClassFmt, word);
}

void pra_check_bucket_tipped(cmop deal, payrule *block, const char *message) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  if (!deal->items.rules.args.bucket_tipping || !in_untipped_scope(deal, block)) return;
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", message);
}

void pra_check_pik_mix(cmop deal, const prap *arg) {
  const cmo_class *k = static_cast<const cmo_class *>(arg->pra_objp);
  if (!k || !cm_errchk_applies(deal, CMO_ERRCHK_MODERATE) || is_pik(k)) return;
  if (k->class_nsub < 1 || !k->class_vsub) return;
  // The first subclass sets the expectation and the others are compared with it: for PIK, PIK, not
  // PIK the loop reports at i = 2 and returns, giving one message per class. A single subclass
  // cannot differ.
  const bool first_pik = is_pik(k->class_vsub[0]);
  for (int32_t i = 1; i < k->class_nsub; ++i)
    if (is_pik(k->class_vsub[i]) != first_pik) {
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kPikMixFmt, cm_longname(&k->class_name));
      return;
    }
}

void pra_check_subaccount_var(cmop deal, const prap *arg, const char *rule_text) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  // Undoes the encoding of kind_subaccount_var, which stores PRA_CODE_SYMVAR_FIRST plus the slot.
  const int32_t slot = arg->pra_code - PRA_CODE_SYMVAR_FIRST;
  const symvar *sv = cm_symvar_entry(deal, slot);
  if (!sv || !sv->sv_definevar) return;
  const uint8_t kind = sv->sv_definevar->kind;
  // These three kinds pass without a message; for another kind its entry in cmo_definevar_list
  // goes into the text, so that list must stay in step with the kind codes.
  if (kind == CMO_DEFVAR_STATIC || kind == CMO_DEFVAR_STANDARDSTATIC || kind == CMO_DEFVAR_EXPORT)
    return;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kSubaccountVarFmt, deal->deal_name.c_str(),
                    rule_text, cmo_definevar_list[kind], cm_show_varname(deal, slot));
}
