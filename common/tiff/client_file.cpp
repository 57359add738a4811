#include "common/tiff/client_file.h"

#include "common/tiff/decoder_damage.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"

#include <fmt/format.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace hx::tiff {
namespace {

/// Holds a usual directory and the values that follow it.
constexpr std::size_t kWindowBytes = 1024;
/// The most that waits for the writes that continue it.
constexpr std::size_t kPendingBytes = std::size_t{1} << 20;

/// libtiff decodes a JPEG image smaller than its tile or strip as far as the image goes and leaves
/// the other pixels as they were. That is damage where they lie in the directory's image, but not
/// where a writer cut a tile at the image's edge. Strips, and planes of their own, which may be
/// subsampled, are held to all that libtiff expects.
bool LeavesPixelsUndecoded(TIFF* tiff, const char* warning)
{
    unsigned expectedWidth = 0, expectedHeight = 0, width = 0, height = 0;
    if (std::sscanf(warning, "Improper JPEG strip/tile size, expected %ux%u, got %ux%u",
                    &expectedWidth, &expectedHeight, &width, &height) != 4)
        return false;
    std::uint32_t imageWidth = 0, imageLength = 0, tileWidth = 0, tileLength = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &imageWidth);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &imageLength);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFIsTiled(tiff) || planar != PLANARCONFIG_CONTIG ||
        !TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) ||
        !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength) || tileWidth == 0 || tileLength == 0)
        return true;
    // libtiff's own row and column of a tile are not its place, so it follows from its number.
    const std::uint64_t across = DivideRoundingUp<std::uint64_t>(imageWidth, tileWidth);
    const std::uint64_t tile = TIFFCurrentTile(tiff);
    const std::uint64_t column = tile % std::max<std::uint64_t>(across, 1) * tileWidth;
    const std::uint64_t row = tile / std::max<std::uint64_t>(across, 1) * tileLength;
    const std::uint64_t inWidth = imageWidth > column ? imageWidth - column : 0;
    const std::uint64_t inHeight = imageLength > row ? imageLength - row : 0;
    return width < std::min<std::uint64_t>(expectedWidth, inWidth) ||
           height < std::min<std::uint64_t>(expectedHeight, inHeight);
}

} // namespace

/// libtiff is C, so no exception may leave these.
struct ClientFile::Callbacks {
    static ClientFile& Of(thandle_t client) { return *static_cast<ClientFile*>(client); }

    template <class Move>
    static tmsize_t Transfer(ClientFile& self, Move move) noexcept
    {
        try {
            const std::size_t moved = move();
            self.position_ += moved;
            return static_cast<tmsize_t>(moved);
        } catch (const std::exception& failure) {
            Note(self, failure.what());
            return -1;
        }
    }

    static tmsize_t Read(thandle_t client, void* data, tmsize_t size)
    {
        ClientFile& self = Of(client);
        const MutableByteSpan target(static_cast<std::uint8_t*>(data), size);
        return Transfer(self, [&] { return self.ReadSomeAt(self.position_, target); });
    }

    static tmsize_t Write(thandle_t client, void* data, tmsize_t size)
    {
        ClientFile& self = Of(client);
        if (!self.writable_)
            return -1;
        const ByteSpan bytes(static_cast<const std::uint8_t*>(data), size);
        return Transfer(self, [&] {
            self.WriteBehind(self.position_, bytes);
            return bytes.size();
        });
    }

    static toff_t Seek(thandle_t client, toff_t offset, int origin)
    {
        ClientFile& self = Of(client);
        const toff_t base = origin == SEEK_END   ? self.size_
                            : origin == SEEK_CUR ? self.position_
                                                 : 0;
        return self.position_ = base + offset;
    }

    static toff_t Size(thandle_t client) { return Of(client).size_; }
    static int Close(thandle_t) { return 0; }

    /// The first message names the cause; those after it name its consequences.
    static void Note(ClientFile& self, const char* message) noexcept
    {
        if (self.message_.empty())
            ToHResult([&] { self.message_ = message; });
    }

    [[gnu::format(printf, 4, 0)]] static int OnError(TIFF*, void* client, const char*,
                                                     const char* format, va_list arguments)
    {
        char message[256];
        std::vsnprintf(message, sizeof message, format, arguments);
        Note(Of(client), message);
        return kHandled;
    }

    /// Warnings are dropped, except those of a decoder that met damaged data.
    [[gnu::format(printf, 4, 0)]] static int OnWarning(TIFF* tiff, void* client, const char*,
                                                       const char* format, va_list arguments)
    {
        char message[256];
        std::vsnprintf(message, sizeof message, format, arguments);
        if (IsDamageWarning(message) || LeavesPixelsUndecoded(tiff, message)) {
            ClientFile& self = Of(client);
            self.message_.clear();
            Note(self, message);
            self.damaged_ = true;
        }
        return kHandled;
    }

    static constexpr int kHandled = 1;
};

ClientFile::ClientFile(File file) : file_(std::move(file)), size_(file_.Size()) {}

