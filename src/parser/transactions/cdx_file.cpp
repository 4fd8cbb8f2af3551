// Reading CDX transaction files and applying and undoing their transactions (see
// parser/transactions/cdx_file.h for the file's form).
#include "parser/transactions/cdx_file.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/input/parser_state.h"
#include "deal/input/record_reader.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/collateral_lines.h"
#include "parser/driver/file_start.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

// Applies a file of loan purchases, sales and face changes to an open deal, all of it or none. The
// file takes the place of the deal's current input; each record is parsed into a transaction,
// checked against the pools and the group's cash, entered on the deal's stack and only then
// carried out. A stack entry holds the earlier balances, so undoing pops entries, newest first,
// until the stack is back at its height from before the file. Refusals travel as a C++ exception
// and parser errors through the error frame, and both end in that same undo.
const char CMO_MSG_CDX_FROM_MEMORY[] =
    "OCMO_APPLY_COLLAT_TRANSACT_SET: Reading CDX file (%s) from memory is not implemented yet. ";
const char CMO_MSG_CDX_NOT_OPENED[] = "CDX file %s cannot be opened";

namespace {

constexpr int32_t kNameMax = CMO_PI_NAME_SIZE - 1;
// A remaining face below this is no face: the sold loan leaves the pool list.
constexpr double kNoFace = 0.0005;
// Cash may fall short of a price by rounding only.
constexpr double kCashSlack = 0.005;

const char kMissingField[] = "CDX file %s record %d: mandatory field %s missing";
const char kFieldTwice[] = "CDX file %s record %d: field %s given twice";
const char kUnknownField[] = "CDX file %s record %d: unknown field \"%s\"";
const char kUnknownTrans[] =
    "CDX file %s record %d: unknown transaction \"%s\" (BUY, SELL or CHANGE expected)";
const char kNotADate[] = "CDX file %s record %d: DATE is not a date";
const char kNotPositive[] = "CDX file %s record %d: %s must be above 0";
const char kNegativeFace[] = "CDX file %s record %d: CHANGE of loan %s to a negative AMOUNT";
const char kNoLine[] =
    "CDX file %s record %d: BUY of loan %s is not followed by its collateral line";
const char kOtherLine[] =
    "CDX file %s record %d: BUY of loan %s is followed by the collateral line of loan %s";
const char kLoanHeld[] = "CDX file %s record %d: BUY of loan %s, which the deal already holds";
const char kLoanUnknown[] = "CDX file %s record %d: %s of loan %s, which the deal does not hold";
const char kOversold[] = "CDX file %s record %d: SELL of %.2f of loan %s, which has %.2f";
const char kNoCash[] = "CDX file %s record %d: group %d of loan %s has no CASH pool";
const char kShortCash[] =
    "CDX file %s record %d: %s of loan %s costs %.2f, more than the %.2f CASH of group %d";

// Indexed by transaction kind, so the order has to follow the CMO_TRANSACT_ constants; slot 0
// belongs to the kind of a transaction not yet filled in.
const char *const kKindNames[] = {"", "BUY", "SELL", "CHANGE"};

// The fields of a transaction record, by bit.
enum : uint32_t {
  kTrans = 1u << 0,
  kDate = 1u << 1,
  kAmount = 1u << 2,
  kPrice = 1u << 3,
  kLoanId = 1u << 4,
  kRef = 1u << 5,
  kAllFields = (1u << 6) - 1,
};
struct field_word {
  const char *word;
  uint32_t bit;
};
constexpr field_word kFields[] = {{"TRANS", kTrans},   {"DATE", kDate},       {"AMOUNT", kAmount},
                                  {"PRICE", kPrice},   {"LOAN_ID", kLoanId}, {"REF", kRef}};

struct transaction {
  int8_t kind = 0;
  int32_t date = 0;
  double amount = 0.0;
  double price = 0.0;
  char loan_id[CMO_PI_NAME_SIZE] = {};
  char ref[CMO_TRANSACT_REF_SIZE] = {};
};

// A refusal that has left its message in the error record.
struct cdx_refused {};

// Where a refusal names the file and the record of the transaction.
struct cdx_place {
  cmop deal;
  const char *file;
  int32_t record = 0;
};

[[noreturn]] void refuse(const cdx_place &at, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
// The text is formatted before the throw because its arguments may point into a bought pool, which
// unwinding frees. A message longer than the buffer is cut.
[[noreturn]] void refuse(const cdx_place &at, const char *fmt, ...) {
  char text[CMO_MSGBUF_SIZE];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  cm_set_error(at.deal, text);
  throw cdx_refused{};
}

// ---- pools ----

void set_face(pool *pip, double face) {
  // An original balance of 200000 and a face of 50000 give a factor of 0.25. Without an original
  // balance there is nothing to divide by, and the factor holds the face itself.
  pip->pi_factor = pip->pi_origbal > 0.0 ? face / pip->pi_origbal : face;
  pip->pi_curbal = face;
}

// A CASH pool's balance is its original balance times its factor (1.0 for agency CASH; only
// pools with a positive factor hold cash).
void set_cash(pool *cash, double amount) {
  // The factor stays and the original balance moves: 900 of cash at a factor of 0.5 needs an
  // original balance of 1800. The factor must not be 0, which group_cash_pool ensures by passing
  // over such pools.
  cash->pi_origbal = amount / cash->pi_factor;
  cash->pi_curbal = amount;
}

pool *held_loan(cmop deal, int32_t npools, pool **pools, const char *name) {
  // A caller's vector replaces the deal's list completely; the search ends at npools entries or at
  // the first NULL, whichever comes first.
  if (pools) {
    for (int32_t i = 0; i < npools && pools[i]; ++i)
      if (std::strcmp(pools[i]->pi_pnum, name) == 0) return pools[i];
    return nullptr;
  }
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    if (std::strcmp(p->pi_pnum, name) == 0) return p;
  return nullptr;
}

// The group's CASH pool: the first one its cash record holds, else the first CASH pool of the
// group in the pool list.
pool *group_cash_pool(cmop deal, int32_t groupno) {
  // The range test comes before the lookup because the group number is taken from a pool. A number
  // outside it still gets the search of the pool list below.
  const group *g = groupno >= 0 && groupno <= deal->top_groupno ? cm_group_at(deal, groupno) : nullptr;
  if (g && g->gp_cash && g->gp_cash->cash_pip && g->gp_cash->cash_pip->pi_factor > 0.0)
    return g->gp_cash->cash_pip;
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    if (p->pi_category == CMO_POOL_CAT_CASH && p->pi_groupno == groupno && p->pi_factor > 0.0)
      return p;
  return nullptr;
}

// The pool's place in the deal's pool list, or -1.
int32_t list_position(cmop deal, const pool *pip) {
  int32_t at = 0;
  for (const pool *p = deal->run.pools; p; p = p->pi_next, ++at)
    if (p == pip) return at;
  return -1;
}

void unlink_pool(cmop deal, pool *pip) {
  // Walking the links and not the pools lets the head of the list be removed like any other pool.
  // A pool that is not in the list changes nothing.
  for (pool **slot = &deal->run.pools; *slot; slot = &(*slot)->pi_next)
    if (*slot == pip) {
      *slot = pip->pi_next;
      pip->pi_next = nullptr;
      return;
    }
}

// Links the pool in at its place in the pool list (from 0); past the end it becomes the last.
void link_pool_at(cmop deal, pool *pip, int32_t position) {
  pool **slot = &deal->run.pools;
  // In a list A, B, C, position 2 puts the pool between B and C, and position 0 makes it the new
  // head.
  for (int32_t at = 0; at < position && *slot; ++at) slot = &(*slot)->pi_next;
  pip->pi_next = *slot;
  *slot = pip;
}

// ---- the stack ----

// Pushes the entry of a transaction before it changes anything, so that it saves the values
// from before.
cmo_transact &push_entry(const cdx_place &at, const transaction &t, pool *pip, pool *cash) {
  cmop deal = at.deal;
  cmo_transact *entry = cmo_alloc_record<cmo_transact>(deal);
  double *saved = entry ? cmo_alloc_vector<double>(deal, CMO_TRSAVE_COUNT) : nullptr;
  // Both allocations are tested before the entry is filled or linked, so a refusal here leaves the
  // stack, the loan and the cash as they were.
  if (!saved) {
    cmo_free_record(deal, entry);
    refuse(at, "CDX file %s record %d: no memory for the transaction", at.file, at.record);
  }
  entry->kind = t.kind;
  entry->pip = pip;
  entry->cash_pip = cash;
  entry->saved = saved;
  entry->date = t.date;
  entry->amount = t.amount;
  entry->price = t.price;
  std::memcpy(entry->ref, t.ref, sizeof entry->ref);
  // These four values are enough for an undo: set_face changes only the loan's factor and current
  // balance, set_cash only the cash pool's original and current balance.
  saved[CMO_TRSAVE_FACTOR] = pip->pi_factor;
  saved[CMO_TRSAVE_CURBAL] = pip->pi_curbal;
  saved[CMO_TRSAVE_CASH_ORIGBAL] = cash->pi_origbal;
  saved[CMO_TRSAVE_CASH_CURBAL] = cash->pi_curbal;
  entry->below = deal->transact.top;
  deal->transact.top = entry;
  ++deal->transact.ntransacts;
  return *entry;
}

// ---- reading ----

void read_name(cmop deal, char *buf, const char *label) {
  pars_skip_blanks(deal);
  pars_name_expand(deal, buf, ' ', 1, kNameMax, label);
}

int8_t read_kind(const cdx_place &at) {
  char word[kNameMax + 1] = {};
  read_name(at.deal, word, "TRANS");
  for (int8_t k = CMO_TRANSACT_BUY; k <= CMO_TRANSACT_CHANGE; ++k)
    if (std::strcmp(word, kKindNames[k]) == 0) return k;
  refuse(at, kUnknownTrans, at.file, at.record, word);
}

double read_positive(const cdx_place &at, const char *label) {
  pars_skip_blanks(at.deal);
  const double value = pars_dbl(at.deal);
  // Written as a negated comparison so that a NaN is refused along with 0 and negative numbers.
  if (!(value > 0.0)) refuse(at, kNotPositive, at.file, at.record, label);
  return value;
}

void read_field(const cdx_place &at, uint32_t bit, transaction &t) {
  cmop deal = at.deal;
  switch (bit) {
  case kTrans: t.kind = read_kind(at); break;
  case kDate:
    pars_skip_blanks(deal);
    t.date = pars_date_chk_errlevel(deal, 0);
    if (t.date <= 0) refuse(at, kNotADate, at.file, at.record);
    break;
  case kAmount:
    pars_skip_blanks(deal);
    t.amount = pars_dbl(deal); // CHANGE may take a loan to 0; BUY and SELL are checked later
    break;
  case kPrice: t.price = read_positive(at, "PRICE"); break;
  case kLoanId: read_name(deal, t.loan_id, "LOAN_ID"); break;
  default: read_name(deal, t.ref, "REF"); break;
  }
}

transaction read_transaction(const cdx_place &at) {
  cmop deal = at.deal;
  transaction t;
  uint32_t seen = 0;
  while (pars_data_remains(deal)) {
    char word[kNameMax + 1] = {};
    // Where no word can be read, the message quotes up to 20 characters of the record from the
    // cursor on.
    if (cm_pars_word(deal, word, kNameMax, 0) <= 0) {
      std::snprintf(word, sizeof word, "%.20s", deal->rec_cursor);
      refuse(at, kUnknownField, at.file, at.record, word);
    }
    uint32_t bit = 0;
    for (const field_word &f : kFields)
      if (std::strcmp(word, f.word) == 0) bit = f.bit;
    if (!bit) refuse(at, kUnknownField, at.file, at.record, word);
    // Each field owns one bit of the mask: after TRANS and PRICE it is 1 + 8 = 9, and a second
    // PRICE meets bit 8 already set.
    if (seen & bit) refuse(at, kFieldTwice, at.file, at.record, word);
    seen |= bit;
    read_field(at, bit, t);
  }
  // The first absent field in table order is the one reported, whatever the order in the record.
  for (const field_word &f : kFields)
    if (!(seen & f.bit)) refuse(at, kMissingField, at.file, at.record, f.word);
  // The amount can be judged only here, since AMOUNT may stand before TRANS in the record. A
  // CHANGE to 0 passes both tests, a BUY or SELL of 0 does not.
  if (t.kind != CMO_TRANSACT_CHANGE && !(t.amount > 0.0))
    refuse(at, kNotPositive, at.file, at.record, "AMOUNT");
  if (t.kind == CMO_TRANSACT_CHANGE && t.amount < 0.0)
    refuse(at, kNegativeFace, at.file, at.record, t.loan_id);
  return t;
}

// The next record that is not a comment; false at the end of the file.
bool next_record(cmop deal) {
  // A nonzero code from the reader ends the loop, and records that are empty or begin with "!" are
  // passed over.
  while (cm_rdrec_v3(deal, 1, 0, nullptr) == 0)
    if (deal->rec_cursor[0] != '!' && deal->rec_cursor[0] != '\0') return true;
  return false;
}

// The group's CASH pool, which must hold at least `cost` when it pays.
pool *paying_cash(const cdx_place &at, const transaction &t, int32_t groupno, double cost) {
  pool *cash = group_cash_pool(at.deal, groupno);
  if (!cash) refuse(at, kNoCash, at.file, at.record, groupno, t.loan_id);
  const double held = cm_pool_balance(cash);
  // With 1000.00 held, a cost of 1000.004 passes and one of 1000.01 is refused.
  if (cost > held + kCashSlack)
    refuse(at, kShortCash, at.file, at.record, kKindNames[t.kind], t.loan_id, cost, held,
           groupno);
  return cash;
}

// Frees a bought pool that never reached the pool list.
struct pending_pool {
  cmop deal;
  pool *pip;
  ~pending_pool() {
    if (pip) cm_free_pip(deal, pip);
  }
};

void apply_buy(const cdx_place &at, const transaction &t) {
  cmop deal = at.deal;
  // Moves the reader on to the collateral line, while at.record keeps the number of the TRANS
  // record for the messages.
  if (!next_record(deal)) refuse(at, kNoLine, at.file, at.record, t.loan_id);
  pending_pool bought{deal, cm_new_pip(deal)};
  cmo_pars_collat_line_to_pip(deal, &bought.pip, 0, 1, deal->rec_cursor[0], nullptr, nullptr);
  if (std::strcmp(bought.pip->pi_pnum, t.loan_id) != 0)
    refuse(at, kOtherLine, at.file, at.record, t.loan_id, bought.pip->pi_pnum);
  // Searches the deal's own list even when the caller gave a vector, because that list is the one
  // the loan is about to join.
  if (held_loan(deal, 0, nullptr, t.loan_id))
    refuse(at, kLoanHeld, at.file, at.record, t.loan_id);
  // A face of 250000 at 101.5 percent costs 253750.
  const double cost = t.amount * t.price / 100.0;
  pool *cash = paying_cash(at, t, bought.pip->pi_groupno, cost);
  // The last step that can refuse. Until the pool is linked below, bought still owns it and frees
  // it on the way out.
  push_entry(at, t, bought.pip, cash);
  set_face(bought.pip, t.amount);
  set_cash(cash, cm_pool_balance(cash) - cost);
  link_pool_at(deal, bought.pip, INT32_MAX);
  // The pool list owns the loan now; without this reset the destructor would free a pool that is
  // still linked.
  bought.pip = nullptr;
}

void apply_sell(const cdx_place &at, const transaction &t, pool *pip) {
  cmop deal = at.deal;
  const double face = cm_pool_balance(pip);
  // A sale may exceed the face by up to half a cent; the negative rest is then set to 0 below.
  if (t.amount > face + kCashSlack)
    refuse(at, kOversold, at.file, at.record, t.amount, t.loan_id, face);
  // A sale costs nothing, but the group still needs a CASH pool to take the proceeds.
  pool *cash = paying_cash(at, t, pip->pi_groupno, 0.0);
  cmo_transact &entry = push_entry(at, t, pip, cash);
  const double rest = face - t.amount;
  set_face(pip, rest > kNoFace ? rest : 0.0);
  set_cash(cash, cm_pool_balance(cash) + t.amount * t.price / 100.0);
  // The place is taken before unlinking, because the undo needs it to put the loan back. It is -1
  // for a loan with face left, and for one that is not in the deal's list; neither is unlinked.
  const int32_t position = rest > kNoFace ? -1 : list_position(deal, pip);
  if (position < 0) return;
  unlink_pool(deal, pip);
  entry.position = position;
  // Tells the undo that the loan is out of the list and has to be linked in again.
  entry.owns_pool = 1;
}

void apply_change(const cdx_place &at, const transaction &t, pool *pip) {
  // At a price of 100, going from 100000 to 40000 brings in 60000; going to 150000 gives -50000, a
  // purchase that the cash pool must be able to pay.
  const double received = (cm_pool_balance(pip) - t.amount) * t.price / 100.0;
  pool *cash = paying_cash(at, t, pip->pi_groupno, received < 0.0 ? -received : 0.0);
  push_entry(at, t, pip, cash);
  set_face(pip, t.amount);
  set_cash(cash, cm_pool_balance(cash) + received);
}

void apply(const cdx_place &at, const transaction &t, int32_t npools, pool **pools) {
  if (t.kind == CMO_TRANSACT_BUY) return apply_buy(at, t);
  pool *pip = held_loan(at.deal, npools, pools, t.loan_id);
  if (!pip) refuse(at, kLoanUnknown, at.file, at.record, kKindNames[t.kind], t.loan_id);
  if (t.kind == CMO_TRANSACT_SELL) apply_sell(at, t, pip);
  else apply_change(at, t, pip);
}

void apply_file(cdx_place &at, int32_t npools, pool **pools) {
  while (next_record(at.deal)) {
    // Set before parsing, so that a refusal of any field names this record.
    at.record = at.deal->rec_no;
    const transaction t = read_transaction(at);
    apply(at, t, npools, pools);
  }
}

// The CDX file as the deal's input while it is read; the interrupted input comes back and the
// file is closed on every way out.
struct cdx_input {
  cmop deal;
  pfile *parked = nullptr;
  int32_t slot = -1;
  ~cdx_input() {
    // The slot is set only once the file is open. After a failed opening there is nothing to undo
    // here, as open_input has already brought back the parked input.
    if (slot < 0) return;
    cm_save_pars_status(deal, &deal->pfiles[slot]);
    cm_restore_pars_status(deal, parked, 1);
    cm_pfile_close_input(deal, slot);
  }
};

bool open_input(cdx_input &in, const char *name) {
  cmop deal = in.deal;
  // Taken before the parser state is switched and written back afterwards, so that the caller's
  // muting of messages also holds while the CDX file is read.
  const int32_t hide = cm_thread_get_cmoerrp(deal)->hide_errmsgs;
  in.parked = cm_save_pars_status(deal, nullptr);
  const int32_t slot = cm_pfile_open_input(deal, name, CMO_REC_MAXLEN);
  if (slot < 0) {
    cm_restore_pars_status(deal, in.parked, 1);
    return false;
  }
  in.slot = slot;
  pfile &input = deal->pfiles[slot];
  cm_restore_pars_status(deal, &input, 0);
  cm_thread_get_cmoerrp(deal)->hide_errmsgs = hide;
  deal->rec_in_memory = 0;
  // A bought loan is a new collateral line, read as in a deal file.
  cmo_pars_file_start(deal, input.rec_fname, input.rec_file, CMO_PARSE_DEAL_FILE, nullptr);
  return true;
}

void undo_to(cmop deal, int32_t ntransacts) {
  while (deal->transact.ntransacts > ntransacts) cm_remove_last_transact(deal);
}

} // namespace

int32_t cmo_pars_cdx(cmop deal, const char *name, const char *text, int32_t npools, pool **pools,
                     cmo_transact_set *set) {
  if (!name && !text) return CMO_CDX_NOTHING;
  char message[CMO_MSGBUF_SIZE];
  // A text is refused even when a file name comes with it, before the deal is touched.
  if (text) {
    std::snprintf(message, sizeof message, CMO_MSG_CDX_FROM_MEMORY, name ? name : "");
    cm_set_error(deal, message);
    return CMO_CDX_FAILED;
  }
  // The stack height to return to. Transactions of earlier files lie below it and are left alone
  // by a failure of this one.
  const int32_t before = deal->transact.ntransacts;
  bool refused = false;
  int jumped = 0;
  {
    cdx_input in{deal};
    if (!open_input(in, name)) {
      std::snprintf(message, sizeof message, CMO_MSG_CDX_NOT_OPENED, name);
      cm_set_error(deal, message);
      return CMO_CDX_FAILED;
    }
    cdx_place at{deal, name};
    try {
      // The frame reports a parser error as a nonzero result, while a cdx_refused passes through
      // it to the handler below.
      jumped = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] { apply_file(at, npools, pools); });
    } catch (const cdx_refused &) {
      refused = true;
    } catch (...) {
      // Any other exception goes on to the caller, but only after the transactions applied so far
      // have been taken back.
      undo_to(deal, before);
      throw;
    }
  }
  // Runs after the block above has closed the file and restored the interrupted input.
  if (refused || jumped) {
    undo_to(deal, before);
    return CMO_CDX_FAILED;
  }
  if (set && deal->transact.ntransacts > before) {
    // Positions count from 1: with 3 entries before and 2 added, the set gets 4 and 5. A file
    // without transactions succeeds and leaves the set as it was.
    set->first_transact = before + 1;
    set->last_transact = deal->transact.ntransacts;
  }
  return CMO_CDX_APPLIED;
}

void cm_remove_last_transact(cmop deal) {
  cmo_transact *entry = deal->transact.top;
  if (!entry) return;
  pool *pip = entry->pip;
  if (entry->kind == CMO_TRANSACT_BUY) {
    unlink_pool(deal, pip);
    entry->owns_pool = 1; // freed with the entry
  } else {
    if (entry->owns_pool) {
      // The saved position fits only the list as it stood right after the sale, which is why
      // entries must be undone newest first.
      link_pool_at(deal, pip, entry->position);
      // Cleared because the list holds the loan again; otherwise it would be freed along with the
      // entry.
      entry->owns_pool = 0;
    }
    pip->pi_factor = entry->saved[CMO_TRSAVE_FACTOR];
    pip->pi_curbal = entry->saved[CMO_TRSAVE_CURBAL];
  }
  // The saved values are copied back and not recomputed from the price, so no rounding is left
  // behind.
  entry->cash_pip->pi_origbal = entry->saved[CMO_TRSAVE_CASH_ORIGBAL];
  entry->cash_pip->pi_curbal = entry->saved[CMO_TRSAVE_CASH_CURBAL];
  // Comes last, since the lines above still read the entry and its saved values.
  cm_free_last_transact(deal);
}
