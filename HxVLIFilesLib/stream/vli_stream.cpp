/*
 * Serves a pyramidal TIFF file both as a stream and as the storage behind the image read from it.
 * Opening scans the file once and keeps its levels, sample layout, texts and description; these
 * outlast closing, while the pixels need the open pyramid. The storage is a thin inner object that
 * passes its work to the stream, so both share one pyramid and one current level. A read has to go
 * through LevelScale first, then AlignRegion, then ReadRegionData, because the last two work on
 * the level chosen before.
 */
#include "HxVLIFilesLib/stream/vli_stream.h"

#include "HxVLIFilesLib/core/messages.h"
#include "HxVLIFilesLib/core/texts.h"
#include "common/errors/messages.h"
#include "common/values/geometry.h"
#include "interfaces/HxVLIFilesLib/vli_files.h"
#include "platform/files/paths.h"

namespace hx::vli {
namespace {

constexpr LONG kRegionsAtLevels =
    hxiscReadRegions | hxiscPartialRows | hxiscPartialColumns | hxiscFixedLevels;
// What readers of these files have always announced, with a bit that means nothing to a host.
constexpr LONG kCapabilities = kRegionsAtLevels | 0x40;

constexpr std::u16string_view kStreamLibrary = u"HxStreamLib";

/// hxscJPEG2000 is the last class with a name of its own.
constexpr LONG kLastNamedCompression = hxscJPEG2000;

} // namespace

CHxStreamVLITIF::CHxStreamVLITIF() : Implements(CLSID_HxStreamVLITIF) {}

CHxStreamVLITIF::~CHxStreamVLITIF() = default;

HRESULT CHxStreamVLITIF::Open(VARIANT source, hxfmFileMode mode)
{
    // Only reading is offered, and only from a file name. A variant that refers to another is
    // followed to its value before its type is tested, and the name is copied because the string
    // belongs to the caller.
    return ToHResult([&]() -> HRESULT {
        if (mode != hxSTREAM_READ)
            return E_NOTIMPL;
        const VARIANT name = Dereferenced(source);
        if (name.vt != VT_BSTR)
            return E_INVALIDARG;
        OpenFile(std::u16string(View(name.bstrVal)));
        return S_OK;
    });
}

// The old pyramid and its levels go before the new file is opened. If the Pyramid constructor
// throws, the stream is therefore closed and bears the new name, with no levels of the former
// file.
void CHxStreamVLITIF::OpenFile(std::u16string path)
{
    pyramid_.reset();
    fileName_ = std::move(path);
    levels_ = {};
    pyramid_ = std::make_unique<Pyramid>(ToPath(fileName_));
    levels_ = pyramid_->Levels();
    layout_ = pyramid_->Layout();
    compressionClass_ = pyramid_->CompressionClass();
    texts_ = pyramid_->Texts();
    description_ = pyramid_->Description();
    // Back to the first level: an index kept from a file with more levels could lie past the end
    // of this table.
    currentLevel_ = 0;
}

HRESULT CHxStreamVLITIF::Close()
{
    return ToHResult([&] { pyramid_.reset(); });
}

// Cuts after the last slash of either kind: "scans\a.tif" gives "a.tif", and a name without
// folders comes back whole. The view points into fileName_, so it must not be kept across
// OpenFile.
std::u16string_view CHxStreamVLITIF::ShortName() const
{
    const std::size_t slash = fileName_.find_last_of(u"/\\");
    return slash == fileName_.npos ? fileName_ : std::u16string_view(fileName_).substr(slash + 1);
}

HRESULT CHxStreamVLITIF::get_FileName(BSTR* name)
{
    return ToHResult([&] { Out(name) = AllocBstr(ShortName()); });
}

HRESULT CHxStreamVLITIF::get_FullPathName(BSTR* path)
{
    return ToHResult([&] { Out(path) = AllocBstr(fileName_); });
}

HRESULT CHxStreamVLITIF::get_Height(LONG* height)
{
    return ToHResult([&] { Out(height) = levels_.fullHeight; });
}

HRESULT CHxStreamVLITIF::get_Width(LONG* width)
{
    return ToHResult([&] { Out(width) = levels_.fullWidth; });
}

HRESULT CHxStreamVLITIF::get_Channels(LONG* channels)
{
    return ToHResult([&] { Out(channels) = 1; });
}

HRESULT CHxStreamVLITIF::get_IsOpen(VARIANT_BOOL* isOpen)
{
    return ToHResult([&] { Out(isOpen) = ToVariantBool(pyramid_ != nullptr); });
}

HRESULT CHxStreamVLITIF::get_Flags(hxsfStreamFlags* flags)
{
    return ToHResult([&] {
        // Unlike the sizes, this flag needs the file to be open.
        Out(flags) =
            pyramid_ && levels_.hasReducedLevels && IsReadable() ? hxsfFlagReserved : hxsfNoFlags;
    });
}

HRESULT CHxStreamVLITIF::get_FormatCharacteristics(hxsfFormatCharacteristics* characteristics)
{
    return ToHResult([&] { Out(characteristics) = hxsfFormatCharacteristics{}; });
}

HRESULT CHxStreamVLITIF::GetCompressionName(LONG compression, BSTR* name)
{
    return Guarded(IHxStream::kIdGetCompressionName, [&] {
        Require(name, E_INVALIDARG);
        // Codes outside the named range all share the text for an unknown compression, which is
        // returned as it is; only named ones are looked up in the host's messages.
        const bool named = compression >= hxscNone && compression <= kLastNamedCompression;
        const std::u16string text(CompressionName(named ? compression : kUnknownCompression));
        *name = AllocBstr(named ? HXU::GetHostMessageText(text, kStreamLibrary) : text);
    });
}

/// The storage, inside the stream. Every hook asks the stream, which holds the file.
class PyramidStorage final : public Implements<HXU::CHxImageStorageForFilesImpl> {
public:
    explicit PyramidStorage(CHxStreamVLITIF& stream) : stream_(stream) {}

private:
    bool OpenStorage() override { return stream_.OpenStorage(); }
    // Closing the storage closes the stream as well, since the two have a single pyramid.
    void CloseStorage() override { stream_.CloseStorage(); }
    LONG GetStorageCapabilities() override { return kCapabilities; }
    ComPtr<IUnknown> GetStorageSource() override { return stream_.StorageSource(); }
    HXU::StorageDimensions GetStorageDimensions() override { return stream_.StorageDimensions(); }
    void GetResolutionLevels(HXU::ResolutionLevels& levels) override
    {
        stream_.ListResolutionLevels(levels);
    }
    HXU::ResolutionLevel GetLevelScale(HXU::LevelScale wanted, bool forRead) override
    {
        return stream_.LevelScale(wanted, forRead);
    }
    bool AlignRegion(HXU::StorageRegion& region, LONG, const HXU::tCHxRect<LONG>& limit) override
    {
        stream_.AlignRegion(region, limit);
        return true;
    }
    LONG ReadRegionData(void* data, const HXU::StorageRegion& region) override
    {
        try {
            stream_.ReadRegionData(data, region);
        } catch (const Error& error) {
            // Only this library knows the message of its code, which the host would report bare.
            stream_.ReportError(error, 0);
            // Reporting does not handle the error: the same exception goes on, so the read still
            // fails for the caller.
            throw;
        }
        return 0;
    }

