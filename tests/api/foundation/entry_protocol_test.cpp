// The entry protocol's table values: forwarding an outsourced handle to its provider (a test
// provider table), the empty slot and the refusal of entry points that cannot be outsourced,
// entry points that return at once, the refusal of a child deal's reduced handle, the reduced
// variant, and the handles that end the process (NULL, freed, wrong magic) per entry point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "api/foundation/entry_shell.h"
#include "api/ocmo.h"
#include "deal/record/test_deal.h"

namespace {

// A deal with an outsourced handle that returns its errors, and the provider's table.
struct Outsourced {
  // The deal whose handle is marked as outsourced. Each test case builds its own, so no recorded
  // error or filled slot carries over from another case.
  TestDeal t;
  // Value-initialised, so all slots start out null and a call made before one is filled meets the
  // empty-slot error.
  OUTSRC_FCNS table{};
  Outsourced() {
    t.handle.ocmo_return_if_error = 1;
    t.handle.ocmo_outsrc = 1;
    // The handle keeps the address of this object's own table, so a slot filled after construction
    // is seen by the next call.
    t.handle.ocmo_outsrc_fcns = &table;
  }
};

// Written by the provider and read once the cases have run, to show that the tranche number
// reached it in the right position.
int32_t g_seen_tranche = 0;
// Serves both month conversions. Adding 1000 makes a forwarded result recognisable: value 7 gives
// 1007, and 20240125 gives 20241125.
void provider_tr_conversion(OCMO *, int32_t tranche, int32_t value, int32_t *result) {
  g_seen_tranche = tranche;
  *result = value + 1000;
}
// Packs both arguments into one number, so a swapped or lost argument shows: code 2 with 20240125
// gives 220240125, which still fits in 32 bits.
void provider_date_convert(OCMO *, int32_t code, int32_t v, OCMO *, void *, int32_t *result) {
  *result = code * 100000000 + v;
}

// Runs one entry whose body only records that it was reached. The flag is never reset here, so the
// caller must pass it in as false. The forwarding step does nothing.
int run(OCMO *h, const ocmo_entry_spec &spec, bool *worked) {
  return ocmo_entry(h, spec, [&] { *worked = true; }, [](ocmo_callback_fcn) {});
}

// Death tests match only what the child process writes to standard error, so its standard output
// is sent there too. The parent's output is untouched.
void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

} // namespace

TEST(EntryProtocol, OutsourcedCallsGoToTheirSlots) {
  struct Case {
    const char *name;
    int32_t slot;
    // The table holds one generic function pointer type, hence the casts below; a provider may be
    // called only after a cast back to its real signature.
    ocmo_callback_fcn provider;
    std::function<int32_t(OCMO *)> call;
    int32_t forwarded; // the provider's result
  };
  const Case cases[] = {
      {"ocmo_tr_date2month", OUTSRC_TR_DATE2MONTH,
       reinterpret_cast<ocmo_callback_fcn>(&provider_tr_conversion),
       [](OCMO *h) { return ocmo_tr_date2month(h, 3, 20240125); }, 20241125},
      {"ocmo_tr_month2date", OUTSRC_TR_MONTH2DATE,
       reinterpret_cast<ocmo_callback_fcn>(&provider_tr_conversion),
       [](OCMO *h) { return ocmo_tr_month2date(h, 3, 7); }, 1007},
      {"ocmo_date_convert", OUTSRC_DATE_CONVERT,
       reinterpret_cast<ocmo_callback_fcn>(&provider_date_convert),
       [](OCMO *h) { return ocmo_date_convert(h, 2, 20240125, nullptr, nullptr); }, 220240125},
  };
  for (const Case &c : cases) {
    Outsourced o;
    // This call has to come before the slot is filled. It also leaves an error recorded, which the
    // forwarded call further down must have cleared.
    EXPECT_EQ(c.call(&o.t.handle), 0) << c.name << ": the empty slot's error value";
    EXPECT_EQ(o.t.msg(), std::string("OUTSRC function is null in ") + c.name);
    o.table.outsrc_fcns[c.slot] = c.provider;
    EXPECT_EQ(c.call(&o.t.handle), c.forwarded) << c.name;
    EXPECT_EQ(o.t.err()->error_set, CMO_ERROR_NONE) << c.name << ": no error after forwarding";
    EXPECT_EQ(o.t.err()->call_depth, 0) << c.name;
  }
  EXPECT_EQ(g_seen_tranche, 3);
}

