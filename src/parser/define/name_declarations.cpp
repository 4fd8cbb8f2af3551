// DEFINE name declarations (see parser/define/name_declarations.h).
#include "parser/define/name_declarations.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/schedule_records.h"
#include "deal/items/triggers.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "parser/tranches/expense_records.h"
#include "parser/tranches/tranche_declarations.h"

const char CMO_MSG_DECL_TRANCHE_QUOTE[] = "Tranche name with quote expected";
const char CMO_MSG_DECL_TRANCHE_TWICE[] = "Tranche defined more than once - %s";
const char CMO_MSG_DECL_TRANCHE_REST[] = "Unexpected info after define tranche statement: %.200s";
const char CMO_MSG_DECL_TRANCHE_DEFINED[] = "Tranche already defined - %s";
const char CMO_MSG_DECL_DISPLAY_ORDER_TWICE[] = "Duplicated DEFINE TRANCHE DISPLAY_ORDER.";
const char CMO_MSG_DECL_BAD_BLOCKNO[] = "Bad block# (#%s), (#%d) expected";
const char CMO_MSG_DECL_EXPENSE_NAME[] = "expense name expected";

namespace {

// The declared-only mark of tranches, blocks, credit enhancements and schedules.
constexpr uint8_t kDeclaredOnly = 'c';
constexpr int32_t kItemNameChars = 20;

// The messages of one kind: missing quote (fatal), duplicate and trailing text (level 1).
struct decl_messages {
  const char *quote;
  const char *twice;
  const char *rest;
};
constexpr decl_messages kClassMsgs = {"CLASS name with quote expected",
                                      "Class defined more than once - %s",
                                      "Unexpected info after define CLASS statement - %.200s"};
constexpr decl_messages kTriggerMsgs = {"TRIGGER name with quote expected",
                                        "Trigger defined more than once - %s",
                                        "Unexpected info after define TRIGGER statement - %.200s"};
constexpr decl_messages kCreditMsgs = {
    "Credit Enhancement name with quote expected",
    "Credit Enhancement defined more than once - %s",
    "Unexpected info after define Credit Enhancement statement - %.200s"};
constexpr decl_messages kOptrMsgs = {
    "OPTIONAL REDEMPTION name with quote expected",
    "OPTIONAL REDEMPTION defined more than once - %s",
    "Unexpected info after define OPTIONAL REDEMPTION statement - %.200s"};
constexpr decl_messages kSchedMsgs = {"SCHEDULE name with quote expected",
                                      "Schedule defined more than once - %s",
                                      "Unexpected info after define SCHEDULE statement - %.200s"};
constexpr decl_messages kTrancheMsgs = {CMO_MSG_DECL_TRANCHE_QUOTE, CMO_MSG_DECL_TRANCHE_TWICE,
                                        CMO_MSG_DECL_TRANCHE_REST};

// The next character (after blanks) must be a double quote; false after the fatal message.
bool quote_next(cmop deal, const char *message) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor == '"') return true;
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", message);
  return false;
}

void report_twice(cmop deal, const decl_messages &m, const char *name) {
  if (cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, m.twice, name);
}

// After the list: data left on the record is reported at SERIOUS.
void report_rest(cmop deal, const decl_messages &m) {
  if (pars_data_remains(deal) && cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, m.rest, deal->rec_cursor);
}

// The common loop: each quoted name (read into the deal's scratch name) is handed to `declare`
// while a block separator follows.
template <class Declare> void read_names(cmop deal, const decl_messages &m, Declare declare) {
  do {
    if (!quote_next(deal, m.quote)) return;
    cm_pars_tmp_trname(deal);
    declare(cm_longname(&deal->items.tmp_trname));
  } while (pars_block_separator(deal));
  report_rest(deal, m);
}

// ---- Tranches ----

// One more block of the tranche: a block record at the tail of the deal's list numbered by the
// deal's block count, linked from the tranche at its next position, with the unset markers of a
// new block and the tranche's declared mark.
void add_declared_block(cmop deal, trp t) {
  trblk *link = cmo_alloc_record<trblk>(deal);
  if (!link) return;
  trblk **tail = &t->t_blocks;
  while (*tail) tail = &(*tail)->next;
  *tail = link;
  ++t->t_nblocks;
  blkp b = cmo_append_block(deal);
  if (!b) return;
  b->blk_no = link->blk_no = deal->items.cmo_nblocks;
  link->blk = b;
  b->blk_trp = t;
  b->blk_tr_pos = t->t_nblocks;
  b->blk_declared = t->t_declared;
  b->blk_xrs_groupno = -999;
  b->blk_first_coupon = CMO_UNSET_AMOUNT;
}

// A tranche name with what may follow it: the number after "#" (cut off the name) or the block
// count in brackets.
struct tranche_decl {
  std::string name;
  std::string blockno_text; // the text after "#"; empty without "#"
  bool has_blockno = false;
  int32_t nblocks = 1;
};

tranche_decl read_tranche_decl(cmop deal) {
  tranche_decl d;
  cmo_itemname field;
  cm_pars_item_name(deal, &field, kItemNameChars, CMO_KEEP_COPY, "Tranche");
  d.name = cm_longname(&field);
  cmo_free_embed_longname(deal, &field);
  const size_t hash = d.name.find('#');
  if (hash != std::string::npos) {
    d.has_blockno = true;
    d.blockno_text = d.name.substr(hash + 1);
    d.name.resize(hash);
  }
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, '[')) {
    d.nblocks = pars_longint(deal);
    pars_skip_blanks(deal);
    pars_exact_char(deal, ']');
  }
  return d;
}

