// The one place that knows the processor forms: what it lists, what it
// chooses, and forcing a form.
#include "forms/Forms.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ForcedForm.h"

namespace kotonami::forms {
namespace {

TEST(Forms, PortableIsAlwaysAvailableAndLast) {
  ASSERT_FALSE(Available().empty());
  EXPECT_EQ(Available().back()->name, "portable");
  EXPECT_EQ(AllForms().back()->name, "portable");
#if defined(__x86_64__)
  EXPECT_NE(Named("sse2"), nullptr) << "SSE2 is part of x86-64";
  EXPECT_TRUE(Named("sse2")->runsHere());
#endif
}

// Available is AllForms less those this processor cannot run, in the same
// order, each named once and found by its name.
TEST(Forms, AvailableAreTheRunnableFormsInOrder) {
  std::set<std::string> names;
  auto available = Available().begin();
  for (const Form* form : AllForms()) {
    EXPECT_TRUE(names.insert(std::string(form->name)).second) << form->name << " twice";
    EXPECT_EQ(Named(form->name), form);
    if (form->runsHere()) {
      ASSERT_NE(available, Available().end());
      EXPECT_EQ(*available++, form);
    }
  }
  EXPECT_EQ(available, Available().end());
  EXPECT_EQ(Named("mmx"), nullptr);
}

TEST(Forms, TheBestIsActiveUntilOneIsForced) {
  EXPECT_EQ(&Active(), Available().front());
  for (const Form* form : Available()) {
    {
      testing::ForcedForm use(*form);
      EXPECT_EQ(&Active(), form);
    }
    EXPECT_EQ(&Active(), Available().front()) << "the forced form outlived its scope";
  }
}

}  // namespace
}  // namespace kotonami::forms
