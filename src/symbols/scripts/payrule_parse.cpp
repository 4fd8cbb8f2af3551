// The statements of PAYRULE scripts: their keyword tables and parsers. A statement may span
// records: between any two of its items the parser moves on to the next record with content.
#include <cstdio>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/rules/rule_sections.h"
#include "symbols/scripts/payrule_script.h"
#include "symbols/scripts/script_parse.h"

const char *const script_PAYRULE_keyword_list[] = {
    "CLASSIC",                            // 0 classic payment rules
    "xxPAY",                              // 1 pay targets
    "ACCRETE",                            // 2 accrete one target
    "DISTRIB_FROM_COLLECTION_TO_CLASSES", // 3
    "REFRESH_CLASS_TREE",                 // 4
    nullptr,
};

const char *const payrule_target_type_list[] = {"none", "BLOCK", "CLASS", nullptr};
const char *const payrule_cash_source_list[] = {"none", "COLLECTION", "CLASS", nullptr};
const char *const payrule_paywhat_list[] = {
    "none",              // 0
    "PRINCIPAL",         // 1
    "INTEREST",          // 2
    "INTSHORT",          // 3
    "PRINCSHORT_LOSS",   // 4
    "ENTIRETY",          // 5
    "INTSHORT_COMPOUND", // 6
    "COUPONCAP_SHORT",   // 7
    "WDBALINT",          // 8
    "WDBALINT_SHORT",    // 9
    "PREPAYPENALTY",     // 10
    nullptr,
};
const char *const payrule_pay_option_list[] = {"FROM", "AMOUNT", nullptr};
const char *const payrule_accrete_option_list[] = {"INTO", "AMOUNT", nullptr};

namespace {

constexpr int32_t kSourceOption = 0, kAmountOption = 1; // codes of both option lists

const char kUnknownName[] = "unknown %s name";
const char kUnknownClass[] = "unknown CLASS name";
const char kBadName[] = "bad %s name";
const char kDifferentParents[] =
    "target \"%s\" and \"%s\" have different default parent class - explicit %s option required";

void move_on(cmop deal, scrhdlp h) { cm_script_maybe_rdrec(deal, h); }

// A parse message from a format with text arguments.
template <class... Texts> void report(cmop deal, scrhdlp h, const char *format, Texts... texts) {
  char message[400];
  std::snprintf(message, sizeof message, format, texts...);
  cm_script_parserr(deal, h, message);
}

// The block or class a name stands for, filled into the target; false after a reported miss.
bool resolve_target(cmop deal, scrhdlp h, int32_t kind, char *name, payrule_target *t) {
  if (kind == CM_PAYRULE_TARGET_BLOCK) {
    // A negative kind asks the resolver for -1 instead of raising its own error.
    const int32_t number = trblkname_trno_blockno(deal, name, -1);
    if (number < 0) {
      report(deal, h, kUnknownName, payrule_target_type_list[kind]);
      return false;
    }
    if (number < 1 || number > deal->items.cmo_nblocks) {
      cm_block_errdieno(deal, number);
      return false;
    }
    t->number = number;
    t->entity = cmo_blockno_p(deal, number);
    return t->entity != nullptr;
  }
  classp c = get_class_classp_choice(deal, name);
  if (!c) {
    report(deal, h, kUnknownName, payrule_target_type_list[kind]);
    return false;
  }
  t->number = c->class_no;
  t->entity = c;
  return true;
}

// Appends a target to the group that `tail` ends, or starts a new group when `tail` is NULL.
void append_target(payrule_script_info *info, payrule_target *&tail, payrule_target *t) {
  if (tail)
    tail->next = t;
  else
    info->target_groups.push_back(t);
  tail = t;
}

// A target's default parent class, skipping upwards over dummy classes; NULL for none.
classp default_parent(int32_t kind, const payrule_target *t) {
  classp c = kind == CM_PAYRULE_TARGET_BLOCK ? static_cast<blkp>(t->entity)->blk_classp
                                             : static_cast<classp>(t->entity)->class_parent;
  while (c && (c->class_role_bits & CMO_CLASS_DUMMY)) c = c->class_parent;
  return c;
}

// The end of the deal's list of payment-rule sections: after the main holder's chain, or, before
// the PAYMENT_RULES record made one, after the held sections.
paysect **end_of_sections(cmop deal) {
  cmo_rule_fields &rf = deal->items.rules;
  paysect **link = rf.main ? &rf.main->ps_next : &rf.pending_payrules;
  while (*link) link = &(*link)->ps_next;
  return link;
}

// The optional target kind of xxPAY and ACCRETE; BLOCK when none is written.
void target_kind(cmop deal, scrhdlp h, payrule_script_info *info) {
  move_on(deal, h);
  const int32_t kind = cm_script_keyword_code(deal, payrule_target_type_list);
  info->target_kind = kind < 0 ? CM_PAYRULE_TARGET_BLOCK : kind;
}

// The options of xxPAY or ACCRETE, repeated until no option word follows; the default source
// when no source option was given.
void parse_options(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info,
                   const char *const *options) {
  bool source_given = false;
  for (;;) {
    move_on(deal, h);
    const int32_t option = cm_script_keyword_code(deal, options);
    if (option < 0) break;
    move_on(deal, h);
    if (option == kSourceOption) {
      cm_pars_payrule_source(deal, h, node, info);
      source_given = true;
    } else if (option == kAmountOption) {
      free_expr_slot(info->amount);
      info->amount = cm_pars_script_expr(deal, h);
    }
  }
  if (!source_given) cm_script_build_default_source(deal, h, node, info, options[kSourceOption]);
}

} // namespace

