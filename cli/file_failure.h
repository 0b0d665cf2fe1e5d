#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "conversion/text_file_error.h"

namespace splitta::cli {

// The failure of a file step together with the file it concerns, named as the user gave it
// ("standard input" and "standard output" for the streams). what() is "NAME: TEXT".
class TFileFailure : public std::runtime_error {
 public:
  TFileFailure(const std::string& file_label, const std::string& text);
  // With the text of an I/O error code.
  TFileFailure(const std::string& file_label, std::uint16_t code);
};

// Runs a file step of the engine and turns its TextFileError into a TFileFailure that names
// `file_label`.
template <typename TStep>
decltype(auto) Concerning(const std::string& file_label, TStep&& step) {
  try {
    return step();
  } catch (const conversion::TextFileError& error) {
    throw TFileFailure(file_label, error.Code());
  }
}

// The name of an input or output path in messages: the path as given, or the stream's name
// for "-".
std::string InputLabel(const std::string& path);
std::string OutputLabel(const std::string& path);

}  // namespace splitta::cli
