// The processor kernels of the engine's block loops, in one place. Each kernel
// is the same set of loops compiled for one kind of processor: "avx2",
// "ssse3" and "sse2" on x86-64, and "portable", 64-bit words with no
// processor's instructions, which every machine runs. The stages call the
// loops of the active kernel only; what a loop returns is always exactly what
// the stage's plain loop would have reached.
//
// The active kernel is chosen once, at first use: the best that this
// processor runs. Tests and benchmarks may force another.
//
// Two loops are no kernel's: encoded-word decoding copies the short text
// between words, and the repair skips ASCII between stretches of other
// text, with the block functions of the build's baseline (BaselineBlocks),
// inline, since a call through the active kernel for each stretch cost the
// copy some 6 % more instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "JisText.h"

namespace kotonami::kernels {

struct Kernel {
  std::string_view name;
  bool (*runsHere)();  // whether this processor has what the kernel needs

  // RestoreText's first scan: the position of the first NUL, or of "="
  // followed by "?", from `at` on; or where its blocks end, for a plain loop
  // to go on.
  std::size_t (*findPrefixOrNul)(const std::uint8_t* text, std::size_t at, std::size_t size);

  // The repair's scan of clean text: the position of the first ESC, "=?",
  // "^[", "$B" or "$@" from `at` on, where an encoded word or a JIS run may
  // begin; or where its blocks end (at most 32 bytes before the end), for a
  // plain loop to go on.
  std::size_t (*findDamageSign)(const std::uint8_t* text, std::size_t at, std::size_t size);

  // JIS byte extraction: whether a kanji escape sequence stands anywhere in
  // work[0, end).
  bool (*hasKanjiEscape)(const std::uint8_t* work, std::size_t end);

  // JIS byte extraction, one pass from work[r] on, in half-width exclusive
  // mode and in Shift_JIS mode: each collects into jis[w] what the pass
  // collects, follows the escape sequences (mode), and returns the read
  // position at which the pass's plain loop goes on, with w moved on past
  // what it wrote. Bytes it stores past w are scratch that what comes next
  // overwrites; none lies at or past end + 2.
  std::size_t (*halfWidthRun)(const std::uint8_t* work, std::size_t r, std::size_t end,
                              std::uint8_t* jis, std::size_t& w, Mode& mode);
  std::size_t (*pairsRun)(const std::uint8_t* work, std::size_t r, std::size_t end,
                          std::uint8_t* jis, std::size_t& w);
  // pairsRun that writes nothing: adds the votes of the pairs it would
  // collect to `vote` (as pair alignment counts them on the run), and
  // returns where pairsRun would.
  std::size_t (*pairVotesRun)(const std::uint8_t* work, std::size_t r, std::size_t end,
                              long& vote);

  // Pair alignment: adds the votes of jis[from, to) to `vote` as far as its
  // blocks go, and returns where they end.
  std::size_t (*voteBlocks)(const std::uint8_t* jis, std::size_t from, std::size_t to, long& vote);

  // Shift_JIS output: converts whole vectors of pairs from `at` to `to`
  // (to <= at) and returns how many pairs; it stops before the first vector
  // with a pair whose trail byte comes out 0x00.
  std::size_t (*convertPairVectors)(const std::uint8_t* at, std::size_t pairs, std::uint8_t* to);

  // The repair's check that a text is valid UTF-8: a position up to which
  // text[0, size) is whole, valid characters, at the start of a character,
  // as far as the kernel's blocks go; a plain check goes on from there and
  // meets the first fault there or after it.
  std::size_t (*validUtf8)(const std::uint8_t* text, std::size_t size);

  // The repair's search for the marks of a misreading: the first position
  // from `at` on where one starts (repair/Misreadings.cpp's IsMark holds),
  // as far as whole blocks and the three bytes after them go; or where its
  // blocks end, for a plain loop to go on.
  std::size_t (*findMisreadMark)(const std::uint8_t* text, std::size_t at, std::size_t size);

  // Both searches above in one pass over clean text: the first position
  // from `at` on where a sign of damage or a mark starts, or one before
  // which there is neither (where its blocks end), for a plain loop to go on.
  std::size_t (*findSignOrMark)(const std::uint8_t* text, std::size_t at, std::size_t size);

  // Encoded-word decoding, at the start of a group of four digits: decodes
  // whole groups of digits (the pad "=" read as 0) from source[r] on, by
  // vectors none of which reaches `until`, into work[o] on, three bytes for
  // every four digits; returns the read position where the plain group loop
  // goes on, with o moved on past what it wrote. It stops in the first
  // vector holding any other byte, after that vector's whole groups. Bytes
  // it stores past o are scratch, none at or past `until` (o <= r).
  std::size_t (*decodeDigitVectors)(const std::uint8_t* source, std::size_t r, std::size_t until,
                                    std::uint8_t* work, std::size_t& o);
};

// Every kernel this build has, best first; "portable" is always last.
std::span<const Kernel* const> AllKernels();

// The kernels of AllKernels that this processor runs.
std::span<const Kernel* const> Available();

// The kernel the stages use: the best available one, unless one was forced.
const Kernel& Active();

// Makes `kernel` the active one (it must run here) and returns the one that was.
const Kernel& Force(const Kernel& kernel);

// The kernel of that name, or nullptr.
const Kernel* Named(std::string_view name);

}  // namespace kotonami::kernels
