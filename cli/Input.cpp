// What every system shares of an Input: moving it, and releasing its pages
// once, in the system's own way.
#include <utility>

#include "FileIo.h"

namespace kotonami::cli {

Input::Input(Input&& other) noexcept
    : error(other.error),
      tooLong(other.tooLong),
      pages_(std::exchange(other.pages_, nullptr)),
      pagesLength_(std::exchange(other.pagesLength_, 0)),
      start_(std::exchange(other.start_, 0)),
      length_(std::exchange(other.length_, 0)) {}

Input& Input::operator=(Input&& other) noexcept {
  if (this != &other) {
    if (pages_ != nullptr) ReleasePages(pages_, pagesLength_);
    error = other.error;
    tooLong = other.tooLong;
    pages_ = std::exchange(other.pages_, nullptr);
    pagesLength_ = std::exchange(other.pagesLength_, 0);
    start_ = std::exchange(other.start_, 0);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

Input::~Input() {
  if (pages_ != nullptr) ReleasePages(pages_, pagesLength_);
}

}  // namespace kotonami::cli
