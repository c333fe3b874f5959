// iconv for the Windows build of the repair, which has no system iconv: the
// interface of POSIX iconv over the code pages of Windows, for the charsets
// the repair reads (CP932, EUC-JP, and the mail charsets named in
// IconvWindows.cpp whose code pages read as glibc's converters do:
// US-ASCII, most of ISO-8859, KOI8-R, CP850 and windows-125x but 1255 and
// 1258),
// into UTF-8 or UTF-32LE only. Each charset reads bytes as glibc's converter
// of that name does: the same characters, and the same bytes that are none (EILSEQ at the
// byte where such a sequence starts, EINVAL where the input ends inside one),
// so that the repair gives the same text on every system.
#pragma once

#include <cstddef>

using iconv_t = void*;

// (iconv_t)-1 with errno EINVAL when either charset is not one of these.
iconv_t iconv_open(const char* to, const char* from);

// Converts as much of the input as it can; -1 with errno EILSEQ, EINVAL or
// E2BIG where it stops, as POSIX says. A null input resets the state, which
// every charset here is without.
std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft);

int iconv_close(iconv_t cd);
