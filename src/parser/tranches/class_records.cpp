// The CLASS record and the class builder: the header (explicit number, name, the record found or
// made), the class keywords, the member list with its derived marks, the support parts and the
// re-ownership of members that MACR combine classes held before.
#include "parser/tranches/class_records.h"

#include <cstring>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/class_keywords.h"
#include "parser/tranches/class_support.h"

const char CMO_MSG_CLASS_AUTO_TREE[] =
    "Class tree already automatically declared. Use  ! CLASS  earlier in CDI file.";
const char CMO_MSG_CLASS_DUPLICATED[] = "Duplicated CLASS \"%s\" declaration";
const char CMO_MSG_CLASS_NO_MISMATCH[] =
    "explicit classno %d mismatch with class definition order for CLASS \"%s\" (%d)";
const char CMO_MSG_CLASS_NO_TWICE[] = "Class # used twice %s";
const char CMO_MSG_CLASS_UNDECLARED[] = "Undeclared tree element for class %s %s";
const char CMO_MSG_CLASS_UNKNOWN_KEYWORD[] = "Unknown keyword in class definition %s";
const char CMO_MSG_CLASS_NOT_FOUND[] = "Not a previously declared Class or Block: %s";

namespace {

constexpr const char *kBlockNotFoundMsg = "CM_GET_CLASSBLK:  block# not found";
constexpr const char *kRangeMsg = "PARS_CLASS could not find  .. block: %s %s";
constexpr const char *kRangeHint = "Maybe a multi-block tranche, or earlier block";
constexpr const char *kPctAbove100Msg = "Subclass pct can't exceed 100%";
constexpr const char *kPctNotPositiveMsg = "Subclass pct must be positive";
constexpr const char *kGroundSingleMsg = "Expecting single block for Ground Class %s";
constexpr const char *kGroundSameMsg = "This Ground Class expected to hold same-named block %s";
constexpr const char *kMixMsg = "Can't mix block/subclass dependencies for class %s %s";
constexpr const char *kTooManyBlocksMsg = "With block, too many blocks underly class %s %s";
constexpr const char *kBlockOwnedMsg = "Block already attached to a class %s %s";
constexpr const char *kPseudoBlockMsg = "class can't be backed by a non-notional pseudo block. %s";
constexpr const char *kNotBlockNorClassMsg =
    "Not a block nor an already-declared class name: %s %s";
constexpr const char *kMisspelledHint = "(Likely a misspelled block name.)";
constexpr const char *kDefineBeforeMsg = "class \"%s\" must be defined before class \"%s\"";
constexpr const char *kTooManySubsMsg = "too many subclasses under class %s";
constexpr const char *kTooManyUnderMsg =
    "too many (%d) blocks under class %s, use (3.1e and later) DEFINE SETTINGS "
    "MAX_CLASS_VECTSIZE %d";
constexpr const char *kPctNeedsMacrMsg =
    "Subclass percentages are allowed only with COMBINE_CLASSES MACR";
constexpr const char *kPctNeedsBlocksMsg =
    "Subclass percentages are allowed only with class that consists of blocks";
constexpr const char *kReownBlockMsg = "%s already attached to a class %s";
constexpr const char *kReownSubMsg = "class can only be used as backing non-MACR class once. %s";

constexpr int8_t kExchangeKind = CMO_TK_EXCHANGE;
// The whole-loan marker of MEZ and JUN tranches among a block's blk_wl_marks.
constexpr int32_t kWlSubord = 4;
constexpr int32_t kNameMax = CMO_ITEMNAME_SIZE - 1;
// Class numbers are counted in 16 bits.
constexpr int32_t kMaxClassNo = 32767;

// A name field read from the record; its long copy goes with the field, on every way out.
struct name_field {
  cmop deal;
  cmo_itemname f;
  explicit name_field(cmop d) : deal(d) {}
  ~name_field() { cmo_free_embed_longname(deal, &f); }
  name_field(const name_field &) = delete;
  name_field &operator=(const name_field &) = delete;
  const char *text() const { return cm_longname(&f); }
};

const char *cname(const cmo_class *c) { return cm_longname(&c->class_name); }

bool is_macr_combine(const cmo_class *c) { return c && c->class_is_macr && c->class_ncombine > 0; }

// The marks the members give the class: notional kind (-1 until a member sets it), subordinate
// mark and the only-special-tranches flag.
struct member_marks {
  int32_t kind = -1;
  uint8_t subordinate = 1;
  uint8_t special = 1;

