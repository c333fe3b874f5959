// Makes a processor form of the engine the active one for as long as it
// lives, then puts back the one that was: tests and the fuzzer run the
// engine in every form this machine runs, the portable one included.
#pragma once

#include "forms/Forms.h"

namespace kotonami::testing {

class ForcedForm {
 public:
  explicit ForcedForm(const forms::Form& form) : was_(forms::Force(form)) {}
  ~ForcedForm() { forms::Force(was_); }
  ForcedForm(const ForcedForm&) = delete;
  ForcedForm& operator=(const ForcedForm&) = delete;

 private:
  const forms::Form& was_;
};

}  // namespace kotonami::testing
