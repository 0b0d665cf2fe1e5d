#include "conversion/removal_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace splitta::conversion {
namespace {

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

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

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

void InstallHandlers() {
  for (const int signal_number : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction removal {};
    removal.sa_handler = RemoveListedEntries;
    sigfillset(&removal.sa_mask);
    removal.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &removal, nullptr);
  }
}

}  // namespace

TRemovalOnSignal::TRemovalOnSignal(int directory_fd, const std::string& name) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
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

}  // namespace splitta::conversion
