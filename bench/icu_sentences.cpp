// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-bench-icu-sentences IN OUT: the peer that `compare --sentences` times splitta-cli
// --sentences against. It puts each sentence that ICU's sentence iterator finds (locale
// en@ss=standard, which keeps abbreviations from ending sentences) on a line of its own,
// without the white space around it, reading the text as UTF-8 in place (mapped, no copy into
// UTF-16), so that the time is the iterator's.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

bool IsWhiteSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

int Fail(const char* what) {
  std::perror(what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(argv[1]);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Fail(argv[1]);
  const auto size = static_cast<std::size_t>(status.st_size);
  const char* text = "";
  if (size != 0) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return Fail("mmap");
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    text = static_cast<const char*>(mapped);
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return Fail(argv[2]);

  UErrorCode status_code = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text, static_cast<int64_t>(size), &status_code);
  std::unique_ptr<icu::BreakIterator> sentences(
      icu::BreakIterator::createSentenceInstance(icu::Locale("en@ss=standard"), status_code));
  if (U_FAILURE(status_code)) {
    std::fprintf(stderr, "ICU: %s\n", u_errorName(status_code));
    return 1;
  }
  sentences->setText(utext, status_code);
  // Indices of a UTF-8 UText are byte offsets.
  for (int32_t begin = sentences->first(), end = sentences->next(); end != icu::BreakIterator::DONE;
       begin = end, end = sentences->next()) {
    std::string_view sentence(text + begin, static_cast<std::size_t>(end - begin));
    while (!sentence.empty() && IsWhiteSpace(sentence.front())) sentence.remove_prefix(1);
    while (!sentence.empty() && IsWhiteSpace(sentence.back())) sentence.remove_suffix(1);
    if (sentence.empty()) continue;
    std::fwrite(sentence.data(), 1, sentence.size(), out);
    std::fputc('\n', out);
  }
  utext_close(utext);
  if (std::fclose(out) != 0) return Fail(argv[2]);
  return 0;
}
