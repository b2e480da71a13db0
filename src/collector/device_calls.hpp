#pragma once
// Dish and router requests awaited on the collector's runtime.
#include <string>
#include <string_view>

#include <asio.hpp>

#include "base/result.hpp"
#include "device/request.hpp"

namespace collector {

// The device's answer as JSON text, or the device client's error text.
asio::awaitable<Result<std::string>> dish_request(std::string_view command);
// The decoded answer, its text written as `text` says, or the device client's error text.
asio::awaitable<Result<device::DeviceAnswer>> dish_request_decoded(std::string_view command,
                                                                   device::AnswerText text);
// The same for the router, abandoned after 2 s ("router request exceeded 2s tick budget").
asio::awaitable<Result<std::string>> router_request_timeout(std::string_view command);
asio::awaitable<Result<device::DeviceAnswer>> router_request_timeout_decoded(std::string_view command,
                                                                             device::AnswerText text);

}  // namespace collector
