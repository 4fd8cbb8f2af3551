// Prepayment and default unit conversions of the loan calculator: the prepayment assumption in
// force (a monthly or annual rate, an industry ramp, the ABS convention, a rate on the original
// balance, a prepayment curve, or a per-period vector of any of these) becomes the single
// monthly mortality `w_smm`, and the default assumption the monthly default rate `w_mdr`. Also
// the set-up of a run's prepayment type and curve record and the rescaling of rates given on
// the original balance.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;
struct mbppc;

// Prepayment type codes (mb_prp_type, w_prp_type): 0 to 10 are the scalar units, named by
// the prepayment-unit list; the vector units 11 to 28, the flat rate 70 ('F') and the script
// 80 ('P') are the CMO_PRP_* codes of the work record.
enum : uint8_t {
  CMBS_PRP_NONE = 0, CMBS_PRP_SMM = 1, CMBS_PRP_CPR = 2, CMBS_PRP_PSA = 3, CMBS_PRP_ABS = 4,
  CMBS_PRP_MHP = 5, CMBS_PRP_HEP = 6, CMBS_PRP_PPC = 7, CMBS_PRP_CPY = 8, CMBS_PRP_CPP = 9,
  CMBS_PRP_VBASE = 10,
  CMBS_PRP_CURVE_PRPAGE = 90, // a curve record read at the prepayment age
  CMBS_PRP_HOST = 100,        // 'd': the host governs the period's prepayment (callback code 9)
};

// The scalar prepayment units by code ("?NO_PREPAY?" to "?VBASE_PREPAY?"), ended by NULL.
extern const char *const cmbs_prp_unit_list[];
// The deal language's unit names with their codes (11 to 28 and 80), ended by code -1.
struct cmbs_prp_unit_code {
  const char *name;
  int32_t code;
};
extern const cmbs_prp_unit_code cmbs_prp_unit_codes[];

// Default type codes (mb_def_type, w_def_type) with a conversion of their own.
enum : uint8_t {
  CMBS_DEF_NONE = 0, CMBS_DEF_MDR = 1, CMBS_DEF_CDR = 2, CMBS_DEF_SDA = 3, CMBS_DEF_ORIGMDR = 4,
  CMBS_DEF_ORIGCDR = 5, CMBS_DEF_SDR = 7, CMBS_DEF_CURVE = 24, CMBS_DEF_AMOUNT = 90,
  CMBS_DEF_VMIX = 92, CMBS_DEF_ZERO = 93,
};

// The monthly prepayment fraction of `rate` in unit `type` at the schedule age `sched_age` and
// the prepayment age `prp_age`; `w` (may be NULL) supplies the curve record, the period, the
// payment frequency and the run options. Capped at 1 except for ORIGSMM.
double cmbs__prep_to_smm(int32_t type, double rate, int32_t sched_age, int32_t prp_age,
                         const mb_work *w);
// Sets w_smm for period `per` from w_prp_type and w_prp_rate.
void cmbs_prp_conv(mb_work *w, int32_t per);
// Sets w_mdr from w_def_type and w_def_rate.
void cmbs_def_conv(mb_work *w, const mb *block);
// Rescales a default rate `mdr` given on the original balance (or the performing part) of
// type `type` to the balance `balance`.
double cmbs_origmdr_to_mdr(const mb *block, const mb_work *w, int32_t type, double mdr,
                           double balance);
// Turns a ramp prepayment type into the work record's curve record (when w_ppcp is set) and
// the type into the matching curve type; with `flag` 0 the curve types 7 and 17 stay as they
// are. The first argument is unused (every caller passes NULL).
void cmbs_setup_ppc_prp_type(void *unused, const mbppc *block_curve, mb_work *w, int flag);
// The prepayment set-up of a run: type, curve record, rate and the first period's w_smm.
int cmbs_init_prp_type(mb *block, mb_work *w);
