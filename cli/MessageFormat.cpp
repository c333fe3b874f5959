#include "MessageFormat.h"

#include <cstddef>

namespace kotonami::cli {
namespace {

struct Directive {
  std::size_t length = 0;  // of the directive in the pattern; 0 when none starts here
  std::size_t value = 0;   // the value's index from 0, or kPercent
};

constexpr std::size_t kPercent = static_cast<std::size_t>(-1);

// The directive at `pattern[at]`, which is '%'; `next` is the index a plain
// "%s" takes.
Directive ReadDirective(std::string_view pattern, std::size_t at, std::size_t next) {
  const std::string_view rest = pattern.substr(at + 1);
  if (rest.starts_with('%')) return {2, kPercent};
  if (rest.starts_with('s')) return {2, next};
  // "%N$s", N from 1: one or two digits are plenty for a message.
  std::size_t digits = 0, number = 0;
  while (digits < rest.size() && digits < 2 && rest[digits] >= '0' && rest[digits] <= '9') {
    number = number * 10 + static_cast<std::size_t>(rest[digits] - '0');
    ++digits;
  }
  if (digits == 0 || number == 0 || rest.substr(digits, 2) != "$s") return {};
  return {digits + 3, number - 1};
}

}  // namespace

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t at = 0; at < pattern.size();) {
    const std::size_t percent = pattern.find('%', at);
    out.append(pattern.substr(at, percent - at));
    if (percent == std::string_view::npos) break;
    const Directive directive = ReadDirective(pattern, percent, next);
    if (directive.length == 0 || (directive.value != kPercent && directive.value >= values.size())) {
      out += '%';
      at = percent + 1;
      continue;
    }
    if (directive.value == kPercent) {
      out += '%';
    } else {
      out.append(values.begin()[directive.value]);
      if (pattern[percent + 1] == 's') ++next;
    }
    at = percent + directive.length;
  }
  return out;
}

}  // namespace kotonami::cli