  void merge(int32_t mkind, uint8_t msub, uint8_t mspecial) {
    if (mkind == 0) {
      if (kind != 0) subordinate = msub;
      else if (!msub) subordinate = 0;
      kind = 0;
    } else if (kind == -1) {
      kind = mkind;
      subordinate = msub;
    } else if (kind != 0 && kind != mkind) {
      kind = CMO_CLASS_MIXED_NOTIONAL;
    }
    if (!mspecial) special = 0;
  }
};

// The state of one class declaration.
struct declaration {
  declaration(cmop d, classp cls) : deal(d), c(cls), size(cm_get_max_class_vectsize(d)) {}
  cmop deal;
  classp c;
  int32_t size;           // the class vector size
  bool record = false;    // read from a CLASS record
  bool ground = false;    // the class is named after a block and holds that block only
  blkp ground_block = nullptr;
  bool by_numbers = false; // members given as block numbers by the caller
  bool dummy = false;      // members become dummy (ALLOCATION, or the class is dummy)
  bool reown = false;      // a member already had an owner
  int sort = 0;            // 1 blocks, 2 subclasses
  blkp prev_block = nullptr;
  member_marks marks;
};

bool pseudo_info(const declaration &d) { return d.c->class_pseudo_kind == CMO_CLASS_PSEUDO_INFO; }

void set_negated(declaration &d, uint8_t *&v, int32_t pos, uint8_t value) {
  if (!v) {
    if (!value) return;
    v = cmo_alloc_vector<uint8_t>(d.deal, d.size);
    if (!v) return;
  }
  v[pos] = value;
}

// The percentage in front of a member: "(value) [PCT] [OF]"; -1 when none is given.
double member_pct(cmop deal) {
  if (!pars_maybe_char(deal, '(')) return -1.0;
  exprp e = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  const double value = cm_eval_expr(deal, e);
  free_expr_unlink(e);
  pars_exact_char(deal, ')');
  double pct = pars_maybe_word(deal, "PCT") ? value / 100.0 : value;
  pars_maybe_word(deal, "OF");
  if (pct > 1.0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kPctAbove100Msg);
  else if (pct <= 0.0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kPctNotPositiveMsg);
  return pct;
}

// Records member `pos`'s percentage: the first one makes the vector, earlier members get 1.0.
void store_pct(declaration &d, int32_t pos, double pct) {
  classp c = d.c;
  if (pct < 0.0 && !c->class_vmember_pct) return;
  if (pos >= d.size) return;
  if (!c->class_vmember_pct) {
    c->class_vmember_pct = cmo_alloc_vector<double>(d.deal, d.size);
    if (!c->class_vmember_pct) return;
    for (int32_t i = 0; i < pos; ++i) c->class_vmember_pct[i] = 1.0;
  }
  c->class_vmember_pct[pos] = pct < 0.0 ? 1.0 : pct;
}

bool add_block(declaration &d, blkp b, const std::string &member, bool negated) {
  classp c = d.c;
  cmop deal = d.deal;
  if (c->class_nblocks >= d.size) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kTooManyBlocksMsg, cname(c), member.c_str());
    return false;
  }
  if (!pseudo_info(d)) {
    if (!b->blk_classp) {
      b->blk_classp = c;
    } else if (b->blk_classp != c) {
      if (b->blk_tr_kind != kExchangeKind) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, kBlockOwnedMsg, member.c_str(), cname(b->blk_classp));
        return false;
      }
      d.reown = true;
    }
  }
  const bool exchange = b->blk_tr_kind == kExchangeKind;
  if (!b->blk_declared && !b->blk_notional && b->blk_origbal > 0.0 && !exchange) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kPseudoBlockMsg, cname(c));
    return false;
  }
  if (negated) set_negated(d, c->class_vblk_negated, c->class_nblocks, 1);
  if (!b->blk_notional) c->class_origbal += b->blk_origbal;
  c->class_vblocks[c->class_nblocks++] = b;
  d.prev_block = b;
  return true;
}

