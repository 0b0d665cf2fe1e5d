// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-bench-icu-sentences [--utf16] IN OUT: the peer that `compare --sentences` times
// splitta-cli --sentences against. It puts each sentence that ICU's sentence iterator finds
// (locale en@ss=standard, which keeps abbreviations from ending sentences) on a line of its own,
// without the white space around it. By default it reads the text as UTF-8 in place (mapped,
// no copy), ICU's fastest way; with --utf16, as ICU's documentation shows it, in a
// UnicodeString made from the UTF-8 text.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

bool IsWhiteSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

int Fail(const char* what) {
  std::perror(what);
  return 1;
}

// Writes the sentences of `text` (as UTF-8) between the boundaries `sentences` gives, each
// without its white space, on a line of its own.
template <typename TBounds>
void WriteSentences(icu::BreakIterator& sentences, const TBounds& bounds, std::FILE* out) {
  for (int32_t begin = sentences.first(), end = sentences.next(); end != icu::BreakIterator::DONE;
       begin = end, end = sentences.next()) {
    std::string_view sentence = bounds(begin, end);
    while (!sentence.empty() && IsWhiteSpace(sentence.front())) sentence.remove_prefix(1);
    while (!sentence.empty() && IsWhiteSpace(sentence.back())) sentence.remove_suffix(1);
    if (sentence.empty()) continue;
    std::fwrite(sentence.data(), 1, sentence.size(), out);
    std::fputc('\n', out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool utf16 = argc == 4 && std::strcmp(argv[1], "--utf16") == 0;
  if (argc != 3 && !utf16) {
    std::fprintf(stderr, "usage: %s [--utf16] IN OUT\n", argv[0]);
    return 2;
  }
  const char* const in = argv[argc - 2];
  const char* const out_path = argv[argc - 1];
  const int fd = ::open(in, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(in);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Fail(in);
  const auto size = static_cast<std::size_t>(status.st_size);
  const char* text = "";
  if (size != 0) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return Fail("mmap");
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    text = static_cast<const char*>(mapped);
  }
  std::FILE* out = std::fopen(out_path, "wb");
  if (out == nullptr) return Fail(out_path);

  UErrorCode status_code = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> sentences(
      icu::BreakIterator::createSentenceInstance(icu::Locale("en@ss=standard"), status_code));
  if (U_FAILURE(status_code)) {
    std::fprintf(stderr, "ICU: %s\n", u_errorName(status_code));
    return 1;
  }
  if (utf16) {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text, static_cast<int32_t>(size)));
    sentences->setText(unicode);
    std::string piece;
    WriteSentences(
        *sentences,
        [&](int32_t begin, int32_t end) {
          piece.clear();
          unicode.tempSubStringBetween(begin, end).toUTF8String(piece);
          return std::string_view(piece);
        },
        out);
  } else {
    UText* utext = utext_openUTF8(nullptr, text, static_cast<int64_t>(size), &status_code);
    sentences->setText(utext, status_code);
    // Indices of a UTF-8 UText are byte offsets.
    WriteSentences(
        *sentences,
        [&](int32_t begin, int32_t end) {
          return std::string_view(text + begin, static_cast<std::size_t>(end - begin));
        },
        out);
    utext_close(utext);
  }
  if (std::fclose(out) != 0) return Fail(out_path);
  return 0;
}
