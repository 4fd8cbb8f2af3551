// The bracket around the caller's callbacks: what a callback finds in the error record, the
// global lock it runs under while threads run, the record put back afterwards on every way out
// (the nesting of graded checks included), and the report of an error the callback raised. Then
// the same bracket seen from each engine site that calls a callback.
#include "deal/errors/user_callback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/ocmo_currency.h"
#include "deal/errors/error_frame.h"
#include "deal/input/file_location.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/opened_deal.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/forex.h"
#include "parser/driver/parse_control.h"

namespace {

// What a callback found when it ran.
struct Seen {
  int calls = 0;
  int32_t call_depth = -1, callback_depth = -1, error_set = -1;
  bool global_lock_held = false;
};

// A threaded deal on the caller's thread (no slot: the deal's own error record), with the
// control block in cash-flow mode so that callbacks run under the global lock; its error
// record is set as inside two entry points, one callback and two graded checks.
struct Bracketed {
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  cmop deal = nullptr;
  cmoerrp e = nullptr;
  Bracketed() {
    settings.ocmomisc_alteruse.altu_v_max_threads[0] = 2;
    EXPECT_EQ(d.setup(&settings), 0) << d.msg();
    deal = d.deal;
    e = deal->errp;
    deal->thctrl->mode = CMOTH_MODE_CASHFLOW;
  }
  ~Bracketed() {
    e->call_depth = e->callback_depth = e->errchk_nesting = 0;
    deal->thctrl->mode = CMOTH_MODE_OFF;
  }
  void enter() {
    e->call_depth = 2;
    e->callback_depth = 1;
    e->errchk_nesting = 2;
    e->error_set = CMO_ERROR_NONE;
  }
  const thlock &global() const { return deal->thctrl->locks[CMOTH_LOCK_GLOBAL]; }
  // Inside the callback: notes the record, then leaves it as a failed public call inside the
  // callback would (its error cleared the nesting, its shell counted).
  void callback_body(Seen &seen) {
    ++seen.calls;
    seen.call_depth = e->call_depth;
    seen.callback_depth = e->callback_depth;
    seen.error_set = e->error_set;
    seen.global_lock_held = global().count > 0 && global().owner == orvexsys_thread_self();
    e->errchk_nesting = 0;
    e->call_depth = 7;
    e->callback_depth = 7;
  }
  // The record as it was before the callback, and the lock free.
  void expect_restored(const std::string &site) {
    EXPECT_EQ(e->call_depth, 2) << site;
    EXPECT_EQ(e->callback_depth, 1) << site;
    EXPECT_EQ(e->errchk_nesting, 2) << site;
    EXPECT_EQ(e->error_set, CMO_ERROR_NONE) << site;
    EXPECT_EQ(global().count, 0u) << site;
  }
};

TEST(UserCallbackScope, CallbackSeesNoEntryPointAndRecordIsPutBack) {
  struct Case {
    int32_t error_set; // what the callback is to find
    const char *reason;
  };
  const Case cases[] = {
      {CMO_ERROR_NONE, "an ordinary callback finds no error"},
      {CMO_ERROR_RECORDED, "the error-message function finds the error it is shown"},
  };
  for (const Case &c : cases) {
    Bracketed b;
    b.enter();
    Seen seen;
    cm_call_user_callback(b.deal, [&] { b.callback_body(seen); }, c.error_set);
    EXPECT_EQ(seen.calls, 1) << c.reason;
    EXPECT_EQ(seen.call_depth, 0) << c.reason;
    EXPECT_EQ(seen.callback_depth, 2) << c.reason;
    EXPECT_EQ(seen.error_set, c.error_set) << c.reason;
    EXPECT_TRUE(seen.global_lock_held) << c.reason;
    b.expect_restored(c.reason);
  }
}

// An error of engine code that the callback called jumps through the callback to the entry
// point in progress: the record is put back and the lock given up on that way out too.
TEST(UserCallbackScope, PutBackWhenAnErrorJumpsThrough) {
  Bracketed b;
  int jumped = 0;
  std::string message;
  jumped = cm_run_in_frame(b.e, [&] {
    b.enter();
    cm_user_callback_scope scope(b.deal);
    b.e->errchk_nesting = 0;
    cm_errdie(b.deal, 0, nullptr, "engine error inside the callback", "", "");
  });
  message = b.e->msgbuf;
  EXPECT_EQ(jumped, CMO_JUMP_RUNTIME);
  EXPECT_NE(message.find("engine error inside the callback"), std::string::npos) << message;
  EXPECT_EQ(b.e->callback_depth, 1);
  EXPECT_EQ(b.e->errchk_nesting, 2) << "the bracket puts back what the error cleared";
  EXPECT_EQ(b.global().count, 0u);
}

// An error the callback raised with ocmo_raise_errdie is raised in the deal once the bracket
// has closed: the deal's error trap, which sees every error first, finds the lock given up.
// Without such an error the error state is cleared.
uint32_t lock_count_at_report = 99;
int note_lock(cmop deal, void *, int32_t, const char *, int32_t, int32_t) {
  lock_count_at_report = deal->thctrl->locks[CMOTH_LOCK_GLOBAL].count;
  return 0;
}

TEST(UserCallbackScope, RaisedErrorIsReportedAfterTheBracket) {
  Bracketed b;
  b.deal->errtrap = &note_lock;
  const int jumped = cm_run_in_frame(b.e, [&] {
    cm_call_user_callback(b.deal, [&] {
      char text[] = "caller refuses";
      ERRINFO info{text, 0, 0, 0, nullptr};
      ocmo_raise_errdie(&b.d.handle, &info);
      EXPECT_EQ(b.e->error_set, CMO_ERROR_USER_RAISED);
    });
  });
  b.deal->errtrap = nullptr;
  EXPECT_EQ(jumped, CMO_JUMP_RUNTIME);
  EXPECT_NE(std::string(b.e->msgbuf).find("caller refuses"), std::string::npos) << b.e->msgbuf;
  EXPECT_EQ(lock_count_at_report, 0u);

  b.e->error_set = CMO_ERROR_RECORDED;
  EXPECT_EQ(cm_run_in_frame(b.e, [&] { cm_call_user_callback(b.deal, [] {}); }), 0);
  EXPECT_EQ(b.e->error_set, CMO_ERROR_NONE);
}

// ---- The engine sites that call the caller's callbacks ----

Bracketed *current = nullptr;
Seen seen_by_callback;

int errmsg_fcn(void *, int32_t, char *, OCMO *, int32_t, int32_t) {
  current->callback_body(seen_by_callback);
  return 0; // declines the non-fatal error
}

const char *altfile_fcn(void *, const char *, const char *, int32_t, int32_t, int32_t) {
  current->callback_body(seen_by_callback);
  return nullptr;
}

void forex_fcn(OCMO *handle, currency_rec *from, currency_rec *to) {
  current->callback_body(seen_by_callback);
  const int32_t dates[] = {0};
  const double rates[] = {1.5};
  ocmo_currency_set(handle, from, to, 0, dates, rates);
}

int32_t parse_control_fcn(OCMO *, int32_t, int32_t *, void *, int32_t, int32_t) {
  current->callback_body(seen_by_callback);
  return 0;
}

// Runs one site's callback on a bracketed deal.
void call_errmsg_site(Bracketed &b) {
  cmo_altu_settings settings;
  settings.altu_errmsg_fcn = &errmsg_fcn;
  cmo_altu_settings *saved = b.deal->altu;
  b.deal->altu = &settings;
  EXPECT_EQ(cm_errdie(b.deal, CMO_ERRCHK_MODERATE, nullptr, "a declined check", "", ""), 0);
  b.deal->altu = saved;
}

void call_altfile_site(Bracketed &b) {
  b.deal->altu_altfile_fcn = &altfile_fcn;
  EXPECT_EQ(cmo_maybe_altfile(b.deal, "/no/such/file.cdi", 0, "r"), nullptr);
  b.deal->altu_altfile_fcn = nullptr;
}

void call_forex_site(Bracketed &b) {
  currency_rec *usd = cmo_get_currency(b.deal, nullptr, "USD", 0, 1);
  auto *eur = cmo_alloc_record<currency_rec>(b.deal);
  eur->code = cmo_copy_text(b.deal, "EUR");
  cmo_merge_currency_list(b.deal, &eur);
  currency_rec *merged = cmo_get_currency(b.deal, nullptr, "EUR", 0, 0);
  ASSERT_NE(merged, nullptr);
  b.deal->run.ocmo_forex_fcn = &forex_fcn;
  forex_data *fd = cmo_forex_get_data(b.deal, nullptr, usd, merged, 0);
  b.deal->run.ocmo_forex_fcn = nullptr;
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(fd->fd_pending, 0);
}

void call_parse_control_site(Bracketed &b) {
  cmo_altu_settings settings;
  settings.altu_parse_control_fcn = reinterpret_cast<ocmo_callback_fcn>(&parse_control_fcn);
  cmo_altu_settings *saved = b.deal->cmo_lasting::altu;
  b.deal->cmo_lasting::altu = &settings;
  cm_call_parse_control_fcn(b.deal, CMO_PARSE_CONTROL_LATEST_CDU);
  b.deal->cmo_lasting::altu = saved;
}

TEST(UserCallbackSites, EverySiteBracketsItsCallback) {
  struct Case {
    const char *site;
    std::function<void(Bracketed &)> call;
  };
  const Case cases[] = {
      {"error-message function", call_errmsg_site},
      {"alternate-file callback", call_altfile_site},
      {"foreign-exchange callback", call_forex_site},
      {"parse-control callback", call_parse_control_site},
  };
  for (const Case &c : cases) {
    Bracketed b;
    current = &b;
    seen_by_callback = Seen{};
    b.enter();
    int32_t depth_after = -1; // the frame of the run counts one entry point more
    const int jumped = cm_run_in_frame(b.e, [&] {
      c.call(b);
      depth_after = b.e->call_depth;
    });
    ASSERT_EQ(jumped, 0) << c.site << ": " << b.e->msgbuf;
    EXPECT_EQ(depth_after, 3) << c.site;
    EXPECT_GE(seen_by_callback.calls, 1) << c.site;
    EXPECT_EQ(seen_by_callback.call_depth, 0) << c.site;
    EXPECT_EQ(seen_by_callback.callback_depth, 2) << c.site;
    EXPECT_TRUE(seen_by_callback.global_lock_held) << c.site;
    b.expect_restored(c.site);
    current = nullptr;
  }
}

} // namespace
