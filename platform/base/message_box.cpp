#include "platform/base/message_box.h"

#include <fmt/format.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace hx {
namespace {

std::mutex sinkMutex;
MessageSink currentSink;

MessageSink CurrentSink()
{
    const std::lock_guard lock(sinkMutex);
    return currentSink;
}

} // namespace

void ShowMessageBox(std::string_view caption, std::string_view text)
{
    if (const MessageSink sink = CurrentSink())
        sink(caption, text);
    else
        std::fputs(fmt::format("{}{}{}\n", caption, caption.empty() ? "" : ": ", text).c_str(),
                   stderr);
}

MessageSink SetMessageSink(MessageSink sink)
{
    const std::lock_guard lock(sinkMutex);
    return std::exchange(currentSink, std::move(sink));
}

} // namespace hx