// The new tranche of a name not declared yet. The residual heads the list before any other
// tranche, as the TRANCHE record makes it; "R" names the residual itself.
trp new_declared_tranche(cmop deal, const std::string &name) {
  trp residual = cm_make_residual_tranche(deal);
  trp t = name == "R" ? residual : cm_append_tranche(deal);
  if (!t) return nullptr;
  cmo_free_embed_longname(deal, &t->t_name);
  cm_set_record_name(deal, &t->t_name, name.c_str());
  t->t_declared = kDeclaredOnly;
  return t;
}

void declare_tranche(cmop deal, const tranche_decl &d) {
  trp found = get_tranche_trp_choice(deal, d.name.c_str());
  if (!found) {
    trp t = new_declared_tranche(deal, d.name);
    if (!t) return;
    const int32_t n = d.has_blockno ? 1 : d.nblocks;
    for (int32_t i = 0; i < n; ++i) add_declared_block(deal, t);
    return;
  }
  if (!d.has_blockno) {
    report_twice(deal, kTrancheMsgs, d.name.c_str());
    return;
  }
  if (found->t_declared != kDeclaredOnly) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DECL_TRANCHE_DEFINED, d.name.c_str());
    return;
  }
  const int32_t expected = found->t_nblocks + 1;
  if (std::atoi(d.blockno_text.c_str()) != expected) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DECL_BAD_BLOCKNO, d.blockno_text.c_str(),
               expected);
    return;
  }
  add_declared_block(deal, found);
}

// DISPLAY_ORDER: the names (in full) to come first in the display order; once per deal.
void read_display_order(cmop deal) {
  std::vector<std::string> &names = deal->hdr.tranche_display_names;
  if (!names.empty()) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DECL_DISPLAY_ORDER_TWICE);
    return;
  }
  do {
    if (!quote_next(deal, kTrancheMsgs.quote)) return;
    cm_pars_tmp_trname(deal);
    names.emplace_back(cm_longname(&deal->items.tmp_trname));
  } while (pars_block_separator(deal));
  report_rest(deal, kTrancheMsgs);
}

} // namespace

void cm_pars_define_tranche(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "DISPLAY_ORDER")) {
    read_display_order(deal);
    return;
  }
  do {
    if (!quote_next(deal, kTrancheMsgs.quote)) return;
    declare_tranche(deal, read_tranche_decl(deal));
  } while (pars_block_separator(deal));
  report_rest(deal, kTrancheMsgs);
}

void cm_pars_define_classname(cmop deal) {
  do {
    if (!quote_next(deal, kClassMsgs.quote)) return;
    cmo_itemname field;
    cm_pars_item_name(deal, &field, kItemNameChars, CMO_KEEP_COPY, "Class");
    const std::string name = cm_longname(&field);
    cmo_free_embed_longname(deal, &field);
    if (get_class_classp_choice(deal, name.c_str())) {
      report_twice(deal, kClassMsgs, name.c_str());
    } else if (classp c = cm_append_class(deal)) {
      cm_set_record_name(deal, &c->class_name, name.c_str());
    }
  } while (pars_block_separator(deal));
  report_rest(deal, kClassMsgs);
}

void cm_pars_define_trigger(cmop deal) {
  read_names(deal, kTriggerMsgs, [deal](const char *name) {
    if (cm_trigname_p(deal, name)) {
      report_twice(deal, kTriggerMsgs, name);
    } else if (cmo_trigger *t = cm_add_trigger(deal, name)) {
      t->trig_type = CMO_TRIGGER_DEFINED;
      cm_init_trigger(deal, t);
    }
  });
}

void cm_pars_define_ece(cmop deal) {
  read_names(deal, kCreditMsgs, [deal](const char *name) {
    if (get_credit_credp_choice(deal, name)) report_twice(deal, kCreditMsgs, name);
    else cm_add_new_credit(deal, &deal->items.tmp_trname, CMO_CRED_DECLARED);
  });
}

void cm_pars_define_optr(cmop deal) {
  read_names(deal, kOptrMsgs, [deal](const char *name) {
    if (cm_name_to_optrp(deal, name)) report_twice(deal, kOptrMsgs, name);
    else cm_add_optredeem(deal, name);
  });
}

void cm_pars_define_schedule(cmop deal) {
  read_names(deal, kSchedMsgs, [deal](const char *name) {
    for (schedp s = deal->items.schedules; s; s = s->s_next)
      if (std::strcmp(cm_longname(&s->s_name), name) == 0) {
        report_twice(deal, kSchedMsgs, name);
        return;
      }
    cm_add_schedule(deal, name, kDeclaredOnly);
  });
}

void cm_pars_define_expname(cmop deal) {
  do {
    if (!quote_next(deal, CMO_MSG_DECL_EXPENSE_NAME)) return;
    cmo_itemname field;
    cm_pars_item_name(deal, &field, kItemNameChars, CMO_KEEP_COPY, "Expense");
    const std::string name = cm_longname(&field);
    cmo_free_embed_longname(deal, &field);
    if (cm_name_expp(deal, name.c_str(), 1, nullptr)) deal->items.cmo_has_expenses = 1;
  } while (pars_block_separator(deal));
}
