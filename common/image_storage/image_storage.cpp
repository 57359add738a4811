/*
 * Implements the host's storage interface over a set of hooks that a derived class overrides. A
 * caller opens the storage, negotiates a region with QueryRegion and passes the outcome to
 * ReadRegion, which converts it to level pixels for the reading hook. Callers speak in
 * full-resolution pixels and inclusive rectangles, whereas AlignRegion and ReadRegionData work in
 * the pixels of the chosen level. Commands count users and search the resolution levels; the
 * release of the last user may close the storage. The interface methods with a body of their own
 * run inside the local ToHResult, which turns exceptions into codes and publishes their text.
 */
#include "common/image_storage/image_storage.h"

#include "common/values/arrays.h"
#include "common/values/geometry.h"
#include "interfaces/host/errors.h"
#include "platform/automation/error_info.h"
#include "platform/base/flags.h"
#include "platform/base/numeric.h"
#include "platform/text/encoding.h"

#include <cstddef>
#include <span>

namespace HXU {

using hx::Check;
using hx::HasAny;
using hx::Out;
using hx::Require;

namespace {

using Rect = tCHxRect<LONG>;

constexpr LevelScale kFullResolution{1, 1};
// The upper half of a storage error; the low word from ReadRegionData is combined with it, so 30
// becomes 0x8003001E.
constexpr HRESULT kStorageError = 0x80030000;

/// How much less the level search asks for when a level will not do.
constexpr double kSearchStep = 0.1;

/// The code of the failure being handled, raised as it was. Unless a hook reported the failure
/// itself, what the raiser said of it goes to the thread's error information, so that the caller's
/// report keeps why the storage failed.
HRESULT PublishedFailure() noexcept
{
    const HRESULT code = hx::CurrentExceptionCode();
    // The guard keeps a second failure, such as running out of memory while the text is built,
    // from escaping this noexcept function; the first code is returned regardless.
    hx::ToHResult([&] {
        // Error information was cleared when the call began, so what is found here was set during
        // it. Taking it was the way to look, so it is put back.
        if (std::optional<hx::ErrorDetails> reported = hx::TakeThreadError()) {
            hx::SetThreadError(std::move(*reported));
            return;
        }
        std::string detail;
        // Rethrowing is how the text of the current exception is reached. Exceptions other than
        // hx::Error leave the description empty.
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const hx::Error& error) {
            detail = error.Detail();
        } catch (...) {
        }
        hx::SetThreadError({.iid = IID_IHxImageStorage, .description = hx::FromUtf8(detail)});
    });
    return code;
}

template <class Body>
HRESULT ToHResult(Body&& body) noexcept
{
    // What an earlier call left is stale.
    SetErrorInfo(0, nullptr);
    return hx::ToHResult(body, PublishedFailure);
}

// Right and bottom are inclusive: 100 by 80 pixels give 0, 0, 99, 79.
Rect BoundsOf(const StorageDimensions& size)
{
    return {0, 0, size.width - 1, size.height - 1};
}

void CheckRegion(const StorageRegion& region, const Rect& limit, const StorageDimensions& size)
{
    Require(BoundsOf(size).Contains(limit) && limit.Contains(region.area), E_INVALIDARG);
    // The count is compared with the frames that remain, not added to the first frame, so a huge
    // count cannot overflow. With 5 frames and frame 3, a count of 1 or 2 passes.
    Require(region.frame >= 0 && region.frame < size.frames && region.frameCount >= 1 &&
                region.frameCount <= size.frames - region.frame,
            E_INVALIDARG);
}

LevelScale AtLeastFull(LevelScale scale)
{
    return {std::max(scale.x, 1.0), std::max(scale.y, 1.0)};
}

// True when `multiple` is a whole multiple of `scale` in both directions: 2 divides 8, 3 does not.
bool Divides(LevelScale scale, LevelScale multiple)
{
    return std::fmod(multiple.x, scale.x) == 0 && std::fmod(multiple.y, scale.y) == 0;
}

/// Six numbers a level, written straight into the array that is handed out: the host asks each
/// storage of a file of many images for its levels.
hx::Variant LevelList(std::span<const ResolutionLevel> levels)
{
    constexpr std::size_t kNumbersPerLevel = 6;
    hx::Variant list;
    list.parray = SafeArrayCreateVector(
        VT_R8, 0, hx::Narrow<ULONG>(kNumbersPerLevel * levels.size(), E_OUTOFMEMORY));
    // The variant gets its type after this test, so a failed allocation never leaves it claiming
    // an array it does not hold.
    Require(list.parray, E_OUTOFMEMORY);
    list.vt = VT_ARRAY | VT_R8;
    // The order of the six numbers is what the receiver relies on: scale x and y, width and
    // height, tile width and height. No levels give an array of length 0.
    auto* next = static_cast<double*>(list.parray->pvData);
    for (const ResolutionLevel& level : levels) {
        for (const double number :
             {level.scale.x, level.scale.y, double(level.width), double(level.height),
              double(level.tileWidth), double(level.tileHeight)})
            *next++ = number;
    }
    return list;
}

} // namespace

