// The OPTREDEEM record: the declaration of an optional redemption in the deal file, with its
// conditions, targets, prices and distribution, the checks of their combinations, and the
// update file's run state of a declared redemption.
#include "parser/records/optredeem_record.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "clock/deal_clock.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "expr/parseval.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/record_words.h"

// Turns one OPTREDEEM record into the fields of a cmo_optredeem, in one of two ways chosen by
// deal->rec_file_kind. In a deal file, cm_pars_optredeem adds the redemption and loops over the
// record, taking one keyword at a time and letting read_item store its value. Keywords may come in
// whatever order, so combinations are judged by check_record after the loop, and mark_groups then
// notes the redemption on the groups it targets. In an update file the redemption must already
// exist; its cdu_ fields are filled and the deal clock may get a redemption date.
const char CMO_MSG_OPTR_CONDITION_MISSING[] = "OPTREDEEM condition missing";
const char CMO_MSG_OPTR_PRICE_P_MISSING[] = "OPTREDEEM price_p missing";
const char CMO_MSG_OPTR_WATERFALL[] = "DISTR_P WATERFALL can only be used with BEFORE_PAYRULES";
const char CMO_MSG_OPTR_WATERFALL_ALL[] =
    "DISTR_P WATERFALL_ALL_BLOCKS can only be used with BEFORE_PAYRULES and TARGET DEAL";
const char CMO_MSG_OPTR_RULES_BEFORE[] =
    "OPTREDEEM cannot have both DISTR_P RULES and BEFORE_PAYRULES";
const char CMO_MSG_OPTR_TERMINATE[] = "OPTREDEEM with SUBTYPE TERMINATE must be MANDATORY";
const char CMO_MSG_OPTR_MAX_TARGETS[] = "OPTR_MAX_TARGETS exceeded";
const char CMO_MSG_OPTRWTF_MAX_TRANCHES[] = "OPTRWTF_MAX_TRANCHES exceeded";
const char CMO_MSG_OPTR_TWICE[] = "OPTREDEEM %s declared twice";

