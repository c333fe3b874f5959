// The filter's allocations, with one change from the library's own: a block
// of megabytes asks the kernel for transparent huge pages before anything
// touches it. The restored text of a 64 MB input is a 64 MB block, which in
// 4 KB pages costs some 16,000 page faults, an eighth of the filter's time;
// in 2 MB pages it costs 32. Where the kernel gives huge pages only on
// request ("madvise" mode, Debian's default) this is that request; where it
// gives none, madvise fails and nothing changes.
//
// Replacing the global operator new and delete is how a C++ program takes
// over its allocations; the array, nothrow and sized forms all come here
// through their defaults. Memory still comes from malloc and goes back to
// free.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kAdviseFrom = 2 * kHugePage;  // smaller blocks gain too little

// Only whole huge pages inside the block are advised: the start is rounded
// up and the end down to a huge-page boundary.
void AdviseHugePages(void* block, std::size_t size) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) {
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (size >= kAdviseFrom) AdviseHugePages(block, size);
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
