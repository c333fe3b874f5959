// Writes a text of one kind to standard output, for timing whole filters on
// the same bytes the benchmark uses: make_input KIND SIZE.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Texts.h"

int main(int argc, char** argv) {
  using kotonami::texts::kKinds;
  const kotonami::texts::Kind* kind = nullptr;
  if (argc == 3) {
    for (const auto& k : kKinds) {
      if (k.name == argv[1]) kind = &k;
    }
  }
  if (kind == nullptr) {
    std::fprintf(stderr, "usage: make_input KIND SIZE\nkinds:");
    for (const auto& k : kKinds) std::fprintf(stderr, " %.*s", int(k.name.size()), k.name.data());
    std::fprintf(stderr, "\n");
    return 2;
  }
  const std::size_t size = std::strtoull(argv[2], nullptr, 10);
  const std::string text = kind->make(size, kind->seed);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
      std::fflush(stdout) != 0) {
    std::perror("make_input");
    return 1;
  }
  return 0;
}