namespace {

// The record's keywords; the index is the code.
enum {
  // The order must match kKeywords entry for entry, because read_item switches on the index found
  // in that table: "TARGET" is at index 5 and K_TARGET is 5. A keyword added to one of the two at
  // a different place shifts the later codes.
  K_OWNER, K_DATE, K_DEAL_FRAC, K_COLL_FRAC, K_WHEN_EXPR, K_TARGET, K_PRICE_P, K_PRICE_I,
  K_PRICE_FEE, K_DISTR_P, K_DISTR_I, K_MANDATORY, K_FULL_NAME, K_DESCRIPTION, K_BEFORE_PAYRULES,
  K_BEGIN_COLL_FRAC, K_PAYMONTH_ONLY, K_CONDITIONS_TO_SATISFY, K_TRANCHE_FRAC,
  K_ADDITIONAL_CONDITION, K_GROUP_FRAC, K_BEGIN_GROUP_FRAC, K_SUBTYPE, K_SUPPORTED_DEAL_FRAC,
  K_CUSTOM_FRAC
};
// The null entry ends the search. The texts also serve messages, as read_item passes kKeywords[k]
// to read_frac.
const char *const kKeywords[] = {
    "OWNER",                 // K_OWNER ISSUER | TRANCHE "name" | EXTERNAL
    "DATE",                  // K_DATE yyyymmdd
    "DEAL_FRAC",             // K_DEAL_FRAC fraction
    "COLL_FRAC",             // K_COLL_FRAC fraction
    "WHEN_EXPR",             // K_WHEN_EXPR formula
    "TARGET",                // K_TARGET DEAL | GROUP n ... | TRANCHE "name" ..., [AS_TERMINATION]
    "PRICE_P",               // K_PRICE_P formula
    "PRICE_I",               // K_PRICE_I formula
    "PRICE_FEE",             // K_PRICE_FEE formula
    "DISTR_P",               // K_DISTR_P PROCEEDS | PAR | RULES "section" | WATERFALL | ...
    "DISTR_I",               // K_DISTR_I NONE | ACCRUE
    "MANDATORY",             // K_MANDATORY
    "FULL_NAME",             // K_FULL_NAME "text"
    "DESCRIPTION",           // K_DESCRIPTION "text"
    "BEFORE_PAYRULES",       // K_BEFORE_PAYRULES
    "BEGIN_COLL_FRAC",       // K_BEGIN_COLL_FRAC fraction
    "PAYMONTH_ONLY",         // K_PAYMONTH_ONLY [TRANCHE "name"]
    "CONDITIONS_TO_SATISFY", // K_CONDITIONS_TO_SATISFY ANY | ALL
    "TRANCHE_FRAC",          // K_TRANCHE_FRAC fraction OF "name" ...
    "ADDITIONAL_CONDITION",  // K_ADDITIONAL_CONDITION ["full name"] formula
    "GROUP_FRAC",            // K_GROUP_FRAC fraction OF n ...
    "BEGIN_GROUP_FRAC",      // K_BEGIN_GROUP_FRAC fraction OF n ...
    "SUBTYPE",               // K_SUBTYPE CLEANUP | ... | TERMINATE
    "SUPPORTED_DEAL_FRAC",   // K_SUPPORTED_DEAL_FRAC fraction
    "CUSTOM_FRAC",           // K_CUSTOM_FRAC "name" limit formula
    nullptr,
};

// read_item tests for index 1, TRANCHE, with a literal, so the order is fixed.
const char *const kOwners[] = {"ISSUER", "TRANCHE", "EXTERNAL", nullptr};
const char *const kTargets[] = {"DEAL", "GROUP", "TRANCHE", nullptr};
// The index is compared with the CMO_OPTR_DISTR_ constants, and cm_pars_optredeem treats RULES and
// the words after it as one range, so the place of a new word matters.
const char *const kDistrP[] = {"PROCEEDS", "PAR", "RULES", "WATERFALL", "WATERFALL_ALL_BLOCKS",
                               nullptr};
// Indexes 0 and 1 come from the record; cm_pars_optredeem stores 2, which has no word here.
const char *const kDistrI[] = {"NONE", "ACCRUE", nullptr};
const char *const kConditions[] = {"ANY", "ALL", nullptr};
// Subtype codes from 1: the index plus one.
const char *const kSubtypes[] = {"CLEANUP", "AUSTRALIAN_10PCT", "AGENCY_CALLABLE", "STEP_UP",
                                 "DATE",    "AUCTION",          "TERMINATE",       nullptr};

// Some words begin others, such as WATERFALL and WATERFALL_ALL_BLOCKS, so a search that accepted a
// prefix could stop at the shorter one.
constexpr int kWholeWord = 2;

int32_t keyword(cmop deal, const char *const *table) {
  return pars_ith_name_from_list2(deal, table, 0, 1, kWholeWord, -1);
}

void fail(cmop deal, const char *message) {
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, message, "", "");
}

// A tranche named in double quotes, by number (the tranche look-up's error when unknown).
int32_t quoted_tranche(cmop deal, const char *kw) {
  std::string name = cm_rec_quoted_text(deal, "OPTREDEEM", kw);
  const int32_t no = get_tranche_int_choice(deal, name.data());
  if (no < 0) cm_errdief(deal, CMO_ERRCHK_FATAL, "OPTREDEEM %s: unknown tranche \"%s\"", kw,
                         name.c_str());
  return no;
}

// Moves past blanks but leaves the quote in place, for the quoted-text reader to take.
bool quote_follows(cmop deal) {
  pars_skip_blanks(deal);
  return pars_peek_char(deal, '"');
}

// Decides where a list of group numbers ends: in "GROUP 1, 2 PRICE_P" the letter P stops it and
// the keyword is left for the main loop.
bool number_follows(cmop deal) {
  pars_skip_blanks(deal);
  const char c = *deal->rec_cursor;
  return (c >= '0' && c <= '9') || c == '-';
}

// The slot owns its expression handle. The new formula is read first and the old one freed after,
// so a keyword given twice keeps the last formula without leaking the first.
void set_formula(cmop deal, char *&slot) {
  char *e = cm_rec_formula(deal);
  if (slot) free_expr_unlink(slot);
  slot = e;
}

