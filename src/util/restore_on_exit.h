// A value set for the length of a scope and put back when the scope is left, however it is left
// (errors travel as exceptions through the engine, so a hand-written restore at the end of a
// function would be skipped by them).
#pragma once

template <typename T> class cm_restore_on_exit {
public:
  // Keeps the slot's value; the slot may then be changed freely.
  explicit cm_restore_on_exit(T &slot) : slot_(slot), kept_(slot) {}
  // Keeps the slot's value and sets it to `value` for the scope.
  cm_restore_on_exit(T &slot, const T &value) : cm_restore_on_exit(slot) { slot_ = value; }
  ~cm_restore_on_exit() { slot_ = kept_; }
  cm_restore_on_exit(const cm_restore_on_exit &) = delete;
  cm_restore_on_exit &operator=(const cm_restore_on_exit &) = delete;
  // The value the slot had when the scope began.
  const T &kept() const { return kept_; }

private:
  T &slot_;
  T kept_;
};
