// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>

namespace splitta::files {
namespace {

constexpr int kNamedTerminationSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,  SIGALRM,
                                            SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU,  SIGVTALRM,
                                            SIGPROF, SIGPWR,  SIGIO,   SIGSTKFLT};

// Calls `act` with every signal whose default action ends the program and that another
// program may send: the named ones, and the real-time signals, which carry no name.
template <typename TAction>
void ForEachTerminationSignal(TAction act) {
  for (const int signal_number : kNamedTerminationSignals) act(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) act(signal_number);
}

constexpr int kSlots = 16;
constexpr int kFree = -1;
constexpr int kFilling = -2;
constexpr std::size_t kNameSize = 256;

// A slot is claimed by moving its directory from kFree to kFilling, filled, then published
// with the directory descriptor; the handler reads only published slots.
struct TSlot {
  std::atomic<int> directory_fd{kFree};
  char name[kNameSize] = {};
};

TSlot slots[kSlots];

extern "C" void RemoveListedEntries(int signal_number) {
  const int saved_errno = errno;
  for (TSlot& slot : slots) {
    const int directory_fd = slot.directory_fd.load(std::memory_order_acquire);
    if (directory_fd >= 0) ::unlinkat(directory_fd, slot.name, 0);
  }
  // The signal is blocked while its handler runs: raised again with the default action, it
  // ends the program as soon as the handler returns, as it would have without us.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

// Once per process, before its first temporary name, rather than for every name: dozens of
// system calls per file otherwise, made just before its rename. A child made by fork inherits
// the handlers, but is a run of its own that may have reset them, and looks again.
void InstallRemovalHandlers() {
  static std::mutex installing;
  static pid_t installed_in = 0;
  const std::lock_guard lock(installing);
  const pid_t process = ::getpid();
  if (installed_in == process) return;
  installed_in = process;
  ForEachTerminationSignal([](int signal_number) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
      return;
    }
    struct sigaction removal {};
    removal.sa_handler = RemoveListedEntries;
    sigfillset(&removal.sa_mask);
    removal.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &removal, nullptr);
  });
}

// The first signal that arrived while they were held back; 0 when none did.
std::atomic<int> held_back_signal{0};

extern "C" void HoldBack(int signal_number) {
  int none = 0;
  held_back_signal.compare_exchange_strong(none, signal_number);
}

}  // namespace

TRemovalOnSignal::TRemovalOnSignal(int directory_fd, const std::string& name) {
  InstallRemovalHandlers();
  if (name.size() >= kNameSize) return;
  for (int index = 0; index < kSlots; ++index) {
    int expected = kFree;
    if (slots[index].directory_fd.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(slots[index].name, name.c_str(), name.size() + 1);
      slots[index].directory_fd.store(directory_fd, std::memory_order_release);
      slot_ = index;
      return;
    }
  }
}

TRemovalOnSignal::~TRemovalOnSignal() {
  if (slot_ >= 0) slots[slot_].directory_fd.store(kFree, std::memory_order_release);
}

THeldBackTermination::THeldBackTermination() {
  held_back_signal = 0;
  struct sigaction hold {};
  hold.sa_handler = HoldBack;
  sigfillset(&hold.sa_mask);
  hold.sa_flags = SA_RESTART;
  ForEachTerminationSignal([&](int signal_number) {
    if (saved_count_ == static_cast<int>(std::size(saved_))) return;
    TSaved& saved = saved_[saved_count_];
    if (::sigaction(signal_number, nullptr, &saved.action) != 0 ||
        saved.action.sa_handler == SIG_IGN || ::sigaction(signal_number, &hold, nullptr) != 0) {
      return;
    }
    saved.signal_number = signal_number;
    ++saved_count_;
  });
}

THeldBackTermination::~THeldBackTermination() {
  for (int index = 0; index < saved_count_; ++index) {
    ::sigaction(saved_[index].signal_number, &saved_[index].action, nullptr);
  }
  if (const int signal_number = held_back_signal.exchange(0); signal_number != 0) {
    ::raise(signal_number);
  }
}

}  // namespace splitta::files