// "fraction OF item, item ...": group numbers, or tranches in double quotes.
void read_frac(cmop deal, cmo_optr_frac &f, bool tranches, const char *kw) {
  pars_skip_blanks(deal);
  // A flag of its own marks the condition as present; has_condition tests it instead of the
  // fraction's value.
  f.given = 1;
  f.frac = pars_dbl(deal);
  pars_skip_blanks(deal);
  pars_exact_word(deal, "OF");
  // A repeated keyword replaces the earlier list instead of adding to it.
  f.items.clear();
  for (;;) {
    pars_skip_blanks(deal);
    // The comma is optional, so "1, 2" and "1 2" give the same list.
    pars_maybe_char(deal, ',');
    if (tranches ? !quote_follows(deal) : !number_follows(deal)) break;
    // Tested before the push, so 256 tranches fit and the 257th is refused. Group lists are not
    // limited here.
    if (tranches && static_cast<int32_t>(f.items.size()) >= OPTRWTF_MAX_TRANCHES) {
      fail(deal, CMO_MSG_OPTRWTF_MAX_TRANCHES);
      return;
    }
    f.items.push_back(tranches ? quoted_tranche(deal, kw) : pars_longint(deal));
  }
}

// "TARGET DEAL | GROUP n, n ... | TRANCHE "name" ..., then AS_TERMINATION": the targets as
// written, then -1 and -1. A target beyond the OPTR_MAX_TARGETS slots is refused.
void read_target(cmop deal, optrp o) {
  pars_skip_blanks(deal);
  o->target_type = keyword(deal, kTargets);
  int32_t n = 0;
  // TARGET DEAL takes no list: the loop is skipped, n stays 0 and the end marks go into the first
  // two entries.
  while (o->target_type != CMO_OPTR_TARGET_DEAL) {
    pars_skip_blanks(deal);
    pars_maybe_char(deal, ',');
    const bool tranche = o->target_type == CMO_OPTR_TARGET_TRANCHE;
    if (tranche ? !quote_follows(deal) : !number_follows(deal)) break;
    // n can reach OPTR_MAX_TARGETS, and the end marks are then written at that index and the next,
    // so the array needs two entries more than the limit.
    if (n >= OPTR_MAX_TARGETS) {
      fail(deal, CMO_MSG_OPTR_MAX_TARGETS);
      return;
    }
    o->targets[n++] = tranche ? quoted_tranche(deal, "TARGET") : pars_longint(deal);
  }
  // "GROUP 3, 5" is stored as 3, 5, -1, -1. mark_groups has no count and walks until the first
  // negative entry.
  o->targets[n] = -1;
  o->targets[n + 1] = -1;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "AS_TERMINATION")) o->as_termination = 1;
}

// One keyword and its value.
void read_item(cmop deal, optrp o, int32_t k) {
  pars_skip_blanks(deal);
  switch (k) {
  case K_OWNER:
    o->owner = keyword(deal, kOwners);
    if (o->owner == 1) o->owner_trno = quoted_tranche(deal, "OWNER");
    break;
  case K_DATE: o->date = pars_date_chk_errlevel(deal, 0); break;
  case K_DEAL_FRAC: o->deal_frac = pars_dbl(deal); break;
  case K_SUPPORTED_DEAL_FRAC: o->supported_deal_frac = pars_dbl(deal); break;
  case K_COLL_FRAC: o->coll_frac = pars_dbl(deal); break;
  case K_BEGIN_COLL_FRAC: o->begin_coll_frac = pars_dbl(deal); break;
  case K_WHEN_EXPR: set_formula(deal, o->when_expr); break;
  case K_TARGET: read_target(deal, o); break;
  case K_PRICE_P: set_formula(deal, o->price_p); break;
  case K_PRICE_I: set_formula(deal, o->price_i); break;
  case K_PRICE_FEE: set_formula(deal, o->price_fee); break;
  case K_DISTR_P:
    o->distr_p = keyword(deal, kDistrP);
    if (o->distr_p == CMO_OPTR_DISTR_RULES) {
      o->distr_p_section = cm_rec_quoted_text(deal, "OPTREDEEM", "DISTR_P");
      // The section name is kept in upper case, whatever the record's spelling. The lambda takes
      // an unsigned char because toupper is undefined for negative values other than EOF.
      std::transform(o->distr_p_section.begin(), o->distr_p_section.end(),
                     o->distr_p_section.begin(), [](unsigned char c) { return std::toupper(c); });
    }
    break;
  case K_DISTR_I: o->distr_i = keyword(deal, kDistrI); break;
  case K_MANDATORY: o->mandatory = 1; break;
  case K_FULL_NAME: o->full_name = cm_rec_quoted_text(deal, "OPTREDEEM", "FULL_NAME"); break;
  case K_DESCRIPTION:
    o->description = cm_rec_quoted_text(deal, "OPTREDEEM", "DESCRIPTION");
    break;
  case K_BEFORE_PAYRULES: o->before_payrules = 1; break;
  case K_PAYMONTH_ONLY:
    o->paymonth_only = 1;
    // One field holds both the flag and the tranche: 1 means no tranche was named, while tranche 7
    // gives 1007. The offset keeps tranches 0 and 1 apart from the plain flag.
    if (pars_maybe_word(deal, "TRANCHE")) o->paymonth_only = 1000 + quoted_tranche(deal, "PAYMONTH_ONLY");
    break;
  case K_CONDITIONS_TO_SATISFY: o->conditions_to_satisfy = keyword(deal, kConditions); break;
  case K_TRANCHE_FRAC: read_frac(deal, o->tranche_frac, true, "TRANCHE_FRAC"); break;
  // Both keywords fill the same group_frac, so when a record has both, the later one wins.
  case K_GROUP_FRAC:
  case K_BEGIN_GROUP_FRAC:
    read_frac(deal, o->group_frac, false, kKeywords[k]);
    // Assigned in both cases, so a GROUP_FRAC after a BEGIN_GROUP_FRAC clears the flag again.
    o->group_frac.begin = k == K_BEGIN_GROUP_FRAC;
    break;
  case K_ADDITIONAL_CONDITION:
    // The name may be left out and is then empty; the formula is read either way.
    o->additional_name = cm_rec_maybe_quoted_text(deal, "OPTREDEEM", "ADDITIONAL_CONDITION");
    set_formula(deal, o->additional_expr);
    break;
  // CLEANUP, at index 0, is stored as 1 and TERMINATE, at index 6, as 7.
  case K_SUBTYPE: o->subtype = keyword(deal, kSubtypes) + 1; break;
  case K_CUSTOM_FRAC:
    o->custom_frac_name = cm_rec_quoted_text(deal, "OPTREDEEM", "CUSTOM_FRAC");
    pars_skip_blanks(deal);
    // Name and limit have to be read before the formula, which runs up to a ";" or the end of the
    // record.
    o->custom_frac_limit = pars_dbl(deal);
    set_formula(deal, o->custom_frac_expr);
    break;
  }
}