TIFF* ClientFile::OpenHandle(const char* mode)
{
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
        TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    Require(options, E_OUTOFMEMORY);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Callbacks::OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Callbacks::OnWarning, this);
    return TIFFClientOpenExt(file_.Path().filename().c_str(), mode, this, Callbacks::Read,
                             Callbacks::Write, Callbacks::Seek, Callbacks::Close, Callbacks::Size,
                             nullptr, nullptr, options.get());
}

std::size_t ClientFile::ReadSomeAt(std::uint64_t offset, MutableByteSpan target)
{
    Flush();
    if (offset >= size_)
        return 0;
    if (target.size() >= kWindowBytes)
        return file_.ReadSomeAt(offset, target);
    if (usingKept_ && TakeKeptValue(offset, target))
        return target.size();
    const std::size_t count = ReadThroughWindows(offset, target);
    if (keeping_ && count == target.size() && count <= sizeof(KeptValue::bytes)) {
        KeptValue value{.offset = offset, .bytes = {}, .size = std::uint8_t(count)};
        std::ranges::copy(target, value.bytes.begin());
        kept_.push_back(value);
    }
    return count;
}

void ClientFile::KeepValues()
{
    kept_.clear();
    keeping_ = true;
}

void ClientFile::StopKeeping()
{
    keeping_ = false;
    // A chain usually runs on through the file, and then they are in order already.
    if (!std::ranges::is_sorted(kept_, {}, &KeptValue::offset))
        std::ranges::stable_sort(kept_, {}, &KeptValue::offset);
}

void ClientFile::ForgetValues()
{
    kept_ = {};
    usingKept_ = false;
}

bool ClientFile::TakeKeptValue(std::uint64_t offset, MutableByteSpan target) const
{
    const auto found = std::ranges::lower_bound(kept_, offset, {}, &KeptValue::offset);
    if (found == kept_.end() || found->offset != offset || found->size < target.size())
        return false;
    std::copy_n(found->bytes.begin(), target.size(), target.begin());
    return true;
}

std::size_t ClientFile::ReadThroughWindows(std::uint64_t offset, MutableByteSpan target)
{
    if (!windows_[0].Holds(offset, target.size())) {
        std::swap(windows_[0], windows_[1]);
        if (!windows_[0].Holds(offset, target.size())) {
            Bytes bytes = std::move(windows_[0].bytes);
            bytes.resize(kWindowBytes);
            bytes.resize(file_.ReadSomeAt(offset, bytes));
            windows_[0] = {std::move(bytes), offset};
        }
    }
    const ByteSpan held = ByteSpan(windows_[0].bytes).subspan(offset - windows_[0].offset);
    const std::size_t count = std::min(held.size(), target.size());
    std::ranges::copy(held.first(count), target.begin());
    return count;
}

void ClientFile::Fail(std::string_view summary) const
{
    Throw(E_FAIL, message_.empty() ? fmt::format("{}.", summary)
                                   : fmt::format("{}: {}.", summary, message_));
}

void ClientFile::WriteAt(std::uint64_t offset, ByteSpan bytes)
{
    Flush();
    WriteThrough(offset, bytes);
}

void ClientFile::WriteBehind(std::uint64_t offset, ByteSpan bytes)
{
    const bool continues = !pending_.empty() && offset == pendingOffset_ + pending_.size();
    if (!continues || pending_.size() + bytes.size() > kPendingBytes) {
        Flush();
        if (bytes.size() >= kPendingBytes) {
            WriteThrough(offset, bytes);
            return;
        }
        pendingOffset_ = offset;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    size_ = std::max(size_, offset + bytes.size());
}

void ClientFile::Flush()
{
    if (pending_.empty())
        return;
    // Nothing waits any more, even if the write fails.
    Bytes pending = std::exchange(pending_, {});
    WriteThrough(pendingOffset_, pending);
    // Its memory serves the next.
    pending.clear();
    pending_ = std::move(pending);
}

void ClientFile::WriteThrough(std::uint64_t offset, ByteSpan bytes)
{
    file_.WriteAt(offset, bytes);
    size_ = std::max(size_, offset + bytes.size());
    ForgetValues();
    // The windows take what is written over them rather than forget it, since a writer that
    // places strips reads each directory's link just after libtiff has written it.
    for (Window& window : windows_) {
        const std::uint64_t start = std::max(offset, window.offset);
        const std::uint64_t end =
            std::min(offset + bytes.size(), window.offset + window.bytes.size());
        if (start < end)
            std::ranges::copy(bytes.subspan(start - offset, end - start),
                              window.bytes.begin() + std::ptrdiff_t(start - window.offset));
    }
}

std::uint64_t ClientFile::Extend(std::uint64_t bytes)
{
    Flush();
    const std::uint64_t start = size_;
    file_.Resize(CheckedSum<std::uint64_t>(start, bytes));
    size_ = start + bytes;
    return start;
}

} // namespace hx::tiff
