/*
 * Offers flat files as a read-only stream class, whose pixel layout comes from a descriptor that
 * the caller may replace. Setting the descriptor only stores its text. OpenFile loads and parses
 * it, builds the FlatReader and passes the reader's layout to the base class, after which ReadLine
 * forwards rows to the reader until CloseFile destroys it. The last function hands the class and
 * its registry script to the module.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/raster_codec.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/flat/flat_reader.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/flf.h"
#include "platform/base/library_folder.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

// Serves both as the descriptor a new stream starts with and as the one named in the registry
// script.
constexpr std::string_view kDefaultDescriptor = "iffflat.des";
/// Starts a descriptor that is the text itself, and not the name of a file.
constexpr char16_t kTextMark = u'@';

constexpr FormatTraits kTraits{.hasStreamInfo = false};

/// A name without a folder is that of a descriptor beside the library, wherever the process runs.
std::string LoadDescriptor(std::u16string_view descriptor)
{
    // The mark is dropped, and the text counts only up to its first NUL.
    if (descriptor.starts_with(kTextMark))
        return ToWindows1252(UpToNul(descriptor.substr(1)));

    std::filesystem::path path = ToPath(descriptor);
    if (!path.has_parent_path())
        path = LibraryFolder() / path;
    File file(path, File::Mode::Read, STG_E_FILENOTFOUND);
    // The copy is made within this statement, while the bytes that were read still exist. The
    // result must not be a view of them.
    return std::string(UpToNul(AsText(file.Read(file.Size()))));
}

/// Files of raw pixels, whose layout a descriptor tells.
class CHxStreamFlf final : public CHxStreamCommon<IHxStreamflf> {
public:
    CHxStreamFlf() : CHxStreamCommon(kTraits) {}

    HRESULT get_Descriptor(BSTR* descriptor) override
    {
        return Guarded(kIdDescriptor, [&] { ReturnText(descriptor, descriptor_); });
    }

    HRESULT put_Descriptor(BSTR descriptor) override
    {
        // Nothing is checked here. A reader that already exists keeps the layout it was built
        // with, and a bad descriptor shows only when OpenFile loads it.
        return Guarded(kIdDescriptor, [&] { descriptor_ = View(descriptor); });
    }

    HRESULT SaveNewFormat(BSTR, BSTR, BSTR) override { return S_OK; }

    HRESULT SupportsImageType(VARIANT*, VARIANT_BOOL* supported) override
    {
        return Guarded(kIdSupportsImageType, [&] { Result(supported) = VARIANT_TRUE; });
    }

private:
    void OpenFile(hxfmFileMode mode) override;
    // The reader owns the file, so this closes it as well.
    void CloseFile() noexcept override { reader_.reset(); }
    bool ReadLine(LONG row, MutableByteSpan line) override;

    std::u16string descriptor_ = FromUtf8(kDefaultDescriptor);
    // Empty except between a successful OpenFile and CloseFile. ReadLine relies on it without a
    // check.
    std::optional<FlatReader> reader_;
};

void CHxStreamFlf::OpenFile(hxfmFileMode mode)
{
    Require(mode == hxSTREAM_READ || mode == hxSTREAM_READ_PROPERTIES, kNotSupported,
            "A flat file cannot be written.");
    KeepErrorCodes([&] {
        File file(Path(), File::Mode::Read, STG_E_FILENOTFOUND);
        // The description is parsed with the file at hand, so this must come before the file is
        // moved into the reader. If the reader's constructor throws, reader_ is left empty.
        const FlatDescription description = DescriptorParse(file, LoadDescriptor(descriptor_));
        DescribeFile(reader_.emplace(std::move(file), description).Layout());
    });
    SetCompression(hxscNone);
}

bool CHxStreamFlf::ReadLine(LONG row, MutableByteSpan line)
{
    // A failed read leaves as an exception, never as a false result.
    reader_->ReadRow(CurrentFrame(), row, line);
    return true;
}

std::string RegistryScript()
{
    return FormatScript({
        .name = "flf",
        .description = "Flat File",
        .extensions = "*.flf",
        .supports = {"ColorSpace RGB", "ColorSpace Mono", "ColorSpace Palette",
                     "DataTypes 8Bit Unsigned", "DataTypes 8Bit Signed", "DataTypes 16Bit Unsigned",
                     "DataTypes 16Bit Signed", "DataTypes 32Bit Float", "PixelTypes 8Bit",
                     "PixelTypes 10Bit", "PixelTypes 12Bit", "PixelTypes 16Bit", "PixelTypes 24Bit",
                     "PixelTypes 32Bit", "PixelTypes 36Bit", "PixelTypes 48Bit", "Compression None",
                     "Byte Order RGB", "Color Index"},
        .omits = {"PixelTypes 1Bit", "PixelTypes 2Bit", "PixelTypes 4Bit", "PixelTypes 6Bit",
                  "Alpha Transparency"},
        .denies = {"Compression Other", "Transparency", "Interlaced", "NonUniform Width"},
        .descriptor = kDefaultDescriptor,
    });
}

} // namespace

HXU::ClassEntry FlatFileClass()
{
    // The script is passed as a function, so its text is put together only when it is called.
    return {CLSID_HxStreamflf, u"HxStreamLib.HxStreamflf", Allocate<CHxStreamFlf>, RegistryScript};
}

} // namespace hx::stream