    // A plain reference without a count: the stream owns the storage, and a counted one would keep
    // both alive for good.
    CHxStreamVLITIF& stream_;
};

// The storage is created with the stream's controlling unknown as its outer object, so whoever
// holds the storage's interface holds the stream too.
void CHxStreamVLITIF::FinalConstruct()
{
    Implements::FinalConstruct();
    storage_ = ObjectRoot::Start(new PyramidStorage(*this), ControllingUnknown());
}

void CHxStreamVLITIF::FinalRelease() noexcept
{
    // Let go before the base class is torn down, as the storage refers to this stream.
    storage_ = nullptr;
    Implements::FinalRelease();
}

HRESULT CHxStreamVLITIF::QueryAggregate(REFIID iid, void** object)
{
    // The inner object answers for this one interface; the rest are left to the base class.
    if (iid == IID_IHxImageStorage)
        return storage_->QueryInterface(iid, object);
    return Implements::QueryAggregate(iid, object);
}

// Null until Read has made a pixel type.
ComPtr<IUnknown> CHxStreamVLITIF::StorageSource() const
{
    return imageType_ ? ComPtr<IUnknown>(imageType_.Raw()) : nullptr;
}

HXU::StorageDimensions CHxStreamVLITIF::StorageDimensions() const
{
    return {levels_.fullWidth, levels_.fullHeight, 1};
}

HXU::ResolutionLevel CHxStreamVLITIF::LevelOf(const VLILevelRecord& record)
{
    return {{record.scaleX, record.scaleY},
            record.width,
            record.height,
            record.tileWidth,
            record.tileHeight};
}

void CHxStreamVLITIF::ListResolutionLevels(HXU::ResolutionLevels& levels) const
{
    for (const VLILevelRecord& record : levels_.levels)
        levels.push_back(LevelOf(record));
}

// Relies on levels sorted from fine to coarse, as the loop stops at the first one too coarse. With
// scales 1, 4 and 16, a request of 8 both ways takes the level of scale 4; a request of 8 by 2
// takes scale 1. A request finer than the first level still gets that level.
std::size_t CHxStreamVLITIF::ChooseLevel(HXU::LevelScale wanted) const
{
    // The coarsest level that is still as fine as the request both ways.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < levels_.levels.size(); ++i) {
        const VLILevelRecord& level = levels_.levels[i];
        if (level.scaleX > wanted.x || level.scaleY > wanted.y)
            break;
        chosen = i;
    }
    return chosen;
}

