// The servicing part of a pool cluster: the sums of the members' servicing records (`cmpiserv`)
// kept in the accumulator's `pcl_serv`, and their averaging into the representative's record.
// Both run only when the deal at the top of the tree has a public handle.
//
// Built for records of ordinary collateral: the two additional fee rates (MASTER_SERV and
// TRUSTEE), the servicing balance, the months to the next payment, the flag word, the
// amortisation records and schedules (collateral/clustering/amort_record_sums.h), the first
// member's frequency, business-day letter, deal words, day counts and business-day conventions,
// its formulas (parsed again from their texts for the representative; a constant current
// payment, additional payment or additional balance reduction of several members becomes the
// constant times their count, since each member pays it), the arrears (the three amounts of the
// members in arrears summed, their longest remaining term), the forbearance amounts (summed:
// each is an amount of the loan, so the cluster's is the members' total; the treatments joined,
// 3 when both occur), the loan-value define-variables (collateral/clustering/loanval_sums.h) and
// the student loans (collateral/clustering/student_loan_sums.h) and the reverse mortgages
// (collateral/clustering/reverse_mortgage_sums.h).
// A member whose record carries a part that the sums do not carry (the amortisation parts that
// collateral/clustering/amort_record_sums.h names, the student-loan terms that
// student_loan_sums.h names) stops with "<feature> for deal <name> is not supported yet".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collateral/clustering/amort_record_sums.h"
#include "collateral/clustering/pool_accumulator.h"
#include "collateral/clustering/reverse_mortgage_sums.h"
#include "collateral/clustering/student_loan_sums.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

struct pcl_servicing {
  double ps_fee_sums[2] = {};   // MASTER_SERV and TRUSTEE rates x pi_int_pct x w
  double ps_bal = 0.0;          // w
  float ps_nextpay_sum = 0.0f;  // months to the next payment x w
  uint32_t ps_flags = 0;        // OR of the members' first flag words
  // Copies from the first member (the day counts and conventions owned until handed over).
  int32_t ps_pmts_per_year = CMO_SERV_DEFAULT_PMTS;
  uint8_t ps_freqmos = 0;
  char ps_mast_bdconv = 0;
  uint32_t ps_deal_words[3] = {};
  std::unique_ptr<daycount> ps_daycount_mast;
  std::unique_ptr<daycount> ps_daycount;
  std::unique_ptr<daycount> ps_daycount_servfee;
  std::unique_ptr<businessday> ps_businessday;
  std::unique_ptr<businessday> ps_businessday2;
  // The first member's formula texts, one per formula slot in slot order ("" for none).
  std::vector<std::string> ps_formula_texts;
  pcl_amort_sums ps_amort;      // amortisation records and schedules
  std::unique_ptr<pcl_rml_sums> pcl_rml; // made with the first reverse mortgage
  std::unique_ptr<pcl_stl_sums> pcl_stl; // made with the first student loan
  // The arrears, made with the first member in arrears (owned until handed over).
  cmpiserv_arrearage *ps_arrearage = nullptr;
  // The forbearance: the members' treatments joined and their amounts summed.
  uint8_t ps_forb_treatment = 0;
  double ps_forb_amount = 0.0;
  double ps_forb_loss = 0.0;
  double ps_forb_nonpbal = 0.0;
};

// The representative's copy of a member's day count: its method, a VECTOR day count (whose
// per-period methods follow the member's own periods) read as 30/360; NULL for none.
std::unique_ptr<daycount> cm_cluster_set_pclp_piserv_daycountp(const daycount *dc);
// The method of that copy; 0 for none.
int8_t cm_cluster_daycount_kind(const daycount *dc);

// The top deal of the tree has a public handle.
bool cm_cluster_top_has_handle(const cmo *deal);

// Adds the member's servicing record into the accumulator with the balance weight w, making
// `pcl_serv` with the first member that has a record.
void cmo_cluster_accum_pclp_piserv(cmop deal, const pool *pip, pclp acc, double w);
// Averages `pcl_serv` into the representative's servicing record (made when missing), handing
// over the day counts, conventions and the amortisation record.
void cm_cluster_waccum_piserv(cmop deal, pclp acc, pool *rep);
// Frees the servicing sums with what they still own, and nulls the slot.
void cm_free_cluster_serv(cmop deal, pcl_servicing *&slot);
