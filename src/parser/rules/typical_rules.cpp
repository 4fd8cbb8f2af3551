// Typical payment rules for an information-only deal.
#include "parser/rules/typical_rules.h"

#include <cstdio>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "parser/driver/merge_buffers.h"
#include "util/case_files.h"

// Writes a payment rule set as deal-language text, piece by piece, in one string that emit hands
// to the merge buffer and empties. cm_build_set_of_typical_rules puts down the heading, then
// coupon rules for the ground classes, then their principal rules, by group when there are
// collateral groups; a deal without classes gets one SEQUENTIAL rule over its blocks. The builders
// only append, so text left unemitted runs into the next piece.
const char CMO_MSG_INFO_ONLY_NO_GROUP[] =
    "Info-only deal has collateral groups, but %s not assigned a GROUP number";
const char CMO_TYPICAL_RULES_DEBUG_FILE[] = "/temp/info_only_rules.txt";

namespace {

constexpr const char *kRuleEnd = "------------\n";
constexpr int32_t kAnyGroup = -1;

bool ground_class(const cmo_class *k) {
  return k->class_nsub == 0 && !(k->class_role_bits & CMO_CLASS_PSEUDO);
}

bool class_has_group(const cmo_class *k, int32_t g) {
  for (int32_t i = 0; i < k->class_nblocks; ++i)
    if (k->class_vblocks[i] && k->class_vblocks[i]->blk_groupno == g) return true;
  return false;
}

// The first block of the deal in group g, or NULL.
const block *first_block_of_group(cmop deal, int32_t g) {
  for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_groupno == g) return b;
  return nullptr;
}

// Each part of the text goes to merge buffer 0 as soon as it is written.
void emit(cmop deal, std::string &text) {
  cm_addto_cmomerge(deal, 0, text.c_str());
  text.clear();
}

template <class F> void each_ground_class(cmop deal, F f) {
  for (cmo_class *k = deal->items.cmo_classp_list; k; k = k->class_next)
    if (ground_class(k)) f(k);
}

void group_rules(cmop deal, std::string &text) {
  // The fraction is fixed ahead of the rules that draw on COLLECTION, so each group's share rests
  // on the same figure: COLLECTION 50 over COLL_P 200 gives 0.25, and a group with COLL_P(1) of
  // 120 gets V1 = 30.
  text += "calculate:  #CollectFrac = COLLECTION / COLL_P\n";
  text += kRuleEnd;
  emit(deal, text);
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const block *first = first_block_of_group(deal, g);
    if (!first) continue;
    // Group 0 is looked at first, so a block without a group stops the work before any group's
    // rules are written.
    if (g == 0) {
      cm_errdief(deal, 0, CMO_MSG_INFO_ONLY_NO_GROUP,
                 dbgname_from_blockno(deal, first->blk_no).c_str());
      return;
    }
    char line[96];
    std::snprintf(line, sizeof line, "calculate:  V1 = COLL_P(%d) * #CollectFrac\n", g);
    text += line;
    text += kRuleEnd;
    emit(deal, text);
    each_ground_class(deal, [&](cmo_class *k) {
      // Without this test a class with no block in the group would get a SEQUENTIAL rule with an
      // empty list.
      if (!class_has_group(k, g)) return;
      text += "from: CASH_ACCOUNT( 100. )\n";
      text += "calculate:  #CollectSave = COLLECTION\n";
      text += "subject to: CEILING( V1 )\n";
      cm_build_pay_sequential_blocks(deal, text, k, g);
      // V1 drops by what the pay rule took, leaving the rest to the group's next class: from 30,
      // with COLLECTION going from 50 to 38, 18 remains.
      text += "calculate:  V1 = V1 - (#CollectSave - COLLECTION )\n";
      text += kRuleEnd;
      emit(deal, text);
    });
  }
}

} // namespace

void cm_build_pay_sequential(cmop deal, std::string &text, const block *b, int32_t *count) {
  if (!b) {
    text += ")\n";
    text += kRuleEnd;
    return;
  }
  // Returns before the comma and the count, so a notional first block leaves no leading comma:
  // notional A, then B and C, gives B,C.
  if (b->blk_notional) return;
  if (*count > 0) text += ",";
  text += dbgname_from_blockno(deal, b->blk_no);
  ++*count;
}

void cm_build_pay_sequential_blocks(cmop deal, std::string &text, const cmo_class *cls,
                                    int32_t groupno) {
  text += "pay:  SEQUENTIAL(";
  int32_t count = 0;
  const auto in_group = [&](const block *b) {
    return groupno == kAnyGroup || b->blk_groupno == groupno;
  };
  if (!cls) {
    for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next)
      if (in_group(b)) cm_build_pay_sequential(deal, text, b, &count);
  } else {
    for (int32_t i = 0; i < cls->class_nblocks; ++i) {
      const block *b = cls->class_vblocks[i];
      // Null slots have to be dropped here, since a null block would make the helper write the
      // closing line early.
      if (b && in_group(b)) cm_build_pay_sequential(deal, text, b, &count);
    }
  }
  cm_build_pay_sequential(deal, text, nullptr, &count);
}

void cm_debug_to_ascii_file(const char *name, const char *text, int append) {
  FILE *fp = locase_fopen(name, append ? "a" : "w");
  if (!fp) return;
  std::fprintf(fp, "%s", text);
  std::fclose(fp);
}

void cm_build_set_of_typical_rules(cmop deal) {
  std::string text = "\nCMO BLOCK PAYMENT RULES\n\n";
  text += kRuleEnd;
  emit(deal, text);
  if (!deal->items.cmo_classp_list) {
    cm_build_pay_sequential_blocks(deal, text, nullptr, kAnyGroup);
    emit(deal, text);
  } else {
    // A pass of its own, so the coupon rules of all ground classes stand ahead of the first
    // principal rule.
    each_ground_class(deal, [&](cmo_class *k) {
      text += "pay:  COUPON(\"";
      text += cm_longname(&k->class_name);
      text += "\")\n";
      text += kRuleEnd;
      emit(deal, text);
    });
    if (deal->top_groupno < 1) {
      each_ground_class(deal, [&](cmo_class *k) {
        text += "from: CASH_ACCOUNT( 100. )\n";
        cm_build_pay_sequential_blocks(deal, text, k, 0);
        emit(deal, text);
      });
    } else {
      group_rules(deal, text);
    }
  }
  cm_debug_to_ascii_file(CMO_TYPICAL_RULES_DEBUG_FILE, deal->hdr.merge_buffers[0].text.c_str(), 0);
}
