// The files a run over many files works on: the FILE arguments as given, or
// with -R the regular files found in the folders among them, and with -o
// where each result goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kotonami::cli {

struct FileJob {
  std::string name;         // as the user named it, or the folder's name joined with the path found
  std::uint64_t size = 0;   // for the progress line; 0 when not known (standard input)
  std::string output;       // with -o: where the result goes; empty without -o
  bool outputIsInput = false;  // the output would overwrite one of the inputs
};

struct FileList {
  std::vector<FileJob> jobs;
  std::vector<std::string> problems;  // a message for each folder that could not be read
};

struct Walk {
  bool recursive = false;     // -R: a folder stands for the regular files below it
  bool followLinks = false;   // -L: links found in a folder followed, to files and to folders
  std::optional<std::string> outputDir;  // -o
};

// The jobs for `arguments`, in the order given, each folder's entries sorted
// by name so that the order (and so the output) never depends on the file
// system. With -o, a file named twice (also as "a" and "./a") is listed
// once, since two jobs writing one output would spoil it, and the output
// folder is not entered, so that earlier results are not taken as inputs.
FileList ListFiles(const std::vector<std::string>& arguments, const Walk& walk);

}  // namespace kotonami::cli
