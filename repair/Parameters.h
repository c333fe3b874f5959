// The parameters of a Content-Type or Content-Disposition field, and those
// written by RFC 2231: `name*=charset'language'%XX...`, cut into sections
// `name*0*=`, `name*1*=`... whose bytes join before they are read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kotonami::repair {

// One `attribute=value` of a field's value, as it stands.
struct Parameter {
  std::size_t offset = 0;  // where the attribute starts in the value given
  std::size_t length = 0;  // through the value's end (its closing quote)
  std::string name;        // lower case, without a section number or "*"
  int section = -1;        // `name*N`: N; -1 when the name has none
  bool extended = false;   // "*" before "=": the value is percent-encoded
  std::string value;       // a quoted string without its quotes and escapes
};

// The parameters of a field's value (after the colon; folded lines and
// comments in parentheses are white space), in order. What cannot be read
// as one ends the reading.
std::vector<Parameter> ReadParameters(std::string_view value);

// The first parameter named `name` (lower case) without a section, or
// nullopt.
std::optional<std::string> FindParameter(const std::vector<Parameter>& parameters, std::string_view name);

// An RFC 2231 parameter with its sections joined.
struct ExtendedParameter {
  std::size_t offset = 0;  // from its first section's attribute
  std::size_t length = 0;  // through its last section's value
  std::string name;
  std::string charset;     // lower case; empty when none is named
  std::string bytes;       // the sections' bytes, joined, percent-decoded
};

// The RFC 2231 parameters among `parameters`: a name with "*" and a value
// (or a first section) that names a charset. Its sections must follow one
// another in order (0, 1, 2...) with no other parameter between, as every
// mailer writes them; others are not joined and stay as they stand.
std::vector<ExtendedParameter> JoinExtendedParameters(const std::vector<Parameter>& parameters);

}  // namespace kotonami::repair
