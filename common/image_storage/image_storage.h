#pragma once

#include "common/commands/command_flags.h"
#include "common/values/point_rect.h"
#include "interfaces/host/image_storage.h"

#include <array>
#include <span>
#include <vector>

namespace HXU {

/// Full-resolution pixels per pixel of a level: 2 is half size.
using LevelScale = tCHxPoint<double>;

struct ResolutionLevel {
    LevelScale scale{1, 1};
    LONG width = 0;
    LONG height = 0;
    /// 0 for a level that has no tiles.
    LONG tileWidth = 0;
    LONG tileHeight = 0;
};

/// A storage's levels. Most storages have one, and those of a file of many images are asked for
/// theirs one after another, so the first few are kept without an allocation.
class ResolutionLevels {
public:
    ResolutionLevels() = default;
    ResolutionLevels(const ResolutionLevels&) = delete;
    ResolutionLevels& operator=(const ResolutionLevels&) = delete;

    void push_back(const ResolutionLevel& level);

    std::span<const ResolutionLevel> Items() const
    {
        return more_.empty() ? std::span(few_.data(), fewCount_) : std::span(more_);
    }
    std::size_t size() const { return Items().size(); }
    const ResolutionLevel& operator[](std::size_t index) const { return Items()[index]; }
    auto begin() const { return Items().begin(); }
    auto end() const { return Items().end(); }

private:
    std::array<ResolutionLevel, 4> few_;
    std::size_t fewCount_ = 0;
    /// All of them, once there are more than the few.
    std::vector<ResolutionLevel> more_;
};

struct StorageDimensions {
    LONG width = 0;
    LONG height = 0;
    LONG frames = 0;
};

/// An inclusive rectangle, in the pixels of a level, of successive frames.
struct StorageRegion {
    LONG frame = 0;
    LONG frameCount = 1;
    tCHxRect<LONG> area;
    LevelScale scale{1, 1};
};

/// The source of an image whose pixels stay in their file. It negotiates regions and levels and
/// counts its users; a derived class says what the file has, and reads it.
///
/// Methods return the code of a failure as it was raised, and leave its text as the thread's error
/// information; a derived class that answers ISupportErrorInfo hands it to its callers. The
/// destructor cannot reach the hooks, so the derived class closes what is still open.
class CHxImageStorageForFilesImpl : public IHxImageStorage, private CHxCommandFlagsData {
public:
    HRESULT Open(VARIANT_BOOL* opened) final;
    HRESULT GetCapabilities(LONG* capabilities) final;
    HRESULT GetSourceObject(IUnknown** object) final;
    HRESULT GetDimensions(LONG* width, LONG* height, LONG* frames) final;
    HRESULT QueryRegion(LONG frame, LONG* frameCount, LONG* left, LONG* top, LONG* right,
                        LONG* bottom, LONG maxFrames, LONG limitLeft, LONG limitTop,
                        LONG limitRight, LONG limitBottom, double* scaleX, double* scaleY,
                        LONG* width, LONG* height, VARIANT_BOOL* accepted) final;
    HRESULT ReadRegion(void* data, LONG frame, LONG frameCount, LONG left, LONG top, LONG right,
                       LONG bottom, double scaleX, double scaleY) final;
    HRESULT Close() final;

    HRESULT get_CommandFlags(ULONG mask, ULONG* flags) final;
    HRESULT put_CommandFlags(ULONG mask, ULONG flags) final;
    HRESULT get_CommandData(VARIANT* data) final;
    HRESULT put_CommandData(VARIANT data) final;
    HRESULT DoCommand(ULONG command, VARIANT data, VARIANT* result) final;

    bool IsOpen() const { return isOpen_; }

protected:
    CHxImageStorageForFilesImpl() = default;
    ~CHxImageStorageForFilesImpl() = default;

    // Hooks; each may throw. Without any override the storage never opens.

    virtual bool OpenStorage();
    virtual void CloseStorage();
    /// hxImageStorageCapabilities flags.
    virtual LONG GetStorageCapabilities();
    virtual hx::ComPtr<IUnknown> GetStorageSource();
    virtual hx::ComPtr<IUnknown> GetStorageOwner();
    virtual StorageDimensions GetStorageDimensions();
    /// Whether the release of the last user closes the storage.
    virtual bool ShouldCloseWhenReleased();

    /// Fills an empty list from the finest level to the coarsest; by default with the full
    /// resolution alone.
    virtual void GetResolutionLevels(ResolutionLevels& levels);
    /// The level that is delivered when this scale is asked for.
    virtual ResolutionLevel GetLevelScale(LevelScale wanted, bool forRead);
    /// May widen the region, to whole tiles for example, or refuse it.
    virtual bool AlignRegion(StorageRegion& region, LONG maxFrames, const tCHxRect<LONG>& limit);
    /// Fills `data` with packed rows. A result other than 0 is the low word of a storage error.
    virtual LONG ReadRegionData(void* data, const StorageRegion& region);

private:
    /// A region at full resolution, and the size in which it is delivered.
    struct Negotiation {
        StorageRegion region;
        LONG maxFrames;
        tCHxRect<LONG> limit;
        tCHxPoint<LONG> deliveredSize;
    };

    void RequireOpen() const;
    bool Negotiate(Negotiation& request);
    bool ChooseLevel(Negotiation& request, LONG capabilities);

    void OnCommand(ULONG command) final;
    void ReleaseUser();
    void ListIntegerLevels();
    LevelScale RequestedScale() const;
    ResolutionLevel SearchLevel(hxImageStorageCommandFlags search, LevelScale wanted);
    ResolutionLevel FirstLevelAtLeast(LevelScale wanted);

    bool isOpen_ = false;
    LONG useCount_ = 0;
};

} // namespace HXU