int cm_pars_script_PAYRULE(cmop deal, scrhdlp h, scriptnodep *head, scriptnodep *last, int *ended,
                           int) {
  pars_skip_blanks(deal);
  const int32_t code = cm_script_keyword_code(deal, script_PAYRULE_keyword_list);
  if (code < 0) return 0;
  scriptnodep node = cm_script_append_kind_node(deal, head, last, code);
  node->payload = new payrule_script_info;
  payrule_script_info *info = node->payload;
  switch (code) {
  case CM_PAYRULE_CLASSIC: cm_pars_payrule_classic(deal, h, node, info); break;
  case CM_PAYRULE_PAY: cm_pars_payrule_pay(deal, h, node, info); break;
  case CM_PAYRULE_ACCRETE: cm_pars_payrule_accrete(deal, h, node, info); break;
  default:
    // DISTRIB_FROM_COLLECTION_TO_CLASSES and REFRESH_CLASS_TREE stand alone. The first of them
    // takes the collection account over from the rules: script_distrib_collection finds it.
    move_on(deal, h);
    pars_exact_script(deal, h, ";");
  }
  *ended = 0;
  return 1;
}

void cm_pars_payrule_classic(cmop deal, scrhdlp h, scriptnodep, payrule_script_info *info) {
  move_on(deal, h);
  pars_exact_script(deal, h, "{");
  auto *section = cmo_alloc_record<paysect>(deal);
  if (!section) return;
  section->ps_script = cm_outermost_script(h);
  *end_of_sections(deal) = section;
  // Kept before the rules are read: a failed parse releases the section with the script.
  info->classic_section = section;
  cm_pars_rules(deal, section, 1, nullptr);
  move_on(deal, h);
  pars_exact_script(deal, h, "}");
}

void cm_pars_payrule_pay(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info) {
  target_kind(deal, h, info);
  move_on(deal, h);
  const int32_t paywhat = cm_script_keyword_code(deal, payrule_paywhat_list);
  info->paywhat = paywhat < 0 ? CM_PAYRULE_PRINCIPAL : paywhat;
  cm_pars_payrule_target_list(deal, h, node, info);
  parse_options(deal, h, node, info, payrule_pay_option_list);
  cm_script_build_cmofrom_abp(deal, h, node, info);
  move_on(deal, h);
  pars_exact_script(deal, h, ";");
}

