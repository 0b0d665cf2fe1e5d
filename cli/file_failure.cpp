#include "cli/file_failure.h"

namespace splitta::cli {

TFileFailure::TFileFailure(const std::string& file_label, const std::string& text)
    : std::runtime_error(file_label + ": " + text) {}

TFileFailure::TFileFailure(const std::string& file_label, std::uint16_t code)
    : TFileFailure(file_label, conversion::IoErrorText(code)) {}

std::string InputLabel(const std::string& path) { return path == "-" ? "standard input" : path; }

std::string OutputLabel(const std::string& path) { return path == "-" ? "standard output" : path; }

}  // namespace splitta::cli