HXU::ResolutionLevel CHxStreamVLITIF::LevelScale(HXU::LevelScale wanted, bool forRead)
{
    // Guards the index below, since ChooseLevel answers 0 for an empty table too.
    Require(!levels_.levels.empty(), OwnCode(kOptionsUnsupported));
    const std::size_t level = ChooseLevel(wanted);
    currentLevel_ = level;
    // A mere question about the scale works on a closed file; a read also has to move the pyramid
    // to the level, from which ReadArea then takes its pixels.
    if (forRead) {
        Require(pyramid_, E_ACCESSDENIED);
        pyramid_->SelectLevel(level);
    }
    return LevelOf(levels_.levels[level]);
}

void CHxStreamVLITIF::AlignRegion(HXU::StorageRegion& region,
                                  const HXU::tCHxRect<LONG>& limit) const
{
    const VLILevelRecord& level = levels_.levels[currentLevel_];
    // Without tiles the area stays as asked, and the divisions by the tile size are not reached.
    if (level.tileCount == 0)
        return;
    // The end of the last tile may lie beyond a LONG, where a tile is far larger than its level.
    const auto tileEnd = [](LONG last, LONG tile, LONG limit) {
        // Right and bottom are inclusive. With tiles of 256, a last column of 300 moves to 511 and
        // one of 255 stays; a limit of 400 cuts 511 back to 400.
        const std::int64_t end = (std::int64_t{last} + tile) / tile * tile - 1;
        return static_cast<LONG>(std::min<std::int64_t>(end, limit));
    };
    HXU::tCHxRect<LONG>& area = region.area;
    // Rounds down to the start of the tile, 300 to 256, but never before the limit.
    area.left = std::max(area.left / level.tileWidth * level.tileWidth, limit.left);
    area.top = std::max(area.top / level.tileHeight * level.tileHeight, limit.top);
    area.right = tileEnd(area.right, level.tileWidth, limit.right);
    area.bottom = tileEnd(area.bottom, level.tileHeight, limit.bottom);
}

void CHxStreamVLITIF::ReadRegionData(void* data, const HXU::StorageRegion& region)
{
    // The file holds one frame, so another index or count is an error of the caller.
    Require(region.frame == 0 && region.frameCount == 1, E_INVALIDARG);
    Require(pyramid_, E_ACCESSDENIED);
    // No size goes with the buffer: the caller must provide room for the whole area, as widened by
    // AlignRegion.
    pyramid_->ReadArea(region.area, static_cast<std::uint8_t*>(data));
}

HXU::ClassEntry StreamVLITIFClass()
{
    return {CLSID_HxStreamVLITIF, u"HxVLIFilesLib.HxStreamVLITIF", Allocate<CHxStreamVLITIF>};
}

} // namespace hx::vli
