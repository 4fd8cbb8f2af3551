// PAYRULE scripts: a payment-rule section written in the script language. Besides the general
// statements, five statements of the kind run classic payment rules (CLASSIC), pay (xxPAY),
// accrete (ACCRETE), distribute the collection account into the classes
// (DISTRIB_FROM_COLLECTION_TO_CLASSES) and recompute the class trees (REFRESH_CLASS_TREE). This
// header holds their keyword tables, the record a statement node carries, the kind's parse,
// exec and release hooks, and the hand-over of the debug mode between a script and the deal
// debugger.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "symbols/scripts/script_handle.h"

// The statement keywords (position = statement code), NULL-terminated. "xxPAY" keeps its
// lower-case prefix: script text is read upper-cased, so the statement cannot be written yet.
extern const char *const script_PAYRULE_keyword_list[];
enum : int32_t {
  CM_PAYRULE_CLASSIC = 0,
  CM_PAYRULE_PAY = 1,
  CM_PAYRULE_ACCRETE = 2,
  CM_PAYRULE_DISTRIB = 3, // DISTRIB_FROM_COLLECTION_TO_CLASSES
  CM_PAYRULE_REFRESH = 4, // REFRESH_CLASS_TREE
};

// Target kinds, cash sources, pay-whats and the options of xxPAY and ACCRETE (position = code).
extern const char *const payrule_target_type_list[];
extern const char *const payrule_cash_source_list[];
extern const char *const payrule_paywhat_list[];
extern const char *const payrule_pay_option_list[];
extern const char *const payrule_accrete_option_list[];
enum : int32_t {
  CM_PAYRULE_TARGET_NONE = 0,
  CM_PAYRULE_TARGET_BLOCK = 1,
  CM_PAYRULE_TARGET_CLASS = 2,
};
enum : int32_t {
  CM_PAYRULE_SOURCE_NONE = 0,
  CM_PAYRULE_SOURCE_COLLECTION = 1,
  CM_PAYRULE_SOURCE_CLASS = 2,
};
constexpr int32_t CM_PAYRULE_PRINCIPAL = 1; // default pay-what of xxPAY
constexpr int32_t CM_PAYRULE_NAME_MAX = 20; // longest target or class name

// One named target; the targets of a group are chained through `next`.
struct payrule_target {
  payrule_target *next = nullptr;
  std::string name; // as written
  int32_t number = 0; // block number (BLOCK) or the class's number (CLASS)
  void *entity = nullptr; // the blkp (BLOCK) or classp (CLASS); not owned
};

// What a PAYRULE statement node carries in `payload` (owned by the node).
struct payrule_script_info {
  int32_t target_kind = CM_PAYRULE_TARGET_BLOCK;
  int32_t paywhat = CM_PAYRULE_PRINCIPAL; // code of payrule_paywhat_list (xxPAY)
  std::vector<payrule_target *> target_groups; // the head of each group, in the order written
  int32_t source_kind = CM_PAYRULE_SOURCE_NONE;
  classp source_class = nullptr; // the source class of source kind CLASS; not owned
  exprp amount = nullptr;        // the AMOUNT expression (one reference), or NULL
  paysect *classic_section = nullptr; // CLASSIC: the deal's section holding its rules; not owned
  std::unique_ptr<prp> from_record;   // xxPAY: an empty FROM record
};

// The parse hook: 0 (cursor untouched) when the statement does not start with a keyword of the
// kind; else 1 with a kind node appended and `ended` 0.
int cm_pars_script_PAYRULE(cmop deal, scrhdlp h, scriptnodep *head, scriptnodep *last, int *ended,
                           int zero);
// The statement parsers, the target list, one source, the default source of a statement that
// names none (`option`: "FROM" or "INTO", for the message), the FROM record of xxPAY, and one
// name of at most `max` characters (0, or 1 after a reported "bad %s name").
void cm_pars_payrule_classic(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info);
void cm_pars_payrule_pay(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info);
void cm_pars_payrule_accrete(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info);
void cm_pars_payrule_target_list(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info);
void cm_pars_payrule_source(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info);
void cm_script_build_default_source(cmop deal, scrhdlp h, scriptnodep node,
                                    payrule_script_info *info, const char *option);
void cm_script_build_cmofrom_abp(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info);
int cm_script_pars_name(cmop deal, scrhdlp h, char *buffer, int32_t max, const char *what);

extern const char CMO_MSG_DISTRIB_NOT_PAYMONTH[]; // "DISTRIB_FROM_COLLECTION_TO_CLASSES not ..."

// The exec hook: runs the statement by its code; returns 0 (continue).
int cm_exec_script_PAYRULE(cmop deal, scrhdlp h, scriptnodep node);
// CLASSIC, DISTRIB_FROM_COLLECTION_TO_CLASSES and REFRESH_CLASS_TREE; xxPAY; ACCRETE.
void cm_exec_payrule_classic(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info);
void cm_exec_payrule_pay(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info);
void cm_exec_payrule_accrete(cmop deal, scrhdlp h, scriptnodep node, payrule_script_info *info);

// The script's debug mode from the deal debugger: inside the debugger's window a mode of 0
// becomes 1 (7 with the debugger's trace on); outside it the mode becomes 0.
void cm_payrule_dbg_cmop_to_scrhdlp(cmop deal, scrhdlp h);
// The deal debugger's switches from the script's debug mode: on, off for mode 0, trace for 7.
void cm_payrule_dbg_scrhdlp_to_cmop(cmop deal, scrhdlp h);

// Releases what a payload owns (not the payload itself). A CLASSIC statement's section leaves
// the deal's list of sections with it, so that no section reaches a released script.
void cm_free_script_payrulenode(cmop deal, scrhdlp h, scriptnodep node);

// The deal's `script_distrib_collection` flag, answered from its scripts (the deal record keeps
// no such field): true when a PAYRULE script of the deal holds a
// DISTRIB_FROM_COLLECTION_TO_CLASSES statement. The rules then leave the collection account to
// the script.
bool script_distrib_collection(cmop deal);
// Releases every PAYRULE script that the deal's rule blocks hold (deal teardown).
void cm_free_payrule_scripts(cmop deal);
