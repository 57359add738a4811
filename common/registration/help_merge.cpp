/*
 * Merges a library's compiled help into the product's by rewriting streams inside the product's
 * file. Contexts that the product lacks are added to its context table, with their topic names
 * appended to its strings; then a merge entry goes into its table of contents. Both steps skip
 * what is already there, so a repeated run adds nothing. Commit comes last, once both steps have
 * succeeded.
 */
#include "common/registration/help_merge.h"

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/numeric.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/help/help_file.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>

#include <algorithm>

namespace HXU {
namespace {

using hx::Bytes;
using hx::HelpFile;
namespace fs = std::filesystem;

constexpr std::string_view kContextStream = "#IVB";
constexpr std::string_view kStringStream = "#STRINGS";

/// The viewer reads the strings in blocks of this size, so no text may lie across two.
constexpr std::size_t kStringBlockSize = 4096;
constexpr std::size_t kMaxTopicSize = 260;

constexpr std::string_view kMergeEntry = "\t<UL><OBJECT type=\"text/sitemap\">\r\n"
                                         "\t\t<param name=\"Merge\" value=\"{}\">\r\n"
                                         "\t\t</OBJECT>\r\n"
                                         "</UL>\r\n"
                                         "</BODY></HTML>";

/// A help context, and where the name of its topic lies among the strings.
struct ContextEntry {
    std::uint32_t context;
    std::uint32_t topicOffset;
};

// Only hx::Error counts as a file that cannot be opened; other exceptions pass through.
std::optional<HelpFile> TryOpen(const fs::path& path)
{
    try {
        return HelpFile(hx::FullPath(path));
    } catch (const hx::Error&) {
        return std::nullopt;
    }
}

std::vector<ContextEntry> ReadContexts(const HelpFile& help)
{
    std::vector<ContextEntry> entries;
    if (const std::optional<Bytes> bytes = help.Read(kContextStream)) {
        hx::ByteReader in(*bytes, hx::ByteOrder::Little, STG_E_READFAULT);
        // The stream begins with its length in bytes, at 8 bytes an entry: 24 gives three entries.
        // Braced initialisers are evaluated from left to right, so the context is read before the
        // offset.
        for (std::size_t count = in.U32() / sizeof(ContextEntry); count > 0; --count)
            entries.push_back({in.U32(), in.U32()});
    }
    return entries;
}

void WriteContexts(HelpFile& help, const std::vector<ContextEntry>& entries)
{
    hx::ByteWriter out;
    out.U32(hx::Narrow<std::uint32_t>(entries.size() * sizeof(ContextEntry)));
    for (const ContextEntry& entry : entries)
        out.U32(entry.context).U32(entry.topicOffset);
    help.Write(kContextStream, out.Data());
}

// The result points into the strings, which must outlive it. An offset past the end finds no
// terminator and throws, as does a name of 260 bytes or more.
std::string_view TopicAt(std::string_view strings, std::size_t offset)
{
    const std::size_t end = strings.find('\0', offset);
    hx::Require(end != std::string_view::npos && end - offset < kMaxTopicSize, STG_E_WRITEFAULT);
    return strings.substr(offset, end - offset);
}

/// Gives the offset of the text.
std::uint32_t AppendString(hx::ByteWriter& strings, std::string_view text)
{
    // With 4090 bytes written, 6 are left in the block. Five characters and their terminator fit;
    // six do not, so 6 zeros are written and the text starts at 4096.
    const std::size_t room = kStringBlockSize - strings.Size() % kStringBlockSize;
    if (text.size() + 1 > room)
        strings.Zeros(room);
    const auto offset = hx::Narrow<std::uint32_t>(strings.Size());
    strings.Text(text).U8(0);
    return offset;
}

void MergeContexts(HelpFile& product, const HelpFile& library, std::string_view libraryName)
{
    std::vector<ContextEntry> entries = ReadContexts(product);
    std::vector<ContextEntry> carried = ReadContexts(library);
    // The product's own topic wins where both define a context, and context 0 is never carried
    // over.
    std::erase_if(carried, [&](const ContextEntry& entry) {
        return entry.context == 0 ||
               std::ranges::count(entries, entry.context, &ContextEntry::context) != 0;
    });
    if (carried.empty())
        return;

    // Offset 0 always stands for the empty text.
    hx::ByteWriter strings;
    // The old strings stay in front, so that offsets already in the product's table remain valid.
    strings.Append(product.Read(kStringStream).value_or(Bytes{0}));
    const Bytes libraryStrings = library.Read(kStringStream).value_or(Bytes());
    for (const auto& [context, topicOffset] : carried) {
        const std::string_view topic = TopicAt(hx::AsText(libraryStrings), topicOffset);
        entries.push_back(
            {context, AppendString(strings, fmt::format("{}::/{}", libraryName, topic))});
    }
    product.Write(kStringStream, strings.Data());
    WriteContexts(product, entries);
}

void MergeTableOfContents(HelpFile& product, std::string_view libraryName)
{
    const std::string productName = product.Path().filename().string();
    // "Vesl.chm" gives "Vesl.hhc"; a product without that stream is left alone.
    const std::string stream = productName.substr(0, productName.find('.')) + ".hhc";
    const std::optional<Bytes> bytes = product.Read(stream);
    if (!bytes)
        return;

    // For "Extra.chm" this is "ms-its:Extra.chm::/Extra_inc.hhc".
    const std::string reference = fmt::format("ms-its:{}::/{}_inc.hhc", libraryName,
                                              libraryName.substr(0, libraryName.rfind('.')));
    const std::string_view contents = hx::AsText(*bytes);
    if (contents.find(reference) != std::string_view::npos)
        return;
    // Cuts off the closing tags, which kMergeEntry brings along again. Without such a tag, npos
    // keeps the whole text and the entry goes at its end.
    const std::string_view body = contents.substr(0, contents.find("</BODY>"));
    product.Write(stream, hx::AsBytes(std::string(body) + fmt::format(kMergeEntry, reference)));
}

} // namespace

void MergeHelpContents(const fs::path& productHelp, const fs::path& libraryHelp)
{
    if (libraryHelp.empty())
        return;
    std::optional<HelpFile> product = TryOpen(productHelp);
    const std::optional<HelpFile> library = TryOpen(libraryHelp);
    if (!product || !library)
        return;

    const fs::path installed = product->Path().parent_path() / libraryHelp.filename();
    // The library's help may already lie beside the product's, and must not be copied onto itself.
    if (!hx::IsSameFile(libraryHelp, installed))
        hx::CopyFile(libraryHelp, installed);

    const std::string libraryName = hx::ToWindows1252(hx::PathText(libraryHelp.filename()));
    MergeContexts(*product, *library, libraryName);
    MergeTableOfContents(*product, libraryName);
    product->Commit();
}

} // namespace HXU