// A fraction counts as given from 0.0 up, so those fields have to be negative before the record is
// read. ADDITIONAL_CONDITION is not in the list: a record with that condition alone is reported as
// having none.
bool has_condition(const cmo_optredeem &o) {
  return o.date || o.deal_frac >= 0.0 || o.supported_deal_frac >= 0.0 || o.coll_frac >= 0.0 ||
         o.begin_coll_frac >= 0.0 || o.group_frac.given || o.tranche_frac.given ||
         !o.custom_frac_name.empty() || o.when_expr;
}

// The checks of the complete record, in the order of their messages. The price of an
// AS_TERMINATION redemption is the termination value, so it needs no PRICE_P.
void check_record(cmop deal, const cmo_optredeem &o) {
  // The tests are independent of each other, and none changes the redemption.
  if (!has_condition(o)) fail(deal, CMO_MSG_OPTR_CONDITION_MISSING);
  if (!o.price_p && !o.as_termination) fail(deal, CMO_MSG_OPTR_PRICE_P_MISSING);
  if (o.distr_p == CMO_OPTR_DISTR_WATERFALL && !o.before_payrules)
    fail(deal, CMO_MSG_OPTR_WATERFALL);
  if (o.distr_p == CMO_OPTR_DISTR_WATERFALL_ALL_BLOCKS &&
      (!o.before_payrules || o.target_type != CMO_OPTR_TARGET_DEAL))
    fail(deal, CMO_MSG_OPTR_WATERFALL_ALL);
  if (o.distr_p == CMO_OPTR_DISTR_RULES && o.before_payrules) fail(deal, CMO_MSG_OPTR_RULES_BEFORE);
  if (o.subtype == CMO_OPTR_SUBTYPE_TERMINATE && !o.mandatory) fail(deal, CMO_MSG_OPTR_TERMINATE);
}

