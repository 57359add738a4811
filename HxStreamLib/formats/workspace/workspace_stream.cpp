/*
 * Reads and writes workspace files behind the common stream interface, leaving the contents to the
 * reader, the writer and the tag class. The state is a root storage and a reader: opening for
 * reading sets both, opening for writing only the root. Frames and display state come from the
 * reader, while a write hands the whole image to WriteWorkspace, commits and lets go of the root.
 * Tags work straight on the root for the current frame, so they can be reached only while it is
 * held.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/raster_codec.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/workspace/workspace_reader.h"
#include "HxStreamLib/formats/workspace/workspace_tags.h"
#include "HxStreamLib/formats/workspace/workspace_writer.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/workspace.h"
#include "platform/base/scope.h"

namespace hx::stream {
namespace {

constexpr FormatTraits kTraits{
    .characteristics = hxsfcSupportsSequences | hxsfcSupportsTags,
    .hasStreamInfo = false,
    // Each frame is a file of its own, whose compression is known once it is read.
    .propertiesNeedPixels = true,
};

/// Workspace files.
class CHxStreamlmw final : public CHxStreamCommon<IHxStreamlmw> {
public:
    CHxStreamlmw() : CHxStreamCommon(kTraits) {}

    HRESULT get_TagValue(LONG key, VARIANT* value) override
    {
        // Without an open file the result is an empty value, whereas put_TagValue and RemoveTag
        // fail with E_INVALIDARG through TagAt.
        return Guarded(kIdTagValue, [&] { Result(value) = root_ ? TagAt(key).Read() : Variant(); });
    }

    HRESULT put_TagValue(LONG key, VARIANT value) override
    {
        return Guarded(kIdTagValue, [&] { TagAt(key).Write(value); });
    }

    /// A tag needs no declaration here.
    HRESULT AddTag(hxTiffTagDataType, LONG) override
    {
        // The given type and count are ignored, since Tag::Write takes both from the value itself.
        return Guarded(kIdAddTag, [&] { Require(root_, E_INVALIDARG); });
    }

    HRESULT RemoveTag(LONG key) override
    {
        return Guarded(kIdRemoveTag, [&] { TagAt(key).Remove(); });
    }

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override;
    void ReadFrame(const FrameTransfer& frame) override;
    void ReadFrameProperties(const FrameTransfer& frame) override
    {
        reader_->ReadFramePseudoColor(frame);
    }
    void ReadImageProperties(const api::Image& image) override
    {
        reader_->ApplyDisplayState(image);
    }
    void WriteFrameData(WriteSource& source) override;
    bool IsImageTypeSupported(hxPixelTypeCode) const override { return true; }

    workspace::Tag TagAt(LONG key) const;

    /// Until the file is closed or has been written.
    Storage root_;
    // Holds a value only between opening for reading and closing. The reading overrides use it
    // unchecked, and WriteFrameData takes it as the sign of a file that is not to be written.
    std::optional<workspace::WorkspaceReader> reader_;
};

void CHxStreamlmw::OpenFile(hxfmFileMode mode)
{
    if (mode == hxSTREAM_WRITE) {
        root_ = Storage::Create(Path());
        return;
    }
    KeepErrorCodes([&] {
        // The root must be open first, as the reader is built from it. The reader's layout is
        // ready for DescribeFile once its constructor is done.
        root_ = Storage::Open(Path());
        reader_.emplace(root_, Metadata());
    });
    DescribeFile(reader_->Layout());
}

void CHxStreamlmw::CloseFile() noexcept
{
    // The reader has a Storage member of its own for the root, so both have to be cleared to let
    // go of the file.
    reader_.reset();
    root_ = {};
}

void CHxStreamlmw::ReadFrame(const FrameTransfer& frame)
{
    try {
        SetCompression(reader_->ReadFrame(frame));
    } catch (const Error& error) {
        // Whatever the frame's own stream calls it, here it is a failure to read.
        Throw(kReadFailed, error.what());
    }
    // The frame arrives in one piece, so an observer hears once, with the full height, and not at
    // all if reading failed.
    if (frame.rowObserver)
        frame.rowObserver(frame.output.height);
}

void CHxStreamlmw::WriteFrameData(WriteSource& source)
{
    Require(root_ && !reader_, kInvalidDestination, "A workspace is written once, as a new file.");
    // Runs on failure too. After the first attempt the root is gone, so a second write is refused
    // above and tag calls find no workspace open.
    const ScopeExit close([&] { root_ = {}; });
    KeepErrorCodes([&] {
        workspace::WriteWorkspace(root_, source, GetCompression(), State().currentFrame);
        root_.Commit();
    });
}

workspace::Tag CHxStreamlmw::TagAt(LONG key) const
{
    Require(root_, E_INVALIDARG, "No workspace is open.");
    return {root_, CurrentFrame(), key};
}

std::string RegistryScript()
{
    return FormatScript({
        .name = "lmw",
        .description = "Lumetra Workspace",
        .extensions = "*.lmw",
        .entries = {{.key = "LMW", .writable = true}},
        .supports = {"ColorSpace RGB",
                     "ColorSpace Mono",
                     "ColorSpace Palette",
                     "DataTypes 8Bit Unsigned",
                     "DataTypes 8Bit Signed",
                     "DataTypes 16Bit Unsigned",
                     "DataTypes 16Bit Signed",
                     "DataTypes 32Bit Unsigned",
                     "DataTypes 32Bit Signed",
                     "DataTypes 32Bit Float",
                     "DataTypes 64Bit Float",
                     "PixelTypes 8Bit",
                     "PixelTypes 12Bit",
                     "PixelTypes 16Bit",
                     "PixelTypes 24Bit",
                     "PixelTypes 32Bit",
                     "PixelTypes 36Bit",
                     "PixelTypes 48Bit",
                     "Compression None",
                     "Compression LZW",
                     "Compression LZW and Differencing",
                     "Compression JPEG",
                     "Byte Order RGB",
                     "Support Sequence",
                     "Color Index",
                     "TiffTags",
                     "Date/Time",
                     "Artist",
                     "XYZ Position"},
        .omits = {"Compression Zip", "Compression RLE", "Sequence Only"},
    });
}

} // namespace

HXU::ClassEntry WorkspaceClass()
{
    return {CLSID_HxStreamlmw, u"HxStreamLib.HxStreamlmw", Allocate<CHxStreamlmw>, RegistryScript};
}

} // namespace hx::stream
