// Makes a processor kernel of the engine the active one for as long as it
// lives, then puts back the one that was: tests and the fuzzer run the
// engine in every kernel this machine runs, the portable one included.
#pragma once

#include "kernels/Kernels.h"

namespace kotonami::testing {

class ForcedKernel {
 public:
  explicit ForcedKernel(const kernels::Kernel& kernel) : was_(kernels::Force(kernel)) {}
  ~ForcedKernel() { kernels::Force(was_); }
  ForcedKernel(const ForcedKernel&) = delete;
  ForcedKernel& operator=(const ForcedKernel&) = delete;

 private:
  const kernels::Kernel& was_;
};

}  // namespace kotonami::testing
