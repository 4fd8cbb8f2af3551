// The block functions of shortfalls, writedowns and paybacks: the interest and principal
// shortfalls of blocks and classes (of the period, accumulated, compounded, paid back), the
// net-shortfall interest by component, writedown balances and their interest, and the total a
// class's payback steps may reimburse. All read what the payment driver keeps.
#include "symbols/functions/block_rows.h"

namespace {

// The components of the net-shortfall interest, as shortfall kinds; the fourth (losses) has no
// function of its own.
constexpr int32_t kNsFirst = CMO_SHORTFALL_NSINT_FULLPREPAY;
constexpr int32_t kNsComponents = 4;
// SHORTFALL_PAYBACK FALSE: the class's payback steps do not reimburse the item.
constexpr uint8_t kPaybackFalse = CMO_FALSE_CODE;

// A row of one accumulated shortfall kind.
template <int32_t Kind> double accumulated(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a,
                            [](const block *b) { return b->blk_accum_shortfall[Kind]; });
}

// A row of one shortfall kind of the period.
template <int32_t Kind> double current(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_cur_shortfall[Kind]; });
}

double wdbal_accum(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_wdbal; });
}

// The writedown interest of a class: a class without subclasses its own, a parent the sum over
// its subclasses, however deep.
template <typename F> double over_leaf_classes(const cmo_class *c, F leaf) {
  if (c->class_nsub <= 0 || !c->class_vsub) return leaf(c);
  double sum = 0.0;
  for (int32_t i = 0; i < c->class_nsub; ++i)
    if (c->class_vsub[i]) sum += over_leaf_classes(c->class_vsub[i], leaf);
  return sum;
}

// Accumulated writedown interest of a class: what its blocks accumulated and what the class
// carries itself (a class that does not accumulate it on its blocks).
double class_wdbalint_accum(cmop deal, const cmo_class *c) {
  return c->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT] +
         cm_class_sum_blks2(deal, c, [](const block *b) {
           return b->blk_accum_shortfall[CMO_SHORTFALL_WDBALINT];
         }, 0);
}

double wdbalint_accum(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  const auto leaf = [&](const cmo_class *l) { return class_wdbalint_accum(call.deal, l); };
  return c ? over_leaf_classes(c, leaf) : 0.0;
}

double wdbalint(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  return c ? over_leaf_classes(c, [](const cmo_class *l) { return l->class_wdbalint_due; }) : 0.0;
}

double intshort_compound(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_shortfall_int; });
}

double intshort_payback(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_shortfall_repaid; });
}

// The net-shortfall interest of the period in components [first, first + n): only blocks that
// have such interest this period count; a class takes its members in full.
double ns_current(blk_call &call, int32_t a, int32_t first, int32_t n) {
  const auto of = [&](const block *b) {
    double sum = 0.0;
    if (b->blk_has_cur_nsints)
      for (int32_t k = first; k < first + n; ++k) sum += b->blk_cur_nsints[k - kNsFirst];
    return sum;
  };
  return blk_block_or_class(call, a, of);
}

template <int32_t Kind> double ns_component(blk_call &call, int32_t a) {
  return ns_current(call, a, Kind, 1);
}

double ns_intshort(blk_call &call, int32_t a) {
  return ns_current(call, a, kNsFirst, kNsComponents);
}

double ns_intshort_accum(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) {
    double sum = 0.0;
    for (int32_t k = kNsFirst; k < kNsFirst + kNsComponents; ++k)
      sum += b->blk_accum_shortfall[k];
    return sum;
  });
}

// What the class's payback steps may reimburse: each item its SHORTFALL_PAYBACK setting does not
// set FALSE, asked as the row of that item. Writedowns are the writedown balance and its interest.
double total_payback_due(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  if (!c) return 0.0;
  const int32_t no = -c->class_no;
  struct item {
    int32_t kind;
    int32_t rows[2];
  };
  static const item items[] = {
      {CMO_SHORTFALL_INTEREST_LOSS, {kBlkIntshortLossAccum, -1}},
      {CMO_SHORTFALL_INTEREST, {kBlkIntshortAccum, -1}},
      {CMO_SHORTFALL_PRINCIPAL, {kBlkPrincshortAccum, -1}},
      {CMO_SHORTFALL_COUPONCAP, {kBlkCouponcapAccum, -1}},
      {CMO_SHORTFALL_NSINT, {kBlkNsIntshortAccum, -1}},
      {CMO_SHORTFALL_PRINCIPAL_LOSS, {kBlkWdbalAccum, kBlkWdbalintAccum}},
  };
  double sum = 0.0;
  for (const item &it : items) {
    if (c->class_shortfalls_payback[it.kind] == kPaybackFalse) continue;
    for (int32_t row : it.rows)
      if (row >= 0) sum += blk_row_alone(call.deal, row, no);
  }
  return sum;
}

double princshort_payback(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_princshort_paidback; });
}

double wdbalint_payback(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_wdbalint_paid; });
}

} // namespace

const blk_row blk_shortfall_rows[] = {
    {18, accumulated<CMO_SHORTFALL_INTEREST>, kBlkT1, blk_combine::add},
    {19, accumulated<CMO_SHORTFALL_PRINCIPAL>, kBlkT1, blk_combine::add},
    {29, wdbal_accum, kBlkT1, blk_combine::add},
    {30, wdbalint_accum, kBlkT1, blk_combine::add},
    {31, wdbalint, kBlkT2, blk_combine::add},
    {32, accumulated<CMO_SHORTFALL_INTEREST_LOSS>, kBlkT1, blk_combine::add},
    {33, intshort_compound, kBlkT2, blk_combine::add},
    {34, intshort_payback, kBlkT2, blk_combine::add},
    {35, current<CMO_SHORTFALL_INTEREST>, kBlkT2, blk_combine::add},
    {39, ns_component<CMO_SHORTFALL_NSINT_FULLPREPAY>, kBlkT2, blk_combine::add, kBlkMarkPay},
    {40, ns_component<CMO_SHORTFALL_NSINT_PARTPREPAY>, kBlkT2, blk_combine::add, kBlkMarkPay},
    {41, ns_component<CMO_SHORTFALL_NSINT_SSRA>, kBlkT2, blk_combine::add, kBlkMarkPay},
    {42, ns_intshort, kBlkT2, blk_combine::add, kBlkMarkPay},
    {43, accumulated<CMO_SHORTFALL_NSINT_FULLPREPAY>, 0.0, blk_combine::add, kBlkMarkPay},
    {44, accumulated<CMO_SHORTFALL_NSINT_PARTPREPAY>, 0.0, blk_combine::add, kBlkMarkPay},
    {45, accumulated<CMO_SHORTFALL_NSINT_SSRA>, 0.0, blk_combine::add, kBlkMarkPay},
    {46, ns_intshort_accum, 0.0, blk_combine::add, kBlkMarkPay},
    {47, total_payback_due, kBlkT1, blk_combine::add},
    {49, current<CMO_SHORTFALL_PRINCIPAL>, kBlkT2, blk_combine::add},
    {50, wdbalint_payback, kBlkT2, blk_combine::add},
    {54, princshort_payback, kBlkT2, blk_combine::add},
    {-1, nullptr, 0.0, blk_combine::add},
};