TEST(EntryProtocol, RefusalsAndReturnsOfTheTable) {
  struct Case {
    ocmo_entry_spec spec;
    bool outsourced;
    bool child;
    int rc;             // 0, or the error value's jump
    // Needed beside the return code, because an entry that returns at once and one that runs its
    // body both give 0.
    bool worked;
    const char *msg;    // the error's message, or NULL
  };
  // The OCMO_GET_COLLAT_CF entry appears twice with the same spec, with and without a parent, so
  // its refusal depends on the handle. OCMO_COLLAT_TYPE gives no refusal prefix and runs on a
  // child handle; OCMO_FMTDATE keeps the default rule and runs its body although the handle is
  // outsourced.
  const Case cases[] = {
      {{"OCMO_SCHEDULE_MET", "ocmo_schedule_met", ocmo_outsrc_rule::refused}, true, false, 2,
       false, "OUTSRC_FCNS: this Orvex function (ocmo_schedule_met) is presently not outsourced"},
      {{"OCMO_CLUSTER_POOLS", "ocmo_cluster_pools", ocmo_outsrc_rule::returns}, true, false, 0,
       false, nullptr},
      {{"OCMO_FMTDATE", "ocmo_fmtdate"}, true, false, 0, true, nullptr},
      {{"OCMO_GET_COLLAT_CF", "ocmo_get_collat_cf", ocmo_outsrc_rule::not_tested, -1,
        "OCMO_GET_COLLAT_CF"},
       false, true, 2, false,
       "OCMO_GET_COLLAT_CF: attempt to use \"rump\" ocmo;  may only use topmost deal ocmo."},
      {{"OCMO_GET_COLLAT_CF", "ocmo_get_collat_cf", ocmo_outsrc_rule::not_tested, -1,
        "OCMO_GET_COLLAT_CF"},
       false, false, 0, true, nullptr},
      {{"OCMO_COLLAT_TYPE", "ocmo_collat_type"}, false, true, 0, true, nullptr},
  };
  for (const Case &c : cases) {
    TestDeal t;
    // An empty record is enough, since the cases need only a parent pointer that is not null.
    OCMO parent{};
    t.handle.ocmo_return_if_error = 1;
    t.handle.ocmo_outsrc = c.outsourced;
    if (c.child) t.handle.ocmo_parent_ocmop = &parent;
    bool worked = false;
    EXPECT_EQ(run(&t.handle, c.spec, &worked), c.rc) << c.spec.prefix;
    EXPECT_EQ(worked, c.worked) << c.spec.prefix;
    if (c.msg) {
      EXPECT_EQ(t.msg(), c.msg);
      EXPECT_EQ(t.err()->error_set, CMO_ERROR_RECORDED) << c.spec.prefix;
    }
  }
}

// The reduced variant leaves the run stage and an earlier error's flag alone, and a quiet stop
// lands in it like any other error (reported, with its error value).
TEST(EntryProtocol, ReducedVariant) {
  TestDeal t;
  t.handle.ocmo_return_if_error = 1;
  int calls = 0;
  // A lambda can use a static without capturing it, which keeps the error callback convertible to
  // a plain function pointer. It is set anew on each run because the counter is a local.
  static int *seen = nullptr;
  seen = &calls;
  t.err()->user_errfcn = [](OCMO *, ERRINFO *) { ++*seen; };
  ocmo_entry_spec reduced{"OCMO_PARSER_CLOSE"};
  reduced.reduced = true;
  // Set before the entry so that clearing it would be noticed.
  t.err()->error_set = CMO_ERROR_RECORDED;
  t.handle.ocmo_run_stage = 4;
  bool worked = false;
  EXPECT_EQ(run(&t.handle, reduced, &worked), 0);
  EXPECT_EQ(t.err()->error_set, CMO_ERROR_RECORDED) << "not cleared on entry";
  // Called directly instead of through the helper because the body must leave by an error jump.
  // The jump's code becomes the entry's result.
  const int rc = ocmo_entry(
      &t.handle, reduced,
      [&] {
        // Differs from the 4 set earlier, so putting the old stage back would show.
        t.handle.ocmo_run_stage = 2;
        cm_errdie_leave(&t.deal, CMO_JUMP_QUIET_STOP);
      },
      [](ocmo_callback_fcn) {});
  EXPECT_EQ(rc, CMO_JUMP_QUIET_STOP);
  EXPECT_EQ(calls, 1) << "the quiet stop is reported like any error";
  EXPECT_EQ(t.handle.ocmo_run_stage, 2) << "the run stage is not put back";
}