void ResolutionLevels::push_back(const ResolutionLevel& level)
{
    if (fewCount_ < few_.size()) {
        few_[fewCount_++] = level;
        return;
    }
    // The fifth level moves the list to the vector: the first four are copied over, and from then
    // on Items() shows the vector alone. A span taken before a push_back must not be used after
    // it.
    if (more_.empty())
        more_.assign(few_.begin(), few_.end());
    more_.push_back(level);
}

HRESULT CHxImageStorageForFilesImpl::Open(VARIANT_BOOL* opened)
{
    return ToHResult([&] {
        Out(opened) = VARIANT_FALSE;
        // OpenStorage runs just while the storage is closed, so opening again is cheap and
        // succeeds. A hook that refuses gives VARIANT_FALSE with a success code; one that throws
        // gives a failure code.
        isOpen_ = isOpen_ || OpenStorage();
        *opened = hx::ToVariantBool(isOpen_);
    });
}

HRESULT CHxImageStorageForFilesImpl::GetCapabilities(LONG* capabilities)
{
    // Needs no open storage, unlike the source object, the dimensions and the region calls.
    return ToHResult([&] { Out(capabilities) = GetStorageCapabilities(); });
}

HRESULT CHxImageStorageForFilesImpl::GetSourceObject(IUnknown** object)
{
    return ToHResult([&] {
        Out(object) = nullptr;
        RequireOpen();
        *object = GetStorageSource().Detach();
    });
}

HRESULT CHxImageStorageForFilesImpl::GetDimensions(LONG* width, LONG* height, LONG* frames)
{
    return ToHResult([&] {
        RequireOpen();
        const StorageDimensions size = GetStorageDimensions();
        Out(width) = size.width;
        Out(height) = size.height;
        Out(frames) = size.frames;
    });
}

// Frame count, rectangle and scale are both read and written. Negotiation works on a copy, so a
// refusal leaves the caller's values as they were and is reported through `accepted`, not through
// the code.
HRESULT CHxImageStorageForFilesImpl::QueryRegion(LONG frame, LONG* frameCount, LONG* left,
                                                 LONG* top, LONG* right, LONG* bottom,
                                                 LONG maxFrames, LONG limitLeft, LONG limitTop,
                                                 LONG limitRight, LONG limitBottom, double* scaleX,
                                                 double* scaleY, LONG* width, LONG* height,
                                                 VARIANT_BOOL* accepted)
{
    return ToHResult([&] {
        Out(accepted) = VARIANT_FALSE;
        RequireOpen();
        Negotiation request{
            .region = {frame,
                       Out(frameCount),
                       {Out(left), Out(top), Out(right), Out(bottom)},
                       {Out(scaleX), Out(scaleY)}},
            .maxFrames = maxFrames,
            .limit = {limitLeft, limitTop, limitRight, limitBottom},
        };
        if (!Negotiate(request))
            return;
        const StorageRegion& region = request.region;
        *frameCount = region.frameCount;
        std::tie(*left, *top, *right, *bottom) =
            std::tie(region.area.left, region.area.top, region.area.right, region.area.bottom);
        *scaleX = region.scale.x;
        *scaleY = region.scale.y;
        Out(width) = request.deliveredSize.x;
        Out(height) = request.deliveredSize.y;
        *accepted = VARIANT_TRUE;
    });
}

