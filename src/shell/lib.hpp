#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace shell {

// Assembles the application on the platform layer and hands the main thread to the event loop.
[[noreturn]] void run_app();

// Z85 (ZeroMQ RFC 32) text of 16 bytes: 20 characters.
std::string z85_encode(const std::array<std::uint8_t, 16>& bytes);

}  // namespace shell