bool add_subclass(declaration &d, classp sub, const std::string &member, bool negated) {
  classp c = d.c;
  cmop deal = d.deal;
  if (sub == c) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kNotBlockNorClassMsg, member.c_str(), kMisspelledHint);
    return false;
  }
  if (!sub->class_vblocks) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kDefineBeforeMsg, cname(sub), cname(c));
    return false;
  }
  const int32_t first = c->class_nblocks;
  const int32_t pos = c->class_nsub;
  cm_pars_class_add_one_subclass(deal, c, sub);
  if (c->class_nsub == pos) return false; // refused, the error came back
  if (negated) set_negated(d, c->class_vsub_negated, pos, 1);
  if (!pseudo_info(d)) {
    if (!sub->class_parent) sub->class_parent = c;
    else if (sub->class_parent != c) d.reown = true;
  }
  if (d.dummy) cm_set_class_is_dummy(deal, sub);
  if (negated || sub->class_vblk_negated)
    for (int32_t j = 0; first + j < c->class_nblocks; ++j) {
      const uint8_t own = sub->class_vblk_negated ? sub->class_vblk_negated[j] : 0;
      set_negated(d, c->class_vblk_negated, first + j, static_cast<uint8_t>(negated ? !own : own));
    }
  return true;
}

// Resolves and adds one member; false when the member list must stop.
bool add_member(declaration &d, const std::string &member, bool negated, int32_t pos, double pct) {
  classp c = d.c;
  cmop deal = d.deal;
  classp sub = nullptr;
  blkp b = nullptr;
  const int32_t found = get_classblk(deal, member.c_str(), &sub, &b, d.ground, 0);
  if (d.ground) {
    if (found != 2) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kGroundSingleMsg, cname(c));
      return false;
    }
    if (!d.by_numbers && b != d.ground_block) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kGroundSameMsg, cname(c));
      return false;
    }
  }
  if (found == 2) {
    d.marks.merge(b->blk_notional, b->blk_wl_marks[kWlSubord],
                  b->blk_trp && b->blk_trp->t_modeling != 0);
  } else if (found == 3) {
    d.marks.merge(sub->class_notional_kind, sub->class_is_subordinate,
                  sub->class_only_special_tranches);
  } else {
    d.marks.merge(CMO_CLASS_MIXED_NOTIONAL, 0, 0);
  }
  const int sort = found == 2 ? 1 : found == 3 ? 2 : 0;
  if (sort && d.sort && sort != d.sort) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kMixMsg, cname(c), member.c_str());
    return false;
  }
  if (!sort) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_UNDECLARED, cname(c), member.c_str());
    return false;
  }
  d.sort = sort;
  if (d.record) store_pct(d, pos, pct);
  return sort == 1 ? add_block(d, b, member, negated) : add_subclass(d, sub, member, negated);
}

// The member list of a CLASS record, or of a name-form class whose caller gave no array.
void record_members(declaration &d) {
  cmop deal = d.deal;
  std::string range_end;
  for (int32_t pos = 0;; ++pos) {
    std::string member;
    bool negated = false;
    double pct = -1.0;
    blkp next = nullptr;
    if (!range_end.empty()) {
      next = d.prev_block ? d.prev_block->blk_next : nullptr;
      if (!next) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, kRangeMsg, range_end.c_str(), kRangeHint);
        return;
      }
      member = dbgname_from_blockno(deal, next->blk_no);
      if (member == range_end) range_end.clear();
    } else {
      pars_skip_blanks(deal);
      if (!pars_data_remains(deal) || pars_peek_char(deal, ',')) return;
      if (deal->items.cmo_negated_members_ok && pars_maybe_char(deal, '-')) negated = true;
      if (pars_maybe_len(deal, "..")) {
        name_field end(deal);
        cm_pars_item_name(deal, &end.f, kNameMax, CMO_KEEP_COPY, "Class/Block");
        range_end = end.text();
        if (!d.prev_block) {
          cm_errdief(deal, CMO_ERRCHK_FATAL, kRangeMsg, range_end.c_str(), kRangeHint);
          return;
        }
        --pos;
        continue;
      }
      pct = member_pct(deal);
      name_field f(deal);
      cm_pars_item_name(deal, &f.f, kNameMax, CMO_KEEP_COPY, "Class/Block");
      member = f.text();
      if (member.empty()) return;
    }
    if (!add_member(d, member, negated, pos, pct) || d.ground) return;
    // A range walks on from the block it generated, whatever its name resolved to, so that it
    // always reaches the end of the block list.
    if (next) d.prev_block = next;
  }
}

