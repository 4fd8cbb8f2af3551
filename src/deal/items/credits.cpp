// Credit enhancement records and claim buckets: their tables, creation, bucket look-up and
// release.
#include "deal/items/credits.h"

#include <cstring>
#include <memory>

#include "deal/items/deal_items.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/features/daycount_rates.h"

// Holds the name tables of credit enhancements and manages the life of the credit and claim bucket
// records. Credits sit in a deal-wide vector indexed by credit number, with balance and payout
// vectors of the same length beside it. Adding a credit grows the three vectors first and raises
// the count only once the record exists. Claim buckets hang on their credit as a linked list,
// found by name or appended on request. The final release empties the credits before the vectors
// that lead to them.
const char *const cmo_onlist[] = {"??", "COLLAT", "BLOCK", "CLASS", "TRANCHE", nullptr};
// Like the other name lists here, it ends with NULL, so it can be walked without a separate count.
const char *const loss_name_list[] = {"DELINQ", "HAZARD", "BANKRP", "FRAUD", nullptr};
const char *const cred_covers_list[] = {"LOSSES",     "SHORTFALLS", "ROUNDING",
                                        "MATURITY_BAL", "MATURITY_WRITEDOWNS", "COLLECTION",
                                        "RULES",      "MATURITY_INT", nullptr};
const char *const miscvar_account_types[] = {"TOTAL", "INTEREST", "PRINCIPAL", nullptr};
const char *const cred_subtype_list[] = {
    "unknown",           "AGENCY_WRAP",     "GOVERNMENT_WRAP",   "INSURANCE_WRAP",
    "ISSUER_GUARANTY",   "LIQUIDITY_FACILITY", "POOL_POLICY",    "PRINCIPAL_ACCUMULATION",
    "DISCOUNT_MARGIN",   "CASH",            "INTEREST_SMOOTHING", "CDS",
    "ROUNDING",          "FUNDING_RESERVE", "PRINCIPAL_FACILITY", nullptr};
const char *const cred_source_list[] = {"COLLAT", "EXTERNAL", "CASH", "RULES", nullptr};

// The default deleter needs the complete intrate type, so the deletion is kept here and users of
// the smart pointer can do with a declaration.
void cmo_intrate_release::operator()(intrate *rate) const { std::default_delete<intrate>()(rate); }

namespace {

// Grows one vector of the credit family from `count` to `count` + 1 entries.
template <typename T> bool grow_one(cmo *deal, T *&v, int32_t count) {
  // The caller's pointer is replaced only after the growth has succeeded.
  void *grown = orvexsys_extend_vect(v, count, count + 1, static_cast<int32_t>(sizeof(T)),
                                     CMO_CREDIT_VECTOR_START, cmo_ctx(deal), nullptr);
  if (!grown) return false;
  v = static_cast<T *>(grown);
  return true;
}

void free_bucket(cmo *deal, cbtp &b) {
  cmo_release(deal, b->cbt_name);
  cmo_release(deal, b->cbt_for_blocks);
  cmo_free_record(deal, b);
}

void free_credit(cmo *deal, credp &c) {
  cmo_release(deal, c->cr_by);
  cmo_free_embed_longname(deal, &c->cr_name);
  cmo_release(deal, c->cr_full_name);
  cmo_release(deal, c->cr_description);
  cmo_release(deal, c->cr_on_types);
  cmo_release(deal, c->cr_on_numbers);
  // Bound by reference, so cmo_release gets the record's own pointers and not copies of them.
  for (int32_t *&v : c->cr_shortfall_for) cmo_release(deal, v);
  for (int32_t *&v : c->cr_loss_for) cmo_release(deal, v);
  cmo_release(deal, c->cr_maturity_bal_for);
  cmo_release(deal, c->cr_maturity_int_for);
  cmo_release(deal, c->cr_index_deps);
  for (exprp e : {c->cr_fund_at_expr, c->cr_fund_amount_expr, c->cr_fund_bal_expr,
                  c->cr_balance_cap_expr, c->cr_payment_cap_expr, c->cr_total_payout_cap_expr,
                  c->cr_excess_release_when, c->cr_payout_when})
    free_expr_unlink(e);
  // The rate expression is the rate record's own formula: the record releases it.
  c->cr_reinvest_rate.reset();
  c->cr_reinvest_rate_expr = nullptr;
  if (c->cr_pseudo_block) cmo_free_blkp(deal, &c->cr_pseudo_block);
  while (cbtp b = c->cr_claim_buckets) {
    // The list head moves on before the bucket is freed, because the link to the next one lies
    // inside it.
    c->cr_claim_buckets = b->cbt_next;
    free_bucket(deal, b);
  }
  cmo_free_record(deal, c);
}

} // namespace

// Makes room for one more credit but leaves n_credits alone. Growth stops at the first vector that
// fails, and a later call asks for the same length again.
bool cm_chk_malloc_cmo_credit_vectors(cmo *deal) {
  cmo_items &it = deal->items;
  const int32_t n = it.n_credits;
  return grow_one(deal, it.credits, n) && grow_one(deal, it.credit.cmo_vcred_balances, n) &&
         grow_one(deal, it.credit.cmo_vcred_payouts, n);
}

credp cm_add_new_credit(cmo *deal, const cmo_itemname *name, int8_t kind) {
  if (!cm_chk_malloc_cmo_credit_vectors(deal)) return nullptr;
  credp c = cmo_alloc_record<cmo_credit>(deal);
  if (!c) return nullptr;
  std::memcpy(c->cr_name.text, name->text, sizeof c->cr_name.text);
  // The credit gets its own copy of the long name, which free_credit releases with the record.
  c->cr_name.longname = cmo_copy_text(deal, name->longname);
  c->cr_kind = kind;
  cmo_items &it = deal->items;
  // Numbers start at 0: with two credits present the new one gets number 2 and the count becomes
  // 3. The slot exists because the vectors were grown above.
  c->cr_number = it.n_credits++;
  it.credits[c->cr_number] = c;
  return c;
}

cbtp cm_get_cred_cbtp(cmo *deal, credp credit, const char *name, int create) {
  cbtp last = nullptr;
  for (cbtp b = credit->cr_claim_buckets; b; b = b->cbt_next) {
    // A bucket without a name never matches, but it still counts as the last one for numbering and
    // linking.
    if (b->cbt_name && std::strcmp(b->cbt_name, name) == 0) return b;
    last = b;
  }
  if (!create) return nullptr;
  cbtp b = cmo_alloc_record<cmo_claim_bucket>(deal);
  if (!b) return nullptr;
  // Numbers start at 1 within each credit and follow the last bucket, so after number 3 comes 4.
  b->cbt_number = last ? last->cbt_number + 1 : 1;
  (last ? last->cbt_next : credit->cr_claim_buckets) = b;
  // This count runs over the buckets of all the deal's credits, unlike the bucket number.
  ++deal->items.credit.cmo_n_claim_buckets;
  return b;
}

void cm_free_credits(cmo *deal) {
  cmo_items &it = deal->items;
  for (int32_t i = 0; i < it.n_credits; ++i)
    if (it.credits[i]) free_credit(deal, it.credits[i]);
  cmo_release(deal, it.credits);
  cmo_release(deal, it.credit.cmo_vcred_balances);
  cmo_release(deal, it.credit.cmo_vcred_payouts);
  // With the count at 0, a second call finds no credits to free.
  it.n_credits = 0;
  it.credit.cmo_n_claim_buckets = 0;
}
