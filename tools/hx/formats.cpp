#include "platform/text/encoding.h"
#include "tools/hx/format_directory.h"
#include "tools/hx/image_files.h"

#include <fmt/format.h>

namespace hx::cli {
namespace {

/// The directory also lists formats that no installed library serves.
bool HasClass(std::string_view patterns)
{
    const std::u16string extension = FromUtf8(ExtensionsIn(patterns).at(0));
    return SUCCEEDED(ToHResult([&] { api::Stream::Create(u"HxStreamLib.HxStream" + extension); }));
}

} // namespace

void ListFormats()
{
    const Session session;
    const api::Stream stream = NewStream(session);
    const auto read = FormatsFor(stream, hxSTREAM_READ);
    const auto written = FormatsFor(stream, hxSTREAM_WRITE);

    for (const auto& [patterns, description] : FormatsFor(stream, hxSTREAM_READ_PROPERTIES)) {
        const char* access = written.contains(patterns) ? "read, write"
                             : read.contains(patterns)  ? "read"
                                                        : "properties only";
        if (HasClass(patterns))
            fmt::print("{:<40} {:<28} {}\n", description, patterns, access);
    }
}

} // namespace hx::cli