HRESULT CHxImageStorageForFilesImpl::ReadRegion(void* data, LONG frame, LONG frameCount, LONG left,
                                                LONG top, LONG right, LONG bottom, double scaleX,
                                                double scaleY)
{
    return ToHResult([&] {
        RequireOpen();
        Require(data, E_POINTER);
        StorageRegion region{frame, frameCount, {left, top, right, bottom}};
        // The area serves as its own limit, which leaves the test that it lies within the image.
        CheckRegion(region, region.area, GetStorageDimensions());
        // The scale that counts is the one the storage delivers, not the one passed in. The region
        // is not aligned again here, so a storage with tiles depends on the caller passing what
        // QueryRegion returned.
        region.scale = GetLevelScale({scaleX, scaleY}, true).scale;
        region.area = RectIntToDouble(region.area, region.scale);
        const LONG failure = ReadRegionData(data, region);
        return failure == 0 ? S_OK : kStorageError | failure;
    });
}

HRESULT CHxImageStorageForFilesImpl::Close()
{
    return ToHResult([&] {
        if (isOpen_)
            CloseStorage();
        // The state is reset after the hook has returned: if CloseStorage throws, the storage
        // still counts as open and keeps its users, and Close can be called again.
        isOpen_ = false;
        useCount_ = 0;
    });
}

// The command base is inherited privately, so this and the next four methods pass the interface's
// calls on to it. The commands themselves are carried out in OnCommand.
HRESULT CHxImageStorageForFilesImpl::get_CommandFlags(ULONG mask, ULONG* flags)
{
    return CHxCommandFlagsData::get_CommandFlags(mask, flags);
}

HRESULT CHxImageStorageForFilesImpl::put_CommandFlags(ULONG mask, ULONG flags)
{
    return CHxCommandFlagsData::put_CommandFlags(mask, flags);
}

HRESULT CHxImageStorageForFilesImpl::get_CommandData(VARIANT* data)
{
    return CHxCommandFlagsData::get_CommandData(data);
}

HRESULT CHxImageStorageForFilesImpl::put_CommandData(VARIANT data)
{
    return CHxCommandFlagsData::put_CommandData(data);
}

HRESULT CHxImageStorageForFilesImpl::DoCommand(ULONG command, VARIANT data, VARIANT* result)
{
    return CHxCommandFlagsData::DoCommand(command, data, result);
}

bool CHxImageStorageForFilesImpl::OpenStorage()
{
    return false;
}

void CHxImageStorageForFilesImpl::CloseStorage() {}

LONG CHxImageStorageForFilesImpl::GetStorageCapabilities()
{
    return hxiscNone;
}

hx::ComPtr<IUnknown> CHxImageStorageForFilesImpl::GetStorageSource()
{
    return nullptr;
}

hx::ComPtr<IUnknown> CHxImageStorageForFilesImpl::GetStorageOwner()
{
    return nullptr;
}

StorageDimensions CHxImageStorageForFilesImpl::GetStorageDimensions()
{
    return {};
}

bool CHxImageStorageForFilesImpl::ShouldCloseWhenReleased()
{
    return true;
}

void CHxImageStorageForFilesImpl::GetResolutionLevels(ResolutionLevels& levels)
{
    // The qualified call lists the full resolution even when a derived class overrides
    // GetLevelScale; the size still comes from the overridden dimensions.
    levels.push_back(CHxImageStorageForFilesImpl::GetLevelScale(kFullResolution, false));
}

ResolutionLevel CHxImageStorageForFilesImpl::GetLevelScale(LevelScale, bool)
{
    const StorageDimensions size = GetStorageDimensions();
    return {kFullResolution, size.width, size.height};
}

bool CHxImageStorageForFilesImpl::AlignRegion(StorageRegion&, LONG, const Rect&)
{
    return true;
}

LONG CHxImageStorageForFilesImpl::ReadRegionData(void*, const StorageRegion&)
{
    return 0;
}

void CHxImageStorageForFilesImpl::RequireOpen() const
{
    Require(isOpen_, hxheWrongState);
}

