// The one place that knows the processor kernels: what it lists, what it
// chooses, and forcing a kernel.
#include "kernels/Kernels.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ForcedKernel.h"

namespace kotonami::kernels {
namespace {

TEST(Kernels, PortableIsAlwaysAvailableAndLast) {
  ASSERT_FALSE(Available().empty());
  EXPECT_EQ(Available().back()->name, "portable");
  EXPECT_EQ(AllKernels().back()->name, "portable");
#if defined(__x86_64__)
  EXPECT_NE(Named("sse2"), nullptr) << "SSE2 is part of x86-64";
  EXPECT_TRUE(Named("sse2")->runsHere());
#endif
}

// Available is AllKernels less those this processor cannot run, in the same
// order, each named once and found by its name.
TEST(Kernels, AvailableAreTheRunnableKernelsInOrder) {
  std::set<std::string> names;
  auto available = Available().begin();
  for (const Kernel* kernel : AllKernels()) {
    EXPECT_TRUE(names.insert(std::string(kernel->name)).second) << kernel->name << " twice";
    EXPECT_EQ(Named(kernel->name), kernel);
    if (kernel->runsHere()) {
      ASSERT_NE(available, Available().end());
      EXPECT_EQ(*available++, kernel);
    }
  }
  EXPECT_EQ(available, Available().end());
  EXPECT_EQ(Named("mmx"), nullptr);
}

TEST(Kernels, TheBestIsActiveUntilOneIsForced) {
  EXPECT_EQ(&Active(), Available().front());
  for (const Kernel* kernel : Available()) {
    {
      testing::ForcedKernel use(*kernel);
      EXPECT_EQ(&Active(), kernel);
    }
    EXPECT_EQ(&Active(), Available().front()) << "the forced kernel outlived its scope";
  }
}

}  // namespace
}  // namespace kotonami::kernels
