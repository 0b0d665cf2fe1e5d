// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <utility>

#include <glib-object.h>

#include "components/callback_guard.h"

// Connects test code to real GTK signals the way the program does: through a noexcept
// trampoline that runs the handler inside GuardCallback.
namespace splitta::testing {

// For signals whose handlers take only the instance and the user data, such as "clicked".
// The handler lives as long as the connection.
inline gulong ConnectGuarded(gpointer instance, const char* signal, std::function<void()> handler) {
  using THandler = std::function<void()>;
  constexpr auto kTrampoline = [](gpointer /*instance*/, gpointer data) noexcept {
    components::GuardCallback([data] { (*static_cast<THandler*>(data))(); });
  };
  constexpr auto kRelease = [](gpointer data, GClosure* /*closure*/) noexcept {
    delete static_cast<THandler*>(data);
  };
  return g_signal_connect_data(instance, signal,
                               G_CALLBACK(static_cast<void (*)(gpointer, gpointer)>(kTrampoline)),
                               new THandler(std::move(handler)), kRelease, GConnectFlags{});
}

}  // namespace splitta::testing