// False means that the storage cannot serve the request, while arguments that make no sense throw
// E_INVALIDARG. The region may grow on the way, but never beyond the caller's limit.
bool CHxImageStorageForFilesImpl::Negotiate(Negotiation& request)
{
    const LONG capabilities = GetStorageCapabilities();
    if (!HasAny(capabilities, hxiscReadRegions))
        return false;
    StorageRegion& region = request.region;
    const StorageDimensions size = GetStorageDimensions();
    CheckRegion(region, request.limit, size);
    Require(region.frameCount <= request.maxFrames, E_INVALIDARG);
    if (region.frameCount > 1 && !HasAny(capabilities, hxiscSeveralFrames))
        return false;

    const Rect bounds = BoundsOf(size);
    // A storage that reads just whole rows has the region widened to them: in an image 1000 wide,
    // columns 200 to 299 become 0 to 999. The final test then refuses the request if the limit is
    // narrower.
    if (!HasAny(capabilities, hxiscPartialColumns)) {
        region.area.left = bounds.left;
        region.area.right = bounds.right;
    }
    if (!HasAny(capabilities, hxiscPartialRows)) {
        region.area.top = bounds.top;
        region.area.bottom = bounds.bottom;
        if (request.limit != bounds)
            return false;
    }
    return request.limit.Contains(region.area) && ChooseLevel(request, capabilities);
}

bool CHxImageStorageForFilesImpl::ChooseLevel(Negotiation& request, LONG capabilities)
{
    StorageRegion& region = request.region;
    // Without a level capability the requested scale is ignored and the full resolution is asked
    // for.
    const bool hasLevels = HasAny(capabilities, hxiscAnyScale | hxiscFixedLevels);
    region.scale = GetLevelScale(hasLevels ? region.scale : kFullResolution, false).scale;

    // Two views of one region: `region` stays at full resolution for the caller, `inLevel` is what
    // the storage will read and sets the delivered size.
    StorageRegion inLevel = region;
    inLevel.area = RectIntToDouble(region.area, region.scale);
    if (HasAny(capabilities, hxiscPartialRows | hxiscSeveralFrames)) {
        const Rect unaligned = inLevel.area;
        if (!AlignRegion(inLevel, request.maxFrames, RectIntToDouble(request.limit, region.scale)))
            return false;
        region.frameCount = inLevel.frameCount;
        // Converting to a level and back can shift the edges, so an area that the hook left alone
        // keeps the exact pixels asked for.
        if (inLevel.area != unaligned) {
            // The centres of the level's last pixels may lie before the last pixels asked for.
            const Rect asked = region.area;
            region.area = RectDoubleToInt(inLevel.area, region.scale);
            region.area.UnionWith(asked);
            region.area.IntersectWith(request.limit);
        }
    }
    request.deliveredSize = {hx::Narrow<LONG>(inLevel.area.Width()),
                             hx::Narrow<LONG>(inLevel.area.Height())};
    return true;
}

void CHxImageStorageForFilesImpl::OnCommand(ULONG command)
{
    // There is no default case: a command that is not listed does nothing.
    switch (const auto word = static_cast<hxImageStorageCommandFlags>(command)) {
    case hxiscfClose:
        Check(Close());
        return;
    case hxiscfAddUser:
        ++useCount_;
        return;
    case hxiscfReleaseUser:
        return ReleaseUser();
    case hxiscfUserCount:
        // The count is answered through the command data, unlike the lists and the owner, which
        // are set as the result.
        return SetCommandData(useCount_);
    case hxiscfResolutionLevels: {
        ResolutionLevels levels;
        GetResolutionLevels(levels);
        return SetCommandResult(LevelList(levels.Items()));
    }
    case hxiscfIntegerResolutionLevels:
        return ListIntegerLevels();
    case hxiscfLevelForScale:
    case hxiscfIntegerLevelForScale:
    case hxiscfDividingLevelForScale: {
        const ResolutionLevel level = SearchLevel(word, RequestedScale());
        return SetCommandResult(LevelList({&level, 1}));
    }
    case hxiscfFirstLevelAtLeast: {
        const ResolutionLevel level = FirstLevelAtLeast(RequestedScale());
        return SetCommandResult(LevelList({&level, 1}));
    }
    case hxiscfOwner:
        return SetCommandResult(GetStorageOwner());
    }
}

