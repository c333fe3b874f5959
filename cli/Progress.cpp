#include "Progress.h"

#include <cmath>
#include <cstdio>

#include "Catalogue.h"
#include "FileIo.h"
#include "MessageFormat.h"

namespace kotonami::cli {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

constexpr double kMegabyte = 1024 * 1024;

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / kMegabyte);
  return text;
}

// H:MM:SS, or M:SS below an hour.
std::string Clock(double seconds) {
  const auto whole = static_cast<unsigned long long>(std::ceil(seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
  }
  return text;
}

// The columns a line takes on a terminal: an ASCII character one, any other
// (the translations' kana, kanji and full-width signs) two. Counted by the
// bytes that start a UTF-8 character, 10xxxxxx being the others; in another
// charset the count may come out higher, which only wipes more.
std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      columns += 1;
    } else if ((byte & 0xC0) != 0x80) {
      columns += 2;
    }
  }
  return columns;
}

}  // namespace

std::string ProgressLine(const ProgressCounts& counts, std::chrono::duration<double> elapsed) {
  const double seconds = elapsed.count();
  const double rate = seconds > 0 ? static_cast<double>(counts.bytesDone) / seconds : 0;
  char rateText[32];
  std::snprintf(rateText, sizeof rateText, "%.1f", rate / kMegabyte);
  std::string timeLeft = "--:--";
  if (counts.bytesDone != 0 && rate > 0) {
    const std::uint64_t left = counts.bytes > counts.bytesDone ? counts.bytes - counts.bytesDone : 0;
    timeLeft = Clock(static_cast<double>(left) / rate);
  }
  return Format(Translate("%s/%s files, %s/%s MB, %s MB/s, %s left"),
                {std::to_string(counts.filesDone), std::to_string(counts.files),
                 Megabytes(counts.bytesDone), Megabytes(counts.bytes), rateText, timeLeft});
}

StandardError::StandardError(bool progress, std::size_t files, std::uint64_t bytes)
    : progress_(progress), counts_{0, files, 0, bytes} {
  if (!progress_) return;
  std::lock_guard lock(mutex_);
  Draw();
  ticker_ = std::jthread([this](std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, stop, kRedrawEvery, [] { return false; })) {
      if (stop.stop_requested()) return;
      Draw();
    }
  });
}

StandardError::~StandardError() { Finish(); }

void StandardError::Put(std::string_view bytes) {
  const int error = WriteAll(kStandardError, bytes);
  if (error_ == 0) error_ = error;
}

void StandardError::Draw() {
  if (!progress_ || finished_) return;
  const std::string line =
      ProgressLine(counts_, std::chrono::steady_clock::now() - start_);
  // Spaces wipe what a longer line before left.
  const std::size_t width = Columns(line);
  Put("\r" + line + std::string(drawn_ > width ? drawn_ - width : 0, ' '));
  drawn_ = width;
}

void StandardError::Clear() {
  if (drawn_ == 0) return;
  std::string blank(drawn_ + 2, ' ');  // CR, spaces over the line, CR
  blank.front() = blank.back() = '\r';
  Put(blank);
  drawn_ = 0;
}

void StandardError::Write(std::string_view lines) {
  std::lock_guard lock(mutex_);
  Clear();
  Put(lines);
  Draw();
}

void StandardError::Complain(std::string_view message) {
  Write("kotonami-cli: " + std::string(message) + "\n");
}

void StandardError::FileDone(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  ++counts_.filesDone;
  counts_.bytesDone += bytes;
}

int StandardError::Finish() {
  if (ticker_.joinable()) {
    ticker_.request_stop();
    ticker_.join();
  }
  std::lock_guard lock(mutex_);
  Clear();
  finished_ = true;
  return error_;
}

}  // namespace kotonami::cli