// The member list from the caller's arrays.
void array_members(declaration &d, int32_t nnames, const char *const *names, int32_t nblocknos,
                   const int32_t *blocknos) {
  const int32_t n = names ? nnames : nblocknos;
  for (int32_t i = 0; i < n; ++i) {
    const std::string member = names ? std::string(names[i])
                                     : dbgname_from_blockno(d.deal, blocknos[i]);
    if (!add_member(d, member, false, i, -1.0) || d.ground) return;
  }
}

// In whole-loan deals the flag word comes from the blocks: 0x0001 when every block has it,
// 0x0080 when some block has it, the other bits where every block has them; 0x1000 is kept.
void merge_block_flags(classp c) {
  if (c->class_nblocks == 0) return;
  uint16_t all = 0xffff, some = 0;
  for (int16_t i = 0; i < c->class_nblocks; ++i) {
    all &= c->class_vblocks[i]->blk_flags;
    some |= c->class_vblocks[i]->blk_flags;
  }
  c->class_flags = static_cast<uint16_t>((all & ~CMO_CLF_AFTER_SETTLE) |
                                         (some & CMO_CLF_AFTER_SETTLE) |
                                         (c->class_flags & CMO_CLF_GROUP_EXCEPT));
}

// Member percentages need a MACR combine class made of blocks.
void check_member_pcts(cmop deal, classp c) {
  if (!c->class_vmember_pct) return;
  if (!is_macr_combine(c)) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kPctNeedsMacrMsg);
  else if (c->class_nsub > 0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kPctNeedsBlocksMsg);
}

// A member owned by a MACR combine class moves to this class; any other owner is an error.
// The blocks of a parent class are its subclasses' own, so only a class of blocks has its blocks
// looked at.
void reown_members(cmop deal, classp c) {
  if (is_macr_combine(c)) return;
  for (int16_t i = 0; c->class_nsub == 0 && i < c->class_nblocks; ++i) {
    blkp b = c->class_vblocks[i];
    if (!b->blk_classp || b->blk_classp == c) continue;
    if (!is_macr_combine(b->blk_classp)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kReownBlockMsg,
                 dbgname_from_blockno(deal, b->blk_no).c_str(), cname(b->blk_classp));
      return;
    }
    b->blk_classp = c;
  }
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    classp s = c->class_vsub[i];
    if (!s->class_parent || s->class_parent == c) continue;
    if (!is_macr_combine(s->class_parent)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kReownSubMsg, cname(s));
      return;
    }
    s->class_parent = c;
  }
}

// The class a header names: the class of that name, a new one, or the placeholder of the explicit
// number. NULL when an error came back.
classp find_or_make(cmop deal, const char *name, bool numbered, int32_t explicit_no) {
  classp c = get_class_classp_choice(deal, name);
  if (c) {
    if (c->class_vblocks) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_DUPLICATED, name);
      return nullptr;
    }
    if (numbered && explicit_no != c->class_no) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_NO_MISMATCH, explicit_no, name, c->class_no);
      return nullptr;
    }
    return c;
  }
  if (!numbered) return cm_append_class(deal);
  if (explicit_no < 1 || explicit_no > kMaxClassNo) {
    cm_class_errdieno(deal, explicit_no);
    return nullptr;
  }
  while (deal->items.cmo_nclasses < explicit_no)
    if (!cm_append_class(deal)) return nullptr;
  c = cmo_classno_p(deal, explicit_no);
  if (c && c->class_name.text[0]) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_NO_TWICE, name);
    return nullptr;
  }
  return c;
}

// The declaration's vectors and reset settings.
bool start_declaration(declaration &d) {
  classp c = d.c;
  c->class_vblocks = cmo_alloc_vector<blkp>(d.deal, d.size);
  if (!c->class_vblocks) return false;
  c->class_credit_support_pct_rounding = -1.0;
  d.dummy = (c->class_role_bits & CMO_CLASS_DUMMY) != 0;
  return true;
}

// The members, their marks and (record form) the support parts.
void members_and_support(declaration &d, int32_t nnames, const char *const *names,
                         int32_t nblocknos, const int32_t *blocknos) {
  cmop deal = d.deal;
  classp c = d.c;
  d.marks.special = c->class_non_modeling_for_cs ? 0 : 1;
  if (names || blocknos) array_members(d, nnames, names, nblocknos, blocknos);
  else record_members(d);
  c->class_notional_kind = static_cast<int8_t>(d.marks.kind < 0 ? CMO_CLASS_MIXED_NOTIONAL
                                                                : d.marks.kind);
  c->class_is_subordinate = d.marks.subordinate;
  c->class_only_special_tranches = d.marks.special;
  if (deal->items.cmo_whole_loan) merge_block_flags(c);
  if (!d.record) return;
  cm_pars_class_support_parts(deal, c);
  pars_skip_blanks(deal);
  if (pars_data_remains(deal)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_UNKNOWN_KEYWORD, deal->rec_cursor);
    return;
  }
  check_member_pcts(deal, c);
}

} // namespace

