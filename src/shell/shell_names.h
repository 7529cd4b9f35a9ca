// The names of the shell's own that pages and the engine's processes meet without being the
// bridge's: its script world, its message handlers and DOM events, the navigation gate's socket,
// scheme and message. Each is the product's name in lower case ("vellumcove") followed by what it
// names, so the word is taken from the product identity once, here, and never retyped.
//
// Header-only and constexpr, so the web-process extension (a module of its own, which links
// nothing of the layer) forms the same names as the UI process.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/product.h"

namespace vc::shell {

// A name formed at compile time; text is NUL-terminated for C APIs.
template <size_t N>
struct ShellName {
  char text[N + 1] = {};

  constexpr std::string_view view() const { return {text, N}; }
  constexpr const char* c_str() const { return text; }

  // This name followed by suffix (a string literal).
  template <size_t M>
  constexpr ShellName<N + M - 1> operator+(const char (&suffix)[M]) const {
    ShellName<N + M - 1> joined;
    for (size_t i = 0; i < N; ++i) joined.text[i] = text[i];
    for (size_t i = 0; i + 1 < M; ++i) joined.text[N + i] = suffix[i];
    return joined;
  }
};

namespace shell_name_detail {

template <size_t N>
constexpr ShellName<N> lower_case(std::string_view word) {
  ShellName<N> name;
  for (size_t i = 0; i < N; ++i) {
    const char c = word[i];
    name.text[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

}  // namespace shell_name_detail

// "vellumcove"
inline constexpr ShellName<config::kProductName.size()> kShellWord =
    shell_name_detail::lower_case<config::kProductName.size()>(config::kProductName);

// The isolated script world of the shell's own scripts: "vellumcove".
inline constexpr auto kShellScriptWorldName = kShellWord;
// The host-message relay's handler "vellumcoveRelay" and its DOM events
// "vellumcove-host-message" and "vellumcove-host-reply".
inline constexpr auto kRelayHandlerName = kShellWord + "Relay";
inline constexpr auto kHostMessageEventName = kShellWord + "-host-message";
inline constexpr auto kHostReplyEventName = kShellWord + "-host-reply";
// The folder-input watcher's handler: "vellumcoveFolderInput".
inline constexpr auto kFolderInputHandlerName = kShellWord + "FolderInput";
// The file-drop script's function on its world's window: "vellumcoveTakeDroppedFiles".
inline constexpr auto kFileDropFunctionName = kShellWord + "TakeDroppedFiles";
// The navigation gate: its socket folders' prefix "vellumcove-navigation-", the scheme of refused
// requests "vellumcove-refused" and its one address "vellumcove-refused:navigation", the
// which-frame message "vellumcove-navigation-frame", and the frame script's source address
// "vellumcove://navigation/frame_navigations.js".
inline constexpr auto kGateSocketPrefixName = kShellWord + "-navigation-";
inline constexpr auto kRefusedSchemeName = kShellWord + "-refused";
inline constexpr auto kRefusedAddressName = kRefusedSchemeName + ":navigation";
inline constexpr auto kWhichFrameMessageName = kShellWord + "-navigation-frame";
inline constexpr auto kFrameScriptUriName = kShellWord + "://navigation/frame_navigations.js";
// The print-origin question "vellumcove-print-origin" and its script's source address
// "vellumcove://print/print_origin.js".
inline constexpr auto kPrintOriginMessageName = kShellWord + "-print-origin";
inline constexpr auto kPrintScriptUriName = kShellWord + "://print/print_origin.js";

}  // namespace vc::shell
