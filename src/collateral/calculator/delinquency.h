// The delinquency transition of the one-period loan cash flow: each period a fraction of the
// scheduled principal, the interest and the servicing that the loan pays goes delinquent; a
// curve of monthly fractions brings it back over the following months, and what the curve
// does not bring back defaults (at once or at a marked month), or is capitalised into the
// balance. Four month buckets of the work record (principal, interest, servicing, and
// principal that will default) hold what is still delinquent, entry k being due k months on.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;
struct mb_work_fixed;

// The amounts of a period that the transition reads and changes.
struct period_transition {
  int32_t p;        // the period
  double B;         // beginning balance
  double D;         // defaulted in the period (credit side)
  double E;         // balance after scheduled principal
  double s;         // prepayment rate of the period
  double maturity;  // T: the maturity used for the final payment
  double S;         // scheduled principal paid; loses what goes delinquent
  double N;         // interest paid; loses what goes delinquent
  double F;         // servicing fee; loses what goes delinquent
  double total;     // total principal; loses what goes delinquent
  double end_bal;   // ending balance; gains what is capitalised
  double L;         // liquidated principal; gains the transition defaults
  double lost_int;  // lost interest; gains the delinquent servicing paid out of interest
  double adv_prin;  // principal advanced by the credit side in the period
  double adv_int;   // interest advanced by the credit side (servicing not included)
  double adv_serv;  // servicing advanced by the credit side
  double defaults = 0;     // out: the transition defaults of the period
  double adv_prin_dq = 0;  // out: advanced delinquent principal
  double adv_int_dq = 0;   // out: advanced delinquent interest
  double capitalised = 0;  // out: delinquent principal capitalised into the ending balance
};

// Whether the block runs a delinquency transition: a transition curve and a rate vector, and
// the month buckets sized for the curve.
bool cmbs_transition_on(const mb *block, const mb_work_fixed &f);

// The transition of period p: the delinquent amounts of the period go into the month buckets,
// the buckets move one month on, what reaches month 0 comes back (or defaults), and the
// period's interest, servicing and principal lose what stays delinquent. Raises code 28
// (a nonzero answer: no transition for the loan in the period) and code 22.
void cmbs_delinquency_transition(mb *block, mb_work *w, period_transition &t);
