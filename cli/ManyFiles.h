// kotonami-cli over many files: several FILEs one after another on standard
// output, or each written under -o's folder; folders walked with -R; -j
// files at a time.
#pragma once

#include "CommandLine.h"

namespace kotonami::cli {

// Restores (or with -r repairs) every file that `options` name, goes on past
// a file that fails, and returns the exit status: 0 when every file was
// done, 1 when one failed.
int RunManyFiles(const Options& options);

}  // namespace kotonami::cli
