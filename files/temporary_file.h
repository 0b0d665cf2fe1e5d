// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "files/system_calls.h"
#include "files/termination_signals.h"

namespace splitta::files {

// A new file in a directory that gets its name only when it is published, so that a failure or
// a signal part-way leaves nothing behind. It is made with O_TMPFILE, nameless until then, where
// the file system allows it; elsewhere under a hidden random name, which is removed again when
// the object goes away unpublished and when a signal ends the program. Every failure throws
// TFileError; a call made in a state that does not take it is a mistake of the caller's,
// refused with std::logic_error before anything is done.
class TTemporaryFile {
 public:
  enum class TState {
    kNone,       // nothing made yet, nor by a Create that failed
    kOpen,       // made, and open: nameless, or under a hidden temporary name
    kPublished,  // under its own name, which is no longer this object's to remove
    kFailed,     // naming or publishing failed: it takes no more calls, and is only destroyed
  };

  TTemporaryFile() = default;
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  // None: makes the file, open for reading and writing, in the directory open on `directory_fd`,
  // which must stay open while this object lives. Its permission bits are `mode` less the
  // umask. A failure is an open step's.
  void Create(int directory_fd, mode_t mode);

  TState State() const noexcept { return state_; }
  int Fd() const noexcept { return file_.Get(); }
  // Whether the file has a name at the moment.
  bool Named() const noexcept { return !name_.empty(); }

  // Open, as every call below: gives a nameless file a hidden temporary name, which a nameless file
  // needs before it can replace another in one step, so that Publish() then does nothing but
  // rename. A failure is a write step's, as are those below.
  void NameTemporarily();
  // Gives the file the name `name` in its directory, in one step that replaces whatever had
  // that name. After a failure the file stays unpublished.
  void Publish(const std::string& name);
  // Gives the file the name `name` only if nothing has that name: kChangedMeanwhile when
  // something has. Where the file system can neither rename without replacing nor link (FAT
  // through FUSE), the name is claimed by an exclusive create, and the file renamed over the
  // claim.
  void PublishAsNew(const std::string& name);

  // Takes away the name the file may have, for a file that is only ever used through its
  // descriptor. The file lives on until it is closed.
  void Unname();

 private:
  // The steps of publishing, each returning 0 or the errno of its failure, which the public
  // calls above turn into TFileError once the step is known.
  int LinkUnnamed(const std::string& name) const;
  int RenameNotReplacing(const std::string& name) const;
  int RenameOverClaim(const std::string& name) const;
  void Make(int directory_fd, mode_t mode);
  // Refuses the public call `call` unless the file is `from`.
  void Expect(TState from, const char* call) const;
  // Runs the body of the public call `call`, which only `from` takes; a failure leaves the
  // file failed.
  template <typename TBody>
  void Step(TState from, const char* call, TBody body);

  TState state_ = TState::kNone;
  TFileDescriptor file_;
  int directory_fd_ = -1;
  std::string name_;  // empty while the file has no name
  std::optional<TRemovalOnSignal> removal_;
};

}  // namespace splitta::files
