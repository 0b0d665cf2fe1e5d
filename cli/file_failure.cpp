#include "cli/file_failure.h"

namespace splitta::cli {

TFileFailure::TFileFailure(const std::string& file_label, std::uint16_t code)
    : std::runtime_error(file_label + ": " + conversion::IoErrorText(code)), code_(code) {}

std::string InputLabel(const std::string& path) { return path == "-" ? "standard input" : path; }

std::string OutputLabel(const std::string& path) { return path == "-" ? "standard output" : path; }

}  // namespace splitta::cli