void cm_pars_payrule_accrete(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info) {
  target_kind(deal, h, info);
  cm_pars_payrule_target_list(deal, h, node, info);
  parse_options(deal, h, node, info, payrule_accrete_option_list);
  move_on(deal, h);
  pars_exact_script(deal, h, ";");
}

void cm_pars_payrule_target_list(cmop deal, scrhdlp h, scriptnodep node,
                                 payrule_script_info *info) {
  const bool one_target = node->number == CM_PAYRULE_ACCRETE;
  const char *what = payrule_target_type_list[info->target_kind];
  move_on(deal, h);
  pars_exact_script(deal, h, "(");
  payrule_target *tail = nullptr;
  for (;;) {
    move_on(deal, h);
    char name[CM_PAYRULE_NAME_MAX + 1] = {};
    if (cm_script_pars_name(deal, h, name, CM_PAYRULE_NAME_MAX, what) == 0 &&
        info->target_kind != CM_PAYRULE_TARGET_NONE) {
      auto *t = new payrule_target;
      t->name = name;
      if (resolve_target(deal, h, info->target_kind, name, t))
        append_target(info, tail, t);
      else
        delete t;
    }
    if (one_target) break;
    move_on(deal, h);
    if (pars_maybe_char(deal, ',')) continue;
    if (!pars_maybe_char(deal, ';')) break;
    tail = nullptr;
  }
  move_on(deal, h);
  pars_exact_script(deal, h, ")");
}

void cm_pars_payrule_source(cmop deal, scrhdlp h, scriptnodep, payrule_script_info *info) {
  const int32_t kind = cm_script_keyword_code(deal, payrule_cash_source_list);
  info->source_kind = kind < 0 ? CM_PAYRULE_SOURCE_NONE : kind;
  info->source_class = nullptr;
  if (info->source_kind != CM_PAYRULE_SOURCE_CLASS) return;
  move_on(deal, h);
  char name[CM_PAYRULE_NAME_MAX + 1] = {};
  if (cm_script_pars_name(deal, h, name, CM_PAYRULE_NAME_MAX, "CLASS") != 0) return;
  info->source_class = get_class_classp_choice(deal, name);
  if (!info->source_class) cm_script_parserr(deal, h, kUnknownClass);
}

void cm_script_build_default_source(cmop deal, scrhdlp h, scriptnodep, payrule_script_info *info,
                                    const char *option) {
  const payrule_target *first = nullptr;
  for (const payrule_target *group : info->target_groups)
    for (const payrule_target *t = group; t; t = t->next) {
      const classp parent = default_parent(info->target_kind, t);
      const int32_t kind = parent ? CM_PAYRULE_SOURCE_CLASS : CM_PAYRULE_SOURCE_COLLECTION;
      if (!first) {
        first = t;
        info->source_kind = kind;
        info->source_class = parent;
      } else if (kind != info->source_kind || parent != info->source_class) {
        report(deal, h, kDifferentParents, first->name.c_str(), t->name.c_str(), option);
        return;
      }
    }
}

void cm_script_build_cmofrom_abp(cmop, scrhdlp, scriptnodep, payrule_script_info *info) {
  if (!info->from_record) info->from_record = std::make_unique<prp>();
}

int cm_script_pars_name(cmop deal, scrhdlp h, char *buffer, int32_t max, const char *what) {
  pars_skip_blanks(deal);
  const bool quoted = pars_maybe_char(deal, '"') != 0;
  if (cm_pars_word(deal, buffer, max, 0) <= 0) {
    report(deal, h, kBadName, what);
    deal->rec_cursor += cm_scan_word(deal);
    return 1;
  }
  if (quoted) pars_exact_script(deal, h, "\"");
  return 0;
}
