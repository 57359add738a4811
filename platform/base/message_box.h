#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace hx {

/// Receives the caption and the text of a message, both in UTF-8.
using MessageSink = std::function<void(std::string_view caption, std::string_view text)>;

/// Tells the user something that no result code can carry: on standard error, unless the
/// application has set a sink.
void ShowMessageBox(std::string_view caption, std::string_view text);

/// Returns the previous sink. An empty one stands for standard error.
MessageSink SetMessageSink(MessageSink sink);

} // namespace hx
