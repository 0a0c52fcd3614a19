// The numbered string table: every message text the program shows, quoted exactly.
//
// The entries live in resources/strings/*.inc, one file per subsystem, as
//     NV_MESSAGE(Name, number, "text")
// Numbers below 2000 are the ones a user can silence ("Don't show it to me again"); texts that
// are never suppressible are numbered from 10000 upwards, a thousand per subsystem.
#pragma once

#include <string>
#include <string_view>

namespace nv {

namespace msg {
#define NV_MESSAGE(name, number, text) constexpr int name = number;
#include "strings/all.inc"
#undef NV_MESSAGE
} // namespace msg

// The text of message `id`; an empty view for an unknown number.
std::string_view MessageText(int id);

// Fills "%s" and "%d" placeholders in order ("%%" is a percent sign).
std::string FormatMessage(std::string_view text, std::initializer_list<std::string> args);

template <typename... Args> std::string Message(int id, const Args&... args) {
    [[maybe_unused]] auto toString = [](const auto& a) -> std::string {
        if constexpr (std::is_convertible_v<decltype(a), std::string_view>)
            return std::string(std::string_view(a));
        else
            return std::to_string(a);
    };
    return FormatMessage(MessageText(id), {toString(args)...});
}

} // namespace nv