int32_t get_classblk(cmop deal, const char *name, classp *cls, blkp *blk, int prefer_block,
                     int must) {
  *cls = get_class_classp_choice(deal, name);
  *blk = nullptr;
  std::string copy = name;
  const int32_t blockno = trblkname_trno_blockno(deal, copy.data(), -1);
  if (blockno > 0 && (prefer_block || !*cls)) {
    *cls = nullptr;
    *blk = cmo_blockno_p(deal, blockno);
    if (!*blk) {
      cm_errdieno(deal, kBlockNotFoundMsg, blockno);
      return 0;
    }
    return 2;
  }
  if (*cls) return 3;
  if (must) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_NOT_FOUND, name);
  return 0;
}

void cm_pars_class_add_one_subclass(cmop deal, classp c, classp sub) {
  const int32_t size = cm_get_max_class_vectsize(deal);
  if (c->class_nsub + 1 >= size) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kTooManySubsMsg, cname(c));
    return;
  }
  const int32_t blocks = c->class_nblocks + sub->class_nblocks;
  if (blocks > size) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kTooManyUnderMsg, blocks, cname(c), blocks);
    return;
  }
  if (!c->class_vsub && !(c->class_vsub = cmo_alloc_vector<classp>(deal, size))) return;
  if (!c->class_vblocks && !(c->class_vblocks = cmo_alloc_vector<blkp>(deal, size))) return;
  c->class_vsub[c->class_nsub++] = sub;
  c->class_origbal += sub->class_origbal;
  for (int16_t i = 0; i < sub->class_nblocks; ++i)
    c->class_vblocks[c->class_nblocks++] = sub->class_vblocks[i];
}

classp pars_class(cmop deal, const char *name, int32_t nnames, const char *const *names,
                  int32_t nblocknos, const int32_t *blocknos) {
  if (deal->items.cmo_auto_class_tree) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CLASS_AUTO_TREE);
    return nullptr;
  }
  const int16_t count = deal->items.cmo_nclasses;
  int32_t explicit_no = 0;
  bool numbered = false;
  name_field field(deal);
  if (name) {
    std::string kept;
    for (const char *p = name; *p; ++p)
      if (*p != '"' && !cm_is_blank(*p)) kept += *p;
    cm_glue_itemname(deal, &field.f, kNameMax, CMO_KEEP_COPY, "", kept.c_str());
  } else {
    numbered = pars_maybe_char(deal, '#') != 0;
    if (numbered) explicit_no = pars_longint(deal);
    cm_pars_item_name(deal, &field.f, kNameMax, CMO_KEEP_COPY, "Class");
  }
  classp c = find_or_make(deal, field.text(), numbered, explicit_no);
  if (!c) return nullptr;
  cmo_items &it = deal->items;
  if (it.cmo_nclasses != count) {
    cmo_release(deal, it.cmo_vclasses);
    it.cmo_nvclasses = 0;
  }
  if (!c->class_name.text[0]) {
    c->class_name = field.f; // the class takes over the long copy
    field.f = cmo_itemname();
  }
  declaration d(deal, c);
  d.record = name == nullptr;
  d.by_numbers = blocknos != nullptr && !names;
  classp ignored = nullptr;
  d.ground = get_classblk(deal, cname(c), &ignored, &d.ground_block, 1, 0) == 2;
  if (!start_declaration(d)) return c;
  cmo_class_keyword_marks marks;
  if (d.record) cm_pars_class_keywords(deal, c, &marks);
  d.dummy = d.dummy || marks.allocation;
  if (c->class_pseudo_kind == CMO_CLASS_NOT_PSEUDO) it.cmo_root_classp = c;
  members_and_support(d, nnames, names, nblocknos, blocknos);
  if (d.reown && c->class_pseudo_kind == CMO_CLASS_NOT_PSEUDO) reown_members(deal, c);
  return c;
}

int cm_pars_class_record(cmop deal, int32_t) {
  pars_class(deal, nullptr, 0, nullptr, 0, nullptr);
  return 0;
}
