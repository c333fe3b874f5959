#include "RepairOutput.h"

#include <cstdio>
#include <utility>

#include "Explain.h"
#include "Repair.h"

namespace kotonami::cli {

std::string RepairOutput(std::string_view input, const std::string& inputName, bool explain) {
  repair::Repaired repaired = repair::RepairText(input);
  if (explain) {
    const std::string report = Explain(inputName, input, repaired.notes);
    std::fputs(report.c_str(), stderr);
  }
  return std::move(repaired.text);
}

}  // namespace kotonami::cli