void CHxImageStorageForFilesImpl::ReleaseUser()
{
    // A release without a user is ignored. With two users the first release leaves 1 and the
    // second reaches 0, which closes the storage if the hook agrees.
    if (useCount_ > 0 && --useCount_ == 0 && ShouldCloseWhenReleased())
        Check(Close());
}

void CHxImageStorageForFilesImpl::ListIntegerLevels()
{
    ResolutionLevels all;
    GetResolutionLevels(all);
    std::vector<ResolutionLevel> levels;
    for (ResolutionLevel level : all) {
        // The level is a copy, so its scale can be replaced; levels whose converted scale falls
        // below 1 in either direction are dropped.
        level.scale = ScaleRectToLevel(level.scale);
        if (BothAtLeast(level.scale, kFullResolution))
            levels.push_back(level);
    }
    // When no level remains, no result is set, rather than an empty list.
    if (!levels.empty())
        SetCommandResult(LevelList(levels));
}

LevelScale CHxImageStorageForFilesImpl::RequestedScale() const
{
    if (CommandData().IsMissing())
        return kFullResolution;
    const std::vector<double> values = ToVector<double>(CommandData());
    Require(!values.empty(), hxheTooFewElements);
    // One number serves both directions: 2 gives 2 by 2, while 2 and 4 give 2 by 4. Further
    // numbers are ignored, and zero, negative numbers and NaN are refused.
    const LevelScale scale{values[0], values[values.size() > 1 ? 1 : 0]};
    Require(scale.x > 0 && scale.y > 0, E_INVALIDARG);
    return scale;
}

ResolutionLevel CHxImageStorageForFilesImpl::SearchLevel(hxImageStorageCommandFlags search,
                                                         LevelScale wanted)
{
    const StorageDimensions dimensions = GetStorageDimensions();
    const tCHxPoint<LONG> size{std::max(dimensions.width, 1), std::max(dimensions.height, 1)};
    // No scale goes beyond one pixel for the whole image: 5000 asked of an image 300 wide becomes
    // 300. The floor of 1 above keeps an empty image from making the scale 0.
    wanted = {std::min<double>(wanted.x, size.x), std::min<double>(wanted.y, size.y)};
    if (search == hxiscfDividingLevelForScale)
        wanted = ScaleRectToLevel(AtLeastFull(wanted));

    LevelScale asked = EffectiveLevelScale(wanted, size);
    // Say the wanted scale 6 is to be divided, the first request is 6, and the storage has levels
    // 1, 2 and 4 and rounds down. It delivers 4, which does not divide 6; the next request is 4 -
    // 0.1 = 3.9 and delivers 2, which does. Every round lowers the request by at least 0.1, so the
    // loop ends.
    do {
        ResolutionLevel level = GetLevelScale(asked, false);
        const LevelScale delivered = level.scale;
        if (search == hxiscfLevelForScale) {
            level.scale = AtLeastFull(delivered);
            return level;
        }
        level.scale = ScaleRectToLevel(delivered);
        if (BothAtLeast(level.scale, kFullResolution) &&
            (search == hxiscfIntegerLevelForScale || Divides(level.scale, wanted)))
            return level;
        // A storage may round up to the same level again, so the request itself has to shrink.
        asked = {std::min(asked.x, delivered.x) - kSearchStep,
                 std::min(asked.y, delivered.y) - kSearchStep};
    } while (BothGreater(asked, kFullResolution));

    // Nothing coarser fitted, so the full resolution is returned with a scale of exactly 1,
    // whatever the storage reports for it.
    ResolutionLevel full = GetLevelScale(kFullResolution, false);
    full.scale = kFullResolution;
    return full;
}

ResolutionLevel CHxImageStorageForFilesImpl::FirstLevelAtLeast(LevelScale wanted)
{
    ResolutionLevels levels;
    GetResolutionLevels(levels);
    // Relies on the order from finest to coarsest. With levels 1, 2, 4 and 8, a wanted 3 gives 4,
    // and 10 gives 8, the coarsest there is. An empty list gives a default level of size 0.
    for (const ResolutionLevel& level : levels) {
        if (BothAtLeast(level.scale, wanted))
            return level;
    }
    return levels.size() == 0 ? ResolutionLevel{} : levels[levels.size() - 1];
}

} // namespace HXU
