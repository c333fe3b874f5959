// Messages with values put in, printf's way for strings alone, so that a
// translation may move each value to where its language wants it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kotonami::cli {

// `pattern` with each "%s" replaced by the next of `values`, each "%N$s" by
// the Nth (from 1) and "%%" by "%". A "%" that starts none of these, or
// names a value that is not given, stays as it stands.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace kotonami::cli