TEST(EntryProtocol, FreeRefusesAReducedHandle) {
  TestDeal t;
  OCMO parent{};
  t.handle.ocmo_return_if_error = 1;
  t.handle.ocmo_parent_ocmop = &parent;
  // The function takes the address of the caller's pointer and could null it, so a separate
  // pointer is passed and compared afterwards.
  OCMO *h = &t.handle;
  ocmo_free(&h);
  EXPECT_EQ(h, &t.handle) << "the handle stays valid";
  EXPECT_EQ(t.msg(),
            "OCMO_FREE: attempt to free \"rump\" ocmo;  you only may free topmost deal.");
  EXPECT_EQ(t.handle.ocmo_magic, 13579);
}

TEST(EntryProtocol, OutsourcedFreeGoesToItsProviderOnly) {
  Outsourced o;
  static int freed = 0;
  // The unary plus turns the lambda into a function pointer, which the cast requires. Nulling the
  // caller's pointer is the provider's work here.
  o.table.outsrc_fcns[OUTSRC_FREE] =
      reinterpret_cast<ocmo_callback_fcn>(+[](OCMO **hp) { ++freed, *hp = nullptr; });
  OCMO *h = &o.t.handle;
  o.t.err()->call_depth = 0;
  ocmo_free(&h);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(o.t.handle.ocmo_magic, 13579) << "nothing of the library's own teardown ran";

  // With no provider in the slot, the call records an error and leaves the caller's pointer as it
  // was.
  Outsourced empty;
  h = &empty.t.handle;
  ocmo_free(&h);
  EXPECT_EQ(empty.t.msg(), "OUTSRC function is null in ocmo_free");
  EXPECT_EQ(h, &empty.t.handle);
}

TEST(EntryProtocolDeathTest, BadHandlesEndTheProcessWithTheirPrefix) {
  TestDeal t;
  // Both bad handles are copies that differ from the open one only in their magic number: the
  // negated value, and one less than the 13579 of an open handle.
  OCMO freed = t.handle;
  freed.ocmo_magic = -13579;
  OCMO portfolio_like = t.handle;
  portfolio_like.ocmo_magic = 13578;
  const struct {
    std::function<void(OCMO *)> call;
    const char *prefix;
    bool null_ends; // a NULL handle ends the process too (ocmo_free does nothing with it)
  } entries[] = {
      {[](OCMO *h) { ocmo_free(&h); }, "OCMO_FREE", false},
      {[](OCMO *h) { ocmo_tr_date2month(h, 1, 20240125); }, "OCMO_TR_DATE2MONTH", true},
      {[](OCMO *h) { ocmo_tr_month2date(h, 1, 1); }, "OCMO_TR_MONTH2DATE", true},
  };
  for (const auto &e : entries) {
    for (OCMO *h : {&freed, &portfolio_like}) {
      // The redirection must come first in the comma expression, since the call ends the process.
      EXPECT_EXIT((to_stderr(), e.call(h)), ::testing::ExitedWithCode(1),
                  std::string(e.prefix) + ": bad ocmop")
          << e.prefix;
    }
    if (e.null_ends) {
      EXPECT_EXIT((to_stderr(), e.call(nullptr)), ::testing::ExitedWithCode(1),
                  std::string(e.prefix) + ": bad ocmop");
    }
  }
  OCMO *none = nullptr;
  ocmo_free(&none); // nothing happens
}