// Each targeted group keeps the largest target kind + 1 of the redemptions that name it.
void mark_groups(cmop deal, const cmo_optredeem &o) {
  if (o.target_type != CMO_OPTR_TARGET_GROUP) return;
  for (const int32_t *g = o.targets; *g >= 0; ++g) {
    // The number comes straight from the record, so it is checked before it indexes v_groups.
    if (!cm_rec_known_group(deal, *g)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "OPTREDEEM %s: unknown group %d",
                 cm_longname(&o.optr_name), *g);
      return;
    }
    uint8_t &mark = deal->v_groups[*g]->g_optredeem_mark;
    // The mark can rise but not fall, so the order in which redemptions name a group does not
    // matter.
    mark = std::max<uint8_t>(mark, static_cast<uint8_t>(o.target_type + 1));
  }
}

// The update file's dates and amounts of a declared redemption.
void read_cdu_state(cmop deal, optrp o) {
  // The items may come in varying order, and one left out keeps the value the redemption already
  // had.
  while (pars_data_remains(deal)) {
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "FSTDATE")) {
      pars_skip_blanks(deal);
      o->cdu_fst_date = pars_date_chk_errlevel(deal, 0);
    } else if (pars_maybe_word(deal, "EXCDATE")) {
      for (;;) {
        pars_skip_blanks(deal);
        // EXCDATE may be followed by PARTIAL, FULL or both, in either order. The first other word
        // gives a null slot and goes back to the outer loop, so "EXCDATE FULL d PRICE_P_PAID x"
        // reads on correctly.
        int32_t *slot = pars_maybe_word(deal, "PARTIAL") ? &o->cdu_exc_partial
                        : pars_maybe_word(deal, "FULL")  ? &o->cdu_exc_full
                                                         : nullptr;
        if (!slot) break;
        pars_skip_blanks(deal);
        *slot = pars_date_chk_errlevel(deal, 0);
      }
    } else if (pars_maybe_word(deal, "PRICE_P_PAID")) {
      pars_skip_blanks(deal);
      o->cdu_price_p_paid = pars_dbl(deal);
    } else if (pars_maybe_word(deal, "PRICE_I_PAID")) {
      pars_skip_blanks(deal);
      o->cdu_price_i_paid = pars_dbl(deal);
    } else {
      // Demanded instead of tried: whatever matched none of the words above has to be
      // PRICE_FEE_PAID.
      pars_exact_word(deal, "PRICE_FEE_PAID");
      pars_skip_blanks(deal);
      o->cdu_price_fee_paid = pars_dbl(deal);
    }
  }
}

} // namespace

void cm_pars_cduoptredeem(cmop deal) {
  const std::string name = cm_rec_quoted_text(deal, "OPTREDEEM", "");
  optrp o = cm_name_to_optrp(deal, name.c_str());
  if (!o) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "OPTREDEEM %s not declared in the deal file",
               name.c_str());
    return;
  }
  read_cdu_state(deal, o);
  // A full exercise date takes precedence; the partial one counts when no full date is set. Both
  // are read from the redemption, not from this record alone.
  const int32_t exercised = o->cdu_exc_full ? o->cdu_exc_full : o->cdu_exc_partial;
  // Zero means no exercise date, and the clock is left as it was. Otherwise the date goes through
  // two steps: to the next deal pay date, then to the update date of that pay date.
  if (exercised)
    deal->clock.redeem_cdu_date =
        cm_deal_paydate_to_cdu_date(deal, cm_next_deal_paydate(deal, exercised));
}

int cm_pars_optredeem(cmop deal, int32_t) {
  // The same keyword has another grammar in update files, so the split comes before anything is
  // read.
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE) {
    cm_pars_cduoptredeem(deal);
    return 0;
  }
  const std::string name = cm_rec_quoted_text(deal, "OPTREDEEM", "");
  // Looked up before adding, so a second declaration leaves the first one untouched.
  if (cm_name_to_optrp(deal, name.c_str())) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OPTR_TWICE, name.c_str());
    return 0;
  }
  optrp o = cm_add_optredeem(deal, name.c_str());
  if (!o) return 0;
  // Gives a record without TARGET an empty, properly ended target list.
  o->targets[0] = o->targets[1] = -1;
  while (pars_data_remains(deal)) {
    pars_skip_blanks(deal);
    read_item(deal, o, keyword(deal, kKeywords));
  }
  // Done after the loop because DISTR_I may follow DISTR_P; for RULES and both WATERFALL forms it
  // replaces whatever DISTR_I said.
  if (o->distr_p >= CMO_OPTR_DISTR_RULES) o->distr_i = 2;
  check_record(deal, *o);
  mark_groups(deal, *o);
  // Set last, once the record has been read, checked and marked on its groups.
  o->optr_declared = 1;
  return 0;
}
