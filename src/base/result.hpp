#pragma once
// The one failure shape of the backend: a value, or one human-readable English sentence.
#include <expected>
#include <string>
#include <utility>

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string sentence) {
    return std::unexpected<std::string>(std::move(sentence));
}
