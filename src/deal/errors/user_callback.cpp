// The user-callback bracket of the error record.
#include "deal/errors/user_callback.h"

#include "deal/errors/errdie.h"

// Members are initialised in declaration order, so err_ must stay declared ahead of the saved
// counts that are read through it.
cm_user_callback_scope::cm_user_callback_scope(cmop deal, int32_t error_set)
    : lock_(deal), err_(cm_thread_get_cmoerrp(deal)), saved_call_depth_(err_->call_depth),
      saved_callback_depth_(err_->callback_depth), saved_errchk_nesting_(err_->errchk_nesting) {
  err_->call_depth = 0;
  err_->error_set = error_set;
  ++err_->callback_depth;
}

cm_user_callback_scope::~cm_user_callback_scope() {
  err_->errchk_nesting = saved_errchk_nesting_;
  err_->callback_depth = saved_callback_depth_;
  err_->call_depth = saved_call_depth_;
}

void cm_after_user_callback(cmop deal) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  // The destructor leaves error_set alone, so the callback's value is still here to test; the
  // clearing below also removes a 1 stored by the constructor.
  if (e->error_set == CMO_ERROR_USER_RAISED) cm_do_user_raised_errdie(deal);
  e->error_set = CMO_ERROR_NONE;
}
